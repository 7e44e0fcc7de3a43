// Upload and download through the parameter window, against drivesim paced
// at the line's real speed, beside a libmodbus master doing the same
// requests on the same simulated drive in the same run.  Prints the times,
// the wire-time model and the ratios; checks nothing.
//
// The catalogue has 500 parameters in 10 shown groups of 50: an upload is
// 100 reads of 10 registers, a download of one group 50 writes of 2
// registers and a read-back of 10 reads.
//
//   bench_transfer [--bauds 9600,19200,115200] [--format 8E1] [--runs N]

#include "comdis.h"
#include "drivesimprocess.h"
#include "mdipara.h"
#include "notice.h"
#include "seriescatalogue.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <memory>

#include <modbus.h>

namespace {

constexpr int Groups = 10;
constexpr int PerGroup = 50;
constexpr int Slave = 5;
const char *const Link = "ttyBENCH0";

struct Format
{
    int dataBits = 8;
    char parity = 'E';
    int stopBits = 1;
    int bitsPerChar() const { return 1 + dataBits + (parity == 'N' ? 0 : 1) + stopBits; }
    QString text() const { return QStringLiteral("%1%2%3").arg(dataBits).arg(QLatin1Char(parity)).arg(stopBits); }
};

// One request and its reply on the wire, each after a 3.5-character silence.
double wireSeconds(int requestBytes, int replyBytes, int baud, const Format &f)
{
    return (requestBytes + replyBytes + 7.0) * f.bitsPerChar() / baud;
}

// Read of n registers: 8-byte request, 5 + 2n reply.  Write of 2 registers:
// 13-byte request, 8-byte reply.
double readModel(int reads, int registers, int baud, const Format &f)
{
    return reads * wireSeconds(8, 5 + 2 * registers, baud, f);
}
double writeModel(int writes, int baud, const Format &f)
{
    return writes * wireSeconds(13, 8, baud, f);
}

bool writeText(const QString &name, const QString &text)
{
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream(&file) << text;
    return true;
}

QString list(int count, const std::function<QString(int)> &item)
{
    QStringList items;
    for (int i = 0; i < count; ++i)
        items << item(i);
    return QLatin1Char('{') + items.join(QLatin1Char(',')) + QStringLiteral("}\n");
}

bool writeFixture()
{
    const int total = Groups * PerGroup;
    QString cfg;
    cfg += QStringLiteral("[NumGroup]\n") + list(Groups, [](int g) { return QString::number(g); });
    cfg += QStringLiteral("[DisGroup]\n") + list(Groups, [](int) { return QStringLiteral("1"); });
    cfg += QStringLiteral("[NumFunc]\n")
           + list(Groups + 1, [](int i) { return QString::number(i == 0 ? Groups - 1 : PerGroup); });
    cfg += QStringLiteral("[ParaAttribute]\n") + list(total, [](int) { return QStringLiteral("0"); });
    cfg += QStringLiteral("[OrgValue]\n") + list(total, [](int r) { return QString::number(1000 + r); });
    cfg += QStringLiteral("[FuncCodeName]\n") + list(total, [](int r) { return QStringLiteral("P%1").arg(r); });
    cfg += QStringLiteral("[GroupName]\n") + list(Groups, [](int g) { return QStringLiteral("F%1 Group").arg(g); });
    return writeText(QStringLiteral("BENCH.cfg"), cfg);
}

// Runs the window's sequence behind `button` to its end; seconds, or -1
// when it did not end with `expected` in the status bar.
double runSequence(MDIPara &window, const char *button, const QString &expected)
{
    // The window says it is done in its status bar; the event loop sleeps
    // in between, as the program's does.
    QEventLoop loop;
    const auto ended = QObject::connect(window.statusBar(), &QStatusBar::messageChanged, &loop, [&] {
        if (window.commState() == MDIPara::CommIdle)
            loop.quit();
    });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    window.toolButton(QString::fromLatin1(button))->click();
    if (window.commState() != MDIPara::CommIdle)
        loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    QObject::disconnect(ended);
    const QString status = window.statusBar()->currentMessage();
    if (status != expected) {
        std::fprintf(stderr, "  %s ended with \"%s\"\n", button, qPrintable(status));
        return -1;
    }
    return seconds;
}

// Waits for a dispatcher's reply and takes it over.
std::unique_ptr<ParamReply> answered(ParamReply *reply)
{
    std::unique_ptr<ParamReply> owned(reply);
    while (!reply->isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return owned;
}

// The reads of an upload as bare dispatcher calls, each made as soon as the
// previous reply has finished: what the window adds on top shows beside it.
// Seconds, or -1 on a failure.
double dispatcherUpload(ComDis &dispatcher)
{
    QElapsedTimer timer;
    timer.start();
    for (int g = 0; g < Groups; ++g) {
        for (int i = 0; i < PerGroup; i += 5) {
            const auto reply = answered(dispatcher.read(quint8(g), quint8(i), 5));
            if (!reply->ok() || reply->values().value(0) != quint32(1000 + g * PerGroup + i))
                return -1;
        }
    }
    return timer.nsecsElapsed() / 1e9;
}

// A download's writes and read-back as bare dispatcher calls.
double dispatcherDownload(ComDis &dispatcher)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < PerGroup; ++i) {
        if (!answered(dispatcher.write(0, quint8(i), quint32(1000 + i)))->ok())
            return -1;
    }
    for (int i = 0; i < PerGroup; i += 5) {
        if (!answered(dispatcher.read(0, quint8(i), 5))->ok())
            return -1;
    }
    return timer.nsecsElapsed() / 1e9;
}

struct Master
{
    modbus_t *ctx = nullptr;
    ~Master()
    {
        if (ctx) {
            modbus_close(ctx);
            modbus_free(ctx);
        }
    }
};

// The same requests from libmodbus: seconds, or -1 on a failure.
double libmodbusRun(int baud, const Format &f, bool download)
{
    Master m;
    const QByteArray device = QDir::current().absoluteFilePath(QLatin1String(Link)).toLocal8Bit();
    m.ctx = modbus_new_rtu(device.constData(), baud, f.parity, f.dataBits, f.stopBits);
    if (!m.ctx || modbus_set_slave(m.ctx, Slave) != 0 || modbus_connect(m.ctx) != 0) {
        std::fprintf(stderr, "  libmodbus: %s\n", modbus_strerror(errno));
        return -1;
    }
    modbus_set_response_timeout(m.ctx, 1, 0);
    uint16_t regs[10];
    QElapsedTimer timer;
    timer.start();
    if (!download) {
        for (int g = 0; g < Groups; ++g) {
            for (int i = 0; i < PerGroup; i += 5) {
                if (modbus_read_registers(m.ctx, 0x8000 + g * 0x100 + i, 10, regs) != 10)
                    return -1;
            }
        }
    } else {
        for (int i = 0; i < PerGroup; ++i) {
            const uint16_t value[2] = {0, uint16_t(1000 + i)};
            if (modbus_write_registers(m.ctx, 0x8000 + i, 2, value) != 2)
                return -1;
        }
        for (int i = 0; i < PerGroup; i += 5) {
            if (modbus_read_registers(m.ctx, 0x8000 + i, 10, regs) != 10)
                return -1;
        }
    }
    return timer.nsecsElapsed() / 1e9;
}

void printRow(const char *what, int baud, double window, double master, double model)
{
    std::printf("%-9s %7d  %9.3f  %9.3f  %9.3f  %12.3f  %15.3f\n", what, baud, window, master, model,
                window > 0 ? window / model : -1.0, master > 0 ? master / model : -1.0);
}

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? -1 : v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Parameter upload and download against the paced drive."));
    parser.addHelpOption();
    parser.addOption({"bauds", "Bit rates to run.", "list", "9600,19200,115200"});
    parser.addOption({"format", "8N1, 8E1, 8O1 or 8N2.", "format", "8E1"});
    parser.addOption({"runs", "Runs per figure; the median is printed.", "n", "3"});
    parser.process(app);

    Format f;
    const QString fmt = parser.value("format");
    f.dataBits = fmt.at(0).digitValue();
    f.parity = fmt.at(1).toLatin1();
    f.stopBits = fmt.at(2).digitValue();
    const int runs = qMax(1, parser.value("runs").toInt());

    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path()) || !writeFixture()) {
        std::fprintf(stderr, "cannot set up a working directory\n");
        return 1;
    }
    Notice::Recorder notices(Notice::Yes);
    ComDis dispatcher;
    SeriesCatalogue series;
    if (!series.loadNow(QStringLiteral("BENCH"))) {
        std::fprintf(stderr, "the benchmark catalogue does not load\n");
        return 1;
    }
    MDIPara window(dispatcher, series);
    window.InitUI();

    std::printf("%d parameters in %d groups of %d, %s, drivesim --pace; median of %d run(s)\n", Groups * PerGroup,
                Groups, PerGroup, qPrintable(f.text()), runs);
    std::printf("upload: 100 reads of 10 registers; download: 50 writes of 2 registers + 10 reads of 10;\n"
                "(calls): the same requests as bare dispatcher calls, without the window\n\n");
    std::printf("%-9s %7s  %9s  %9s  %9s  %12s  %15s\n", "sequence", "baud", "window s", "libmodbus", "model s",
                "window/model", "libmodbus/model");

    for (const QString &b : parser.value("bauds").split(QLatin1Char(','))) {
        const int baud = b.toInt();
        DriveSimProcess drive({"--link", Link, "--baud", QString::number(baud), "--format", f.text(), "--pace"},
                              QDir::current().absoluteFilePath(QStringLiteral("BENCH.cfg")));
        if (!drive.start()) {
            std::fprintf(stderr, "drivesim did not start: %s\n", qPrintable(drive.errors()));
            return 1;
        }
        QVector<double> up, down, direct, directDown, masterUp, masterDown;
        for (int run = 0; run < runs; ++run) {
            if (!dispatcher.SetProtocal(Link, baud, f.parity, f.dataBits, f.stopBits, Slave,
                                      ComDis::ModbusRtuProtocol, 5)) {
                std::fprintf(stderr, "cannot open %s: %s\n", Link, qPrintable(dispatcher.LastFailure()));
                return 1;
            }
            window.ShowGroupPara(0);
            up << runSequence(window, "pbReadAll", QStringLiteral("Upload OK"));
            window.ShowGroupPara(0);
            down << runSequence(window, "PbDownLoad", QStringLiteral("Download OK"));
            direct << dispatcherUpload(dispatcher);
            directDown << dispatcherDownload(dispatcher);
            // The port is the master's now.
            dispatcher.serialWorker().StopThread();
            dispatcher.serialWorker().CloseLinks();
            masterUp << libmodbusRun(baud, f, false);
            masterDown << libmodbusRun(baud, f, true);
        }
        printRow("upload", baud, median(up), median(masterUp), readModel(Groups * PerGroup / 5, 10, baud, f));
        printRow("(calls)", baud, median(direct), median(masterUp), readModel(Groups * PerGroup / 5, 10, baud, f));
        printRow("download", baud, median(down), median(masterDown),
                 writeModel(PerGroup, baud, f) + readModel(PerGroup / 5, 10, baud, f));
        printRow("(calls)", baud, median(directDown), median(masterDown),
                 writeModel(PerGroup, baud, f) + readModel(PerGroup / 5, 10, baud, f));
        std::fflush(stdout);
    }
    return 0;
}
