// Scope acquisition against the simulated drive on a paced line: the rows per
// second the serial worker delivers at each sampling period, the scope
// requests that fail, the rows that go missing, and what the sample queue
// costs in memory when nobody drains it.  Prints figures; checks nothing.

#include "comthread.h"
#include "framedecode.h"
#include "framelog.h"
#include "drivesimprocess.h"
#include "modbusframe.h"
#include "simcore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// The scope window drains the queue on this refresh period.
constexpr int DrainPeriodMs = 100;
constexpr int SlaveAddress = 5;
constexpr char DriveLink[] = "ttyBENCH0";
// Monitor indices of the simulated drive: output frequency, current, bus
// voltage and speed.
constexpr int MonitorChannels[ComThread::Channels] = {0, 2, 3, 4};

struct Options
{
    QString catalogue;
    int monitorGroup = 7;
    int baud = 115200;
    int seconds = 10;
    QList<int> periods;
    QStringList faults; // handed to drivesim
    // Each period also with the communication monitor's capture on.
    bool capture = false;
    // Channels sampled, the first of MonitorChannels on.
    int channels = ComThread::Channels;
    // One run at the fastest period the line carries for the channels,
    // instead of the periods, and no undrained run.
    bool fastest = false;
};

void makeRaw(int fd)
{
    struct termios t {};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
}

// Sits on the line between the worker and the drive like a line monitor: the
// worker opens one end of a pseudo-terminal of the tap's, and every byte is
// relayed to the drive's terminal and back.  On the way it counts the scope
// requests and the valid replies to them, which the worker does not report.
class LineTap
{
public:
    ~LineTap()
    {
        m_quit = true;
        if (m_thread.joinable())
            m_thread.join();
        for (int fd : {m_workerSide, m_master, m_drive}) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    bool open(const QString &driveLink, QString *error)
    {
        m_drive = ::open(QFile::encodeName(driveLink).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_drive < 0 || m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
            *error = QStringLiteral("line tap: %1").arg(QString::fromLocal8Bit(strerror(errno)));
            return false;
        }
        m_workerPort = QString::fromLocal8Bit(ptsname(m_master));
        // Held open so the terminal stays up while the worker reopens it.
        m_workerSide = ::open(QFile::encodeName(m_workerPort).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        makeRaw(m_drive);
        makeRaw(m_master);
        m_thread = std::thread([this] { relay(); });
        return true;
    }

    QString workerPort() const { return m_workerPort; }
    int requests() const { return m_requests; }
    int replies() const { return m_replies; }

private:
    void relay()
    {
        sim::RtuFramer framer;
        QByteArray request;
        QByteArray reply;
        char buffer[512];
        while (!m_quit) {
            struct pollfd p[2] = {{m_master, POLLIN, 0}, {m_drive, POLLIN, 0}};
            if (poll(p, 2, 5) <= 0)
                continue;
            if (p[0].revents & POLLIN) {
                const ssize_t n = ::read(m_master, buffer, sizeof buffer);
                if (n > 0) {
                    sim::writeAll(m_drive, buffer, int(n));
                    framer.feed(QByteArray(buffer, int(n)));
                    QByteArray frame;
                    while (framer.next(&frame)) {
                        if (quint8(frame.at(1)) != modbus::ScopeSample)
                            continue;
                        ++m_requests;
                        request = frame;
                        reply.clear();
                    }
                }
            }
            if (p[1].revents & POLLIN) {
                const ssize_t n = ::read(m_drive, buffer, sizeof buffer);
                if (n > 0) {
                    sim::writeAll(m_master, buffer, int(n));
                    reply.append(buffer, int(n));
                    countReply(request, reply);
                }
            }
        }
    }

    void countReply(const QByteArray &request, QByteArray &reply)
    {
        if (request.isEmpty())
            return;
        const auto *req = reinterpret_cast<const quint8 *>(request.constData());
        const int requestLength = request.size() - modbus::CrcLength;
        const auto *rep = reinterpret_cast<const quint8 *>(reply.constData());
        const int length = modbus::replyLength(req, requestLength, rep, reply.size());
        if (length <= 0 || reply.size() < length)
            return;
        if (modbus::checkReply(req, requestLength, rep, length) >= 0)
            ++m_replies;
        reply.clear();
    }

    int m_drive = -1;
    int m_master = -1;
    int m_workerSide = -1;
    QString m_workerPort;
    std::atomic<bool> m_quit{false};
    std::atomic<int> m_requests{0};
    std::atomic<int> m_replies{0};
    std::thread m_thread;
};

struct Figures
{
    int period = 0;
    double seconds = 0;
    qint64 popped = 0;
    qint64 left = 0; // appended after the last drain, never popped
    int requests = 0;
    int replies = 0;
    int reopens = 0;
    int gaps = 0; // steps in the time column longer than two periods
    double stepSum = 0; // of the steps between consecutive row times, ms
    qint64 steps = 0;
    double stepMax = 0;
    qint64 gapRows = 0; // rows those steps stand for
    int shortDrains = 0; // drains that stopped with rows still queued
    // Undrained runs only: heap growth over the rows queued meanwhile.
    size_t heapGrowth = 0;
    qint64 heapRows = 0;
    // With the monitor's capture on: frames taken and decoded as its window does.
    bool captured = false;
    qint64 frames = 0;

    qint64 appended() const { return popped + left; }
    double rate() const { return appended() / seconds; }
    double nominal() const { return 1000.0 / period; }
    // The request still in flight when the worker stopped is no failure.
    int failed() const { return int(std::max<qint64>(0, requests - appended() - 1)); }
};

int countLogLines(const QString &text)
{
    QFile f(QString::fromLatin1(basefun::SysRecordName));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    return QString::fromUtf8(f.readAll()).count(text);
}

// One run at one period.  With `drain` the queue is emptied every 100 ms as
// the scope window does; without, it only grows and its heap cost is taken.
// With `capture` the links record every frame for the communication monitor,
// and each drain also takes the new frames and decodes them, as the
// monitor's refresh does on the same GUI thread.
bool runPeriod(const Options &o, int period, bool drain, bool capture, Figures *f, QString *error)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    struct Back {
        QString path;
        ~Back() { QDir::setCurrent(path); }
    } back{previous};

    QStringList arguments{"--monitor", QString::number(o.monitorGroup), "--pace", "--baud", QString::number(o.baud),
                          "--format", "8N1", "--link", DriveLink, "--slave", QString::number(SlaveAddress)};
    for (const QString &fault : o.faults)
        arguments << "--fault" << fault;
    DriveSimProcess drive(arguments, o.catalogue);
    if (!drive.start()) {
        *error = QStringLiteral("drivesim did not start: ") + drive.errors();
        return false;
    }
    LineTap tap;
    if (!tap.open(QString::fromLatin1(DriveLink), error))
        return false;

    ComThread worker;
    if (!worker.SetSamplingTime(qMax(period, int(ComThread::MinSamplingTime)))
        || !worker.InitModbus(tap.workerPort(), o.baud, 'N', 8, 1, SlaveAddress, 0)) {
        *error = QStringLiteral("the worker could not open %1").arg(tap.workerPort());
        return false;
    }
    for (int ch = 0; ch < ComThread::Channels; ++ch) {
        if (ch < o.channels)
            worker.SetScopeChannel(ch, o.monitorGroup, MonitorChannels[ch]);
        else
            worker.ClearScopeChannel(ch);
    }
    worker.StartThread();
    // 0: the fastest the line carries, as the scope window takes it after
    // the link has been in use (here five parameter reads): with the
    // drive's measured answer delay.
    if (period == 0) {
        for (int k = 0; k < 5; ++k) {
            quint32 value = 0;
            QElapsedTimer waited;
            waited.start();
            while (!worker.IsIdle() && waited.elapsed() < 5000)
                QThread::msleep(1);
            worker.ReadPara(0, 0, &value, 1);
        }
        QElapsedTimer waited;
        waited.start();
        while (!worker.IsIdle() && waited.elapsed() < 5000)
            QThread::msleep(1);
        period = qMax(int(ComThread::MinSamplingTime), worker.FastestScopePeriod());
        worker.SetSamplingTime(period);
    }

    f->period = period;
    f->captured = capture;
    FrameLog &frameLog = FrameLog::instance();
    frameLog.clear();
    frameLog.setCapturing(capture);
    struct CaptureOff {
        ~CaptureOff() { FrameLog::instance().setCapturing(false); }
    } captureOff;
    quint64 taken = 0;
    std::vector<CapturedFrame> incoming;
    auto takeFrames = [&] {
        incoming.clear();
        taken = frameLog.takeSince(taken, &incoming);
        for (const CapturedFrame &frame : incoming)
            (void)framedecode::describe(frame);
        f->frames += qint64(incoming.size());
    };
    // Taken from the first second on, past the allocations of starting up.
    size_t heapMark = 0;
    qint64 rowsMark = 0;
    QElapsedTimer clock;
    worker.StartScope(ComThread::ScopeLoop);
    clock.start();

    double lastTime = -1;
    auto drainOnce = [&] {
        ComThread::SampleRow row;
        while (worker.PopSample(&row)) {
            ++f->popped;
            const double step = row[ComThread::Channels] - lastTime;
            if (lastTime >= 0) {
                f->stepSum += step;
                ++f->steps;
                f->stepMax = std::max(f->stepMax, step);
            }
            if (lastTime >= 0 && step > 2.0 * period) {
                ++f->gaps;
                f->gapRows += qRound(step / period) - 1;
            }
            lastTime = row[ComThread::Channels];
        }
        if (worker.queuedRows() > 0)
            ++f->shortDrains;
    };

    const qint64 limit = qint64(o.seconds) * 1000;
    for (qint64 tick = DrainPeriodMs; tick <= limit; tick += DrainPeriodMs) {
        QThread::msleep(ulong(std::max<qint64>(0, tick - clock.elapsed())));
        if (drain) {
            drainOnce();
            if (capture)
                takeFrames();
        } else if (tick == 1000) {
            heapMark = mallinfo2().uordblks;
            rowsMark = qint64(worker.queuedRows());
        }
    }
    worker.StopThread();
    f->seconds = clock.elapsed() / 1000.0;
    f->left = qint64(worker.queuedRows());
    if (!drain) {
        f->heapGrowth = mallinfo2().uordblks - heapMark;
        f->heapRows = f->left - rowsMark;
    }
    // Let the tap pass on what was still on the line.
    QThread::msleep(100);
    f->requests = tap.requests();
    f->replies = tap.replies();
    f->reopens = countLogLines(QStringLiteral("Open Comm Again"));
    return true;
}

// libstdc++ keeps a deque in nodes of 512 / sizeof(T) elements (at least
// one) and one map pointer per node; glibc adds 8 bytes to each allocation
// and rounds it up to 16.
double computedBytesPerRow()
{
    const size_t row = sizeof(ComThread::SampleRow);
    const size_t perNode = row < 512 ? 512 / row : 1;
    const size_t node = perNode * row;
    const size_t chunk = (node + 8 + 15) / 16 * 16;
    return double(chunk + sizeof(void *)) / double(perNode);
}

bool parseOptions(const QCoreApplication &app, Options *o)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Samples four motor values from drivesim on a paced line at each sampling period, draining the queue every "
        "100 ms as the scope window does, then once at 10 ms without draining to take the queue's heap growth."));
    parser.addHelpOption();
    parser.addOptions({
        {"seconds", "Seconds per run, at least 2 (default 10).", "N", "10"},
        {"periods", "Sampling periods in ms (default 10,20,50,100).", "LIST", "10,20,50,100"},
        {"catalogue", "Series catalogue for the drive.", "FILE", QStringLiteral(KT_DEMO_DIR "/KT100.cfg")},
        {"monitor", "Group of the live motor values (default 7).", "G", "7"},
        {"baud", "Line speed (default 115200).", "N", "115200"},
        {"fault", "A fault for drivesim to inject (drop:N, crc:N, delay:MS...); repeatable.", "KIND"},
        {"capture", "Runs each period twice: without and with the communication monitor's capture, whose frames "
                    "are taken and decoded every 100 ms."},
        {"channels", "Channels sampled, 1 to 4 (default 4).", "N", "4"},
        {"fastest", "One run at the fastest period the line carries for the channels (the one the scope window "
                    "shows), instead of --periods; no undrained run."},
    });
    parser.process(app);
    bool ok = true;
    o->seconds = parser.value("seconds").toInt(&ok);
    if (!ok || o->seconds < 2)
        return false;
    for (const QString &p : parser.value("periods").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int period = p.trimmed().toInt(&ok);
        if (!ok || period < ComThread::MinSamplingTime)
            return false;
        o->periods.append(period);
    }
    o->catalogue = QFileInfo(parser.value("catalogue")).absoluteFilePath();
    o->monitorGroup = parser.value("monitor").toInt(&ok);
    if (!ok)
        return false;
    o->faults = parser.values("fault");
    o->capture = parser.isSet("capture");
    o->fastest = parser.isSet("fastest");
    if (o->fastest)
        o->periods = {0};
    o->channels = parser.value("channels").toInt(&ok);
    if (!ok || o->channels < 1 || o->channels > ComThread::Channels)
        return false;
    o->baud = parser.value("baud").toInt(&ok);
    return ok && !o->periods.isEmpty();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Options o;
    if (!parseOptions(app, &o)) {
        std::fprintf(stderr, "bench_scope: bad option (see --help)\n");
        return 2;
    }
    QString indices;
    for (int ch = 0; ch < o.channels; ++ch)
        indices += QStringLiteral(" %1").arg(MonitorChannels[ch]);
    std::printf("Scope acquisition: %d channel%s (group %d, indices%s), drivesim --pace at %d 8N1%s%s, "
                "%d s per run, queue drained every %d ms\n\n",
                o.channels, o.channels == 1 ? "" : "s", o.monitorGroup, qPrintable(indices), o.baud, o.faults.isEmpty() ? "" : ", faults ",
                qPrintable(o.faults.join(QLatin1Char(' '))), o.seconds, DrainPeriodMs);
    std::printf("%6s %8s %8s %6s %8s %8s %6s %7s %6s %7s %5s %6s %9s %8s%s\n", "period", "nominal", "rows/s", "ratio",
                "requests", "replies", "failed", "reopens", "gaps", "missing", "left", "short", "mean step", "max step",
                o.capture ? "  monitor frames/s" : "");
    for (int period : o.periods) {
        for (bool capture : {false, true}) {
            if (capture && !o.capture)
                break;
            Figures f;
            QString error;
            if (!runPeriod(o, period, true, capture, &f, &error)) {
                std::fprintf(stderr, "bench_scope: %s\n", qPrintable(error));
                return 1;
            }
            std::printf("%4d ms %8.1f %8.1f %6.3f %8d %8d %6d %7d %6d %7lld %5lld %6d %6.2f ms %5.0f ms", f.period,
                        f.nominal(), f.rate(), f.rate() / f.nominal(), f.requests, f.replies, f.failed(), f.reopens,
                        f.gaps, f.gapRows, f.left, f.shortDrains, f.steps ? f.stepSum / f.steps : 0.0, f.stepMax);
            if (!o.capture)
                std::printf("\n");
            else if (capture)
                std::printf("  %-7s %8.1f\n", "open", f.frames / f.seconds);
            else
                std::printf("  %-7s %8s\n", "off", "-");
            std::fflush(stdout);
        }
    }
    std::printf("\nrows/s: rows appended per second of the run; ratio: to 1000/period.  failed: scope requests on\n"
                "the line that added no row (the one in flight at the stop not counted); replies: valid replies on\n"
                "the line.  gaps: steps in the time column over two periods; missing: rows those steps stand for.\n"
                "left: rows appended after the last drain, never popped; short: drains that ended with rows queued.\n"
                "mean / max step: between the times of consecutive rows; cycles start on a deadline clock, one\n"
                "period after the previous cycle started, so the mean step is the period while the line keeps up.\n");
    if (o.capture)
        std::printf("monitor: off, or open (every frame captured; each 100 ms drain also takes the new frames and\n"
                    "decodes every one of them); frames/s: frames captured and decoded per second.\n");
    if (o.fastest)
        return 0;

    Figures undrained;
    QString error;
    const int period = ComThread::MinSamplingTime;
    if (!runPeriod(o, period, false, false, &undrained, &error)) {
        std::fprintf(stderr, "bench_scope: %s\n", qPrintable(error));
        return 1;
    }
    const double measured = double(undrained.heapGrowth) / double(undrained.heapRows);
    const double computed = computedBytesPerRow();
    const double rowsPerHour = undrained.rate() * 3600;
    std::printf("\nUndrained queue at %d ms (std::deque<std::array<double, 5>>, %zu bytes per row):\n", period,
                sizeof(ComThread::SampleRow));
    std::printf("  %lld rows queued in %.1f s; from 1 s on the heap grew %zu bytes for %lld rows:\n"
                "  %.1f bytes per row measured, %.1f computed from the element and node sizes\n",
                undrained.left, undrained.seconds, undrained.heapGrowth, undrained.heapRows, measured, computed);
    std::printf("  %.0f rows per hour at the achieved rate: %.1f MB per hour measured (%.1f MB computed);\n"
                "  at the nominal %.0f rows per hour: %.1f MB per hour computed\n",
                rowsPerHour, rowsPerHour * measured / 1e6, rowsPerHour * computed / 1e6, 3600.0 * 1000 / period,
                3600.0 * 1000 / period * computed / 1e6);
    return 0;
}
