// drivesim: one drive of a series catalogue, on a pseudo-terminal, for the
// program and its tests to talk to when there is no real drive.

#include "canbusserve.h"
#include "keybusframe.h"
#include "modbusframe.h"
#include "simcore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <map>
#include <vector>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int)
{
    g_stop = 1;
}

constexpr int SplitPauseMs = 20;
// A partial frame older than this is a whole frame of a function we cannot
// size, or debris.
constexpr int SilenceMs = 50;
constexpr int MaxLinkLength = 15;

struct Options
{
    QString catalogue;
    QString link = QStringLiteral("ttySIM0");
    int slave = 5;
    int baud = 19200;
    QString format = QStringLiteral("8N1");
    int monitorGroup = 99;
    bool pace = false;
    // Keypad-bus mode: the drive feeds its keypad display frames instead of
    // answering Modbus requests.
    bool keyBus = false;
    int keyBusPeriodMs = 20;
    bool keyBusFixed = false;
    double keyBusValue = 0;
    QVector<sim::Fault> faults;
    QStringList faultTexts;
    // Modbus TCP on 127.0.0.1 at this port instead of the terminal; 0 for none.
    int tcpPort = 0;
    // A CAN bus of Qt's plugins instead of the terminal ("virtualcan:can0").
    QString canBus;
    // Answers only while the master's side runs at `baud` with the stop bits
    // of `format`, as a drive on a real line does.
    bool strictLine = false;

    int bitsPerCharacter() const
    {
        // Start bit, data bits, parity bit if any, stop bits.
        return 1 + format.at(0).digitValue() + (format.at(1) == QLatin1Char('N') ? 0 : 1) + format.at(2).digitValue();
    }
    double characterSeconds() const { return double(bitsPerCharacter()) / baud; }
    int fault(sim::Fault::Kind kind) const
    {
        for (const sim::Fault &f : faults) {
            if (f.kind == kind)
                return f.arg;
        }
        return 0;
    }
};

void fail(const QString &text)
{
    std::fprintf(stderr, "drivesim: %s\n", text.toLocal8Bit().constData());
}

bool parseOptions(const QCoreApplication &app, Options *o)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Plays one drive of a series catalogue as a Modbus-RTU slave on a pseudo-terminal.\n"
        "The master opens the link NAME (made in the working directory, removed again on\n"
        "SIGINT/SIGTERM) like any serial port.\n\n"
        "Register map: parameter (g, i) of the catalogue is the register pair at\n"
        "0x8000 + g*0x100 + i, high word first, starting at its default. Functions 0x03\n"
        "and 0x10; exception 02 for an address not held, 03 for a quantity out of range,\n"
        "01 for another function. Scope requests (0x40) sample any parameter: a stored\n"
        "one with its decimal places as format byte, or the motor model in the monitor\n"
        "group: index 0 output frequency (0.01 Hz), 1 set point (0.01 Hz, writable, 50 Hz\n"
        "at start), 2 current (0.001 A), 3 bus voltage (0.1 V), 4 speed (rpm).\n"
        "A catalogue section [TableAddr] {address} makes a 48-register write at that\n"
        "address a table download: its 24 values (12 X, 12 Y) are printed and kept, and\n"
        "function 0x03 reads them back (zeros before the first download).\n\n"
        "Faults (repeatable): drop:N leave every Nth request unanswered; crc:N corrupt\n"
        "every Nth reply's CRC; split:N write replies in pieces of N bytes, 20 ms apart;\n"
        "noise:N N junk bytes before each reply; exception:N answer every Nth request\n"
        "with exception 04; delay:MS wait MS ms before each reply; late:N:MS hold the\n"
        "answer to every Nth request MS ms while serving the requests that follow\n"
        "(answers may then overtake it). N defaults to 1.\n\n"
        "--tcp PORT serves Modbus TCP on 127.0.0.1:PORT instead of a terminal (any\n"
        "number of connections; unit identifier = --slave; requests for another unit\n"
        "stay unanswered). Of the faults drop, exception, delay and late apply.\n\n"
        "--can PLUGIN:INTERFACE answers CAN requests on that bus of Qt's CAN plugins\n"
        "instead (virtualcan:can0 is a bus over localhost TCP, hosted by the first\n"
        "program that joins it; the drive joins again when that host goes away). Of the\n"
        "faults drop, exception, delay and late apply.\n\n"
        "--strict-line answers only while the master has set its port to --baud and\n"
        "the stop bits of --format, as a drive on a real line hears nothing else.\n"
        "A pseudo-terminal carries no parity, so parity is not checked.\n\n"
        "--keybus makes the drive feed its keypad instead: an 11-byte display frame every\n"
        "--keybus-period ms showing the output frequency with two decimals, or the fixed\n"
        "--keybus-value; crc:N corrupts every Nth frame's checksum, split:N writes frames\n"
        "in pieces of N bytes."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("catalogue"), QStringLiteral("Series catalogue to play (required)."), QStringLiteral("FILE")},
        {QStringLiteral("link"), QStringLiteral("Link to the terminal, in the working directory (default ttySIM0)."),
         QStringLiteral("NAME")},
        {QStringLiteral("slave"), QStringLiteral("Slave address, 1..247 (default 5)."), QStringLiteral("N")},
        {QStringLiteral("baud"), QStringLiteral("Bit rate, for --pace (default 19200)."), QStringLiteral("N")},
        {QStringLiteral("format"), QStringLiteral("8N1, 8E1, 8O1 or 8N2 (default 8N1)."), QStringLiteral("FMT")},
        {QStringLiteral("pace"), QStringLiteral("Write replies at the line's real speed, after a 3.5-character gap.")},
        {QStringLiteral("monitor"), QStringLiteral("Group of the live motor values, 0..99 (default 99)."),
         QStringLiteral("G")},
        {QStringLiteral("fault"), QStringLiteral("Inject a fault, see above."), QStringLiteral("KIND[:ARG]")},
        {QStringLiteral("tcp"), QStringLiteral("Serve Modbus TCP on 127.0.0.1:PORT instead of a terminal."),
         QStringLiteral("PORT")},
        {QStringLiteral("can"), QStringLiteral("Answer CAN requests on this bus of Qt's CAN plugins."),
         QStringLiteral("PLUGIN:INTERFACE")},
        {QStringLiteral("strict-line"), QStringLiteral("Answer only while the master's port runs at --baud.")},
        {QStringLiteral("keybus"), QStringLiteral("Send keypad display frames instead of answering Modbus.")},
        {QStringLiteral("keybus-period"), QStringLiteral("Display frame period in ms (default 20)."),
         QStringLiteral("MS")},
        {QStringLiteral("keybus-value"), QStringLiteral("Show this fixed value instead of the frequency."),
         QStringLiteral("V")},
    });
    parser.process(app);

    o->catalogue = parser.value(QStringLiteral("catalogue"));
    if (o->catalogue.isEmpty()) {
        fail(QStringLiteral("--catalogue FILE is required (see --help)"));
        return false;
    }
    if (parser.isSet(QStringLiteral("link")))
        o->link = parser.value(QStringLiteral("link"));
    // Only a plain name: the link is made, and later removed, right here.
    if (o->link.isEmpty() || o->link.size() > MaxLinkLength || o->link.contains(QLatin1Char('/'))
        || o->link.startsWith(QLatin1Char('.'))) {
        fail(QStringLiteral("--link wants a plain file name of at most %1 characters").arg(MaxLinkLength));
        return false;
    }
    auto number = [&](const char *name, int low, int high, int *out) {
        const QString option = QString::fromLatin1(name);
        if (!parser.isSet(option))
            return true;
        bool ok = false;
        const int v = parser.value(option).toInt(&ok);
        if (!ok || v < low || v > high) {
            fail(QStringLiteral("--%1 wants a number from %2 to %3").arg(option).arg(low).arg(high));
            return false;
        }
        *out = v;
        return true;
    };
    if (!number("slave", 1, 247, &o->slave) || !number("baud", 50, 4000000, &o->baud)
        || !number("monitor", 0, sim::MaxGroup, &o->monitorGroup))
        return false;
    if (parser.isSet(QStringLiteral("format"))) {
        o->format = parser.value(QStringLiteral("format")).toUpper();
        static const QRegularExpression formats(QStringLiteral("^[78][NEO][12]$"));
        if (!formats.match(o->format).hasMatch()) {
            fail(QStringLiteral("--format wants 8N1, 8E1, 8O1 or 8N2"));
            return false;
        }
    }
    o->pace = parser.isSet(QStringLiteral("pace"));
    o->strictLine = parser.isSet(QStringLiteral("strict-line"));
    o->canBus = parser.value(QStringLiteral("can"));
    if (!number("tcp", 1, 65535, &o->tcpPort))
        return false;
    o->keyBus = parser.isSet(QStringLiteral("keybus"));
    if (!number("keybus-period", 1, 60000, &o->keyBusPeriodMs))
        return false;
    if (parser.isSet(QStringLiteral("keybus-value"))) {
        bool ok = false;
        o->keyBusValue = parser.value(QStringLiteral("keybus-value")).toDouble(&ok);
        uint8_t chars[5];
        if (!ok || !KeyBusFrame::encodeValue(o->keyBusValue, 2, chars)) {
            fail(QStringLiteral("--keybus-value wants a number the five-character display can show"));
            return false;
        }
        o->keyBusFixed = true;
    }
    for (const QString &text : parser.values(QStringLiteral("fault"))) {
        sim::Fault f;
        QString error;
        if (!sim::Fault::parse(text, &f, &error)) {
            fail(error);
            return false;
        }
        o->faults.append(f);
        o->faultTexts.append(text);
    }
    if (o->tcpPort > 0) {
        // What a serial line does to bytes has no place on a connection.
        const bool lineFault = o->fault(sim::Fault::Crc) || o->fault(sim::Fault::Split) || o->fault(sim::Fault::Noise);
        if (o->keyBus || o->pace || o->strictLine || lineFault) {
            fail(QStringLiteral("--tcp takes the faults drop, exception, delay and late; not --keybus, --pace, "
                                "--strict-line or the faults crc, split and noise"));
            return false;
        }
    }
    return true;
}

speed_t speedOf(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
    }
}

// The master's port runs as the drive does: its rate, and the stop bits of
// the format (a pseudo-terminal passes both on to this side; parity it keeps
// off, so that cannot be told).
bool lineMatches(int master, const Options &o)
{
    struct termios t {};
    if (tcgetattr(master, &t) != 0)
        return false;
    const bool twoStops = (t.c_cflag & CSTOPB) != 0;
    return cfgetospeed(&t) == speedOf(o.baud) && twoStops == (o.format.at(2) == QLatin1Char('2'));
}

// Sleeps in short slices so that a signal ends even a long delay at once.
void sleepUntil(Clock::time_point until)
{
    while (!g_stop) {
        const auto left = until - Clock::now();
        if (left <= Clock::duration::zero())
            return;
        const auto slice = std::min<Clock::duration>(left, std::chrono::milliseconds(50));
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(slice).count();
        struct timespec ts {time_t(ns / 1000000000), long(ns % 1000000000)};
        nanosleep(&ts, nullptr);
    }
}

bool writeAll(int fd, const char *data, int length)
{
    return sim::writeAll(fd, data, length, &g_stop);
}

// Byte k is written once it would have left a real line, one character
// time after byte k - 1; a late start catches up in one write.
bool writePaced(int fd, const QByteArray &bytes, double characterSeconds)
{
    const auto start = Clock::now();
    const auto character = std::chrono::duration<double>(characterSeconds);
    int sent = 0;
    while (sent < bytes.size() && !g_stop) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const int due = std::min<int>(bytes.size(), int(elapsed / characterSeconds));
        if (due > sent) {
            if (!writeAll(fd, bytes.constData() + sent, due - sent))
                return false;
            sent = due;
        } else {
            sleepUntil(start + std::chrono::duration_cast<Clock::duration>(character * (sent + 1)));
        }
    }
    return sent == bytes.size();
}

void sendReply(int fd, const QByteArray &reply, const Options &o, Clock::time_point requestStart, int requestLength)
{
    if (const int delay = o.fault(sim::Fault::Delay))
        sleepUntil(Clock::now() + std::chrono::milliseconds(delay));
    if (o.pace) {
        // The request itself took its time on the line, then the gap.
        const auto character = std::chrono::duration<double>(o.characterSeconds());
        sleepUntil(requestStart + std::chrono::duration_cast<Clock::duration>(character * (requestLength + 3.5)));
    }
    const int piece = o.fault(sim::Fault::Split) ? o.fault(sim::Fault::Split) : reply.size();
    for (int at = 0; at < reply.size() && !g_stop; at += piece) {
        if (at > 0)
            sleepUntil(Clock::now() + std::chrono::milliseconds(SplitPauseMs));
        const QByteArray part = reply.mid(at, piece);
        const bool ok = o.pace ? writePaced(fd, part, o.characterSeconds()) : writeAll(fd, part.constData(), part.size());
        if (!ok && !g_stop) {
            fail(QStringLiteral("a reply could not be written (nobody reads the terminal?)"));
            return;
        }
    }
}

// Makes `link` point at the terminal.  An existing file is never replaced,
// nor a link to a terminal that still exists (another drivesim may serve
// it); a dangling link from an earlier run is.
bool makeLink(const QString &link, const QByteArray &target)
{
    const QByteArray name = QFile::encodeName(link);
    struct stat st {};
    if (lstat(name.constData(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            fail(QStringLiteral("%1 exists and is not a link; not replacing it").arg(link));
            return false;
        }
        if (stat(name.constData(), &st) == 0) {
            fail(QStringLiteral("%1 already points to a terminal: is another drivesim running? "
                                "Remove the link or choose another --link")
                     .arg(link));
            return false;
        }
        unlink(name.constData());
    }
    if (symlink(target.constData(), name.constData()) != 0) {
        fail(QStringLiteral("cannot make the link %1: %2").arg(link, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    return true;
}

void removeLink(const QString &link, const QByteArray &target)
{
    const QByteArray name = QFile::encodeName(link);
    char buffer[256] = {};
    const ssize_t n = readlink(name.constData(), buffer, sizeof buffer - 1);
    if (n > 0 && QByteArray(buffer, int(n)) == target)
        unlink(name.constData());
}

int openTerminal(QByteArray *slaveName, int *slaveFd)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        fail(QStringLiteral("no pseudo-terminal: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return -1;
    }
    *slaveName = QByteArray(ptsname(master));
    // Holding the slave side open keeps the terminal alive between masters
    // and leaves it raw for whoever opens it next.
    *slaveFd = open(slaveName->constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (*slaveFd < 0) {
        fail(QStringLiteral("cannot open %1: %2")
                 .arg(QString::fromLocal8Bit(*slaveName), QString::fromLocal8Bit(std::strerror(errno))));
        close(master);
        return -1;
    }
    struct termios t {};
    tcgetattr(*slaveFd, &t);
    cfmakeraw(&t);
    tcsetattr(*slaveFd, TCSANOW, &t);
    tcgetattr(master, &t);
    cfmakeraw(&t);
    tcsetattr(master, TCSANOW, &t);
    return master;
}

// The keypad bus: the drive talks, the keypad (and our listener) only hears.
void feedKeypad(int master, const Options &o)
{
    sim::MotorModel motor;
    const auto started = Clock::now();
    const int crcEvery = o.fault(sim::Fault::Crc);
    const int piece = o.fault(sim::Fault::Split);
    quint64 frames = 0;
    auto next = Clock::now();
    while (!g_stop) {
        motor.advanceTo(std::chrono::duration<double>(Clock::now() - started).count());
        const double shown = o.keyBusFixed ? o.keyBusValue : motor.frequency();
        uint8_t chars[5];
        KeyBusFrame::encodeValue(shown, 2, chars);
        uint8_t frame[KeyBusFrame::FrameSize];
        KeyBusFrame::encode(chars, frame);
        ++frames;
        if (crcEvery && frames % quint64(crcEvery) == 0)
            frame[9] ^= 0x5A;
        const int step = piece > 0 ? piece : KeyBusFrame::FrameSize;
        for (int at = 0; at < KeyBusFrame::FrameSize && !g_stop; at += step) {
            if (at > 0)
                sleepUntil(Clock::now() + std::chrono::milliseconds(SplitPauseMs));
            const int length = std::min(step, KeyBusFrame::FrameSize - at);
            // A bus does not wait for listeners: with nobody reading, the
            // terminal fills up and frames are dropped, never queued.
            const char *bytes = reinterpret_cast<const char *>(frame) + at;
            const bool ok = o.pace ? writePaced(master, QByteArray(bytes, length), o.characterSeconds())
                                   : write(master, bytes, size_t(length)) == length;
            if (!ok)
                break;
        }
        // Whatever a master writes is not for us.
        char sink[256];
        while (read(master, sink, sizeof sink) > 0) {
        }
        next += std::chrono::milliseconds(o.keyBusPeriodMs);
        if (next < Clock::now())
            next = Clock::now();
        sleepUntil(next);
    }
}

// One connection of the TCP server: bytes received and not yet a whole ADU.
struct TcpClient
{
    int fd = -1;
    QByteArray pending;
};

// Modbus TCP on 127.0.0.1:port: each ADU becomes the serial frame the
// drive answers (unit, PDU, CRC), its answer goes back with the request's
// MBAP header.  Bytes that are no MBAP header end that connection.
int serveTcp(sim::DriveSim &drive, const Options &o)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    struct sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(o.tcpPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(listener, 8) != 0) {
        fail(QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(o.tcpPort).arg(QString::fromLocal8Bit(std::strerror(errno))));
        if (listener >= 0)
            close(listener);
        return 1;
    }
    std::printf("drivesim: slave %d, %d parameters of %s (motor in group %d), on Modbus TCP 127.0.0.1:%d%s\n", o.slave,
                drive.parameterCount(), QFileInfo(o.catalogue).fileName().toLocal8Bit().constData(), o.monitorGroup,
                o.tcpPort,
                o.faults.isEmpty() ? "" : (QStringLiteral(", faults ") + o.faultTexts.join(QLatin1Char(' '))).toLocal8Bit().constData());
    std::fflush(stdout);

    const auto started = Clock::now();
    std::vector<TcpClient> clients;
    // Answers held by the late fault: when, to whom, what.
    std::multimap<Clock::time_point, std::pair<int, QByteArray>> held;
    auto send = [](int fd, const QByteArray &adu) { sim::writeAll(fd, adu.constData(), adu.size(), &g_stop); };
    while (!g_stop) {
        while (!held.empty() && held.begin()->first <= Clock::now()) {
            send(held.begin()->second.first, held.begin()->second.second);
            held.erase(held.begin());
        }
        std::vector<struct pollfd> fds{{listener, POLLIN, 0}};
        for (const TcpClient &c : clients)
            fds.push_back({c.fd, POLLIN, 0});
        int waitMs = 500;
        if (!held.empty()) {
            const auto due = std::chrono::duration_cast<std::chrono::milliseconds>(held.begin()->first - Clock::now());
            waitMs = std::max(0, std::min<int>(waitMs, int(due.count()) + 1));
        }
        if (poll(fds.data(), nfds_t(fds.size()), waitMs) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0) {
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                clients.push_back({fd, {}});
            }
        }
        for (size_t k = 1; k < fds.size(); ++k) {
            if (!fds[k].revents)
                continue;
            TcpClient &c = clients[k - 1];
            char buffer[512];
            const ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                close(c.fd);
                c.fd = -1;
                continue;
            }
            if (n > 0)
                c.pending.append(buffer, int(n));
            while (c.fd >= 0 && c.pending.size() >= 7) {
                const auto be16 = [&](int at) { return (quint8(c.pending.at(at)) << 8) | quint8(c.pending.at(at + 1)); };
                const int length = be16(4);
                if (be16(2) != 0 || length < 2 || length > 254) {
                    close(c.fd);
                    c.fd = -1;
                    break;
                }
                if (c.pending.size() < 6 + length)
                    break;
                const QByteArray header = c.pending.left(6);
                QByteArray frame = c.pending.mid(6, length);
                c.pending.remove(0, 6 + length);
                const quint16 crc = modbus::crc16(reinterpret_cast<const quint8 *>(frame.constData()), frame.size());
                frame.append(char(crc & 0xFF));
                frame.append(char(crc >> 8));
                const QByteArray reply = drive.handle(frame, std::chrono::duration<double>(Clock::now() - started).count());
                if (reply.size() < 4)
                    continue;
                const int body = reply.size() - modbus::CrcLength;
                QByteArray adu = header.left(4);
                adu.append(char(body >> 8));
                adu.append(char(body & 0xFF));
                adu.append(reply.left(body));
                if (drive.holdMs() > 0) {
                    held.emplace(Clock::now() + std::chrono::milliseconds(drive.holdMs()), std::make_pair(c.fd, adu));
                    continue;
                }
                if (const int delay = o.fault(sim::Fault::Delay))
                    sleepUntil(Clock::now() + std::chrono::milliseconds(delay));
                send(c.fd, adu);
            }
        }
        // Held answers to a connection that closed go nowhere.
        for (auto it = held.begin(); it != held.end();) {
            const int fd = it->second.first;
            const bool gone = std::none_of(clients.begin(), clients.end(), [fd](const TcpClient &c) { return c.fd == fd; });
            it = gone ? held.erase(it) : std::next(it);
        }
        clients.erase(std::remove_if(clients.begin(), clients.end(), [](const TcpClient &c) { return c.fd < 0; }),
                      clients.end());
    }
    for (const TcpClient &c : clients)
        close(c.fd);
    close(listener);
    std::printf("drivesim: stopped\n");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("drivesim"));
    Options o;
    if (!parseOptions(app, &o))
        return 2;

    sim::Catalogue catalogue;
    QString error;
    if (!catalogue.load(o.catalogue, &error)) {
        fail(error);
        return 2;
    }
    sim::DriveSim drive(catalogue, o.slave, o.monitorGroup);
    drive.setFaults(o.faults);
    drive.tableReceived = [](const QVector<qint32> &values) {
        QString text = QStringLiteral("table X:");
        for (int k = 0; k < values.size(); ++k) {
            if (k == values.size() / 2)
                text += QStringLiteral(" Y:");
            text += QLatin1Char(' ') + QString::number(values.at(k));
        }
        std::printf("%s\n", text.toLocal8Bit().constData());
        std::fflush(stdout);
    };

    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    if (o.tcpPort > 0)
        return serveTcp(drive, o);
    if (!o.canBus.isEmpty())
        return sim::serveCanBus(drive, o.canBus, o.faults,
                                QStringLiteral("drivesim: %1 parameters of %2 (motor in group %3)")
                                    .arg(drive.parameterCount())
                                    .arg(QFileInfo(o.catalogue).fileName())
                                    .arg(o.monitorGroup),
                                &g_stop);

    QByteArray slaveName;
    int slaveFd = -1;
    const int master = openTerminal(&slaveName, &slaveFd);
    if (master < 0)
        return 1;
    if (!makeLink(o.link, slaveName)) {
        close(slaveFd);
        close(master);
        return 1;
    }

    if (o.keyBus) {
        std::printf("drivesim: keypad display frames every %d ms (%s), on %s -> %s at %d %s\n", o.keyBusPeriodMs,
                    o.keyBusFixed ? qPrintable(QString::number(o.keyBusValue, 'f', 2)) : "output frequency",
                    o.link.toLocal8Bit().constData(), slaveName.constData(), o.baud, o.format.toLatin1().constData());
        std::fflush(stdout);
        feedKeypad(master, o);
        removeLink(o.link, slaveName);
        close(slaveFd);
        close(master);
        std::printf("drivesim: stopped\n");
        return 0;
    }

    std::printf("drivesim: slave %d, %d parameters of %s (motor in group %d), on %s -> %s at %d %s%s%s%s\n", o.slave,
                drive.parameterCount(), QFileInfo(o.catalogue).fileName().toLocal8Bit().constData(), o.monitorGroup,
                o.link.toLocal8Bit().constData(), slaveName.constData(), o.baud, o.format.toLatin1().constData(),
                o.pace ? ", paced" : "", o.strictLine ? ", strict line" : "",
                o.faults.isEmpty() ? "" : (QStringLiteral(", faults ") + o.faultTexts.join(QLatin1Char(' '))).toLocal8Bit().constData());
    std::fflush(stdout);

    const auto started = Clock::now();
    auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - started).count(); };
    sim::RtuFramer framer;
    Clock::time_point frameStart = Clock::now();
    // Answers held by the late fault, in the order they fall due.
    std::multimap<Clock::time_point, QByteArray> held;
    auto sendDue = [&] {
        while (!held.empty() && held.begin()->first <= Clock::now()) {
            sendReply(master, held.begin()->second, o, Clock::now(), 0);
            held.erase(held.begin());
        }
    };
    auto serve = [&](const QByteArray &frame) {
        // Paced, the drive acts when the whole request would be in: the
        // terminal hands it over at once, a line in its wire time.
        double at = seconds();
        if (o.pace)
            at = std::max(at, std::chrono::duration<double>(frameStart - started).count() +
                                  frame.size() * o.characterSeconds());
        const QByteArray reply = drive.handle(frame, at);
        if (!reply.isEmpty() && drive.holdMs() > 0)
            held.emplace(Clock::now() + std::chrono::milliseconds(drive.holdMs()), reply);
        else if (!reply.isEmpty())
            sendReply(master, reply, o, frameStart, frame.size());
        frameStart = Clock::now();
    };

    while (!g_stop) {
        sendDue();
        struct pollfd p {master, POLLIN, 0};
        int waitMs = framer.hasPending() ? SilenceMs : 500;
        if (!held.empty()) {
            const auto due = std::chrono::duration_cast<std::chrono::milliseconds>(held.begin()->first - Clock::now());
            waitMs = std::max(0, std::min<int>(waitMs, int(due.count()) + 1));
        }
        const int r = poll(&p, 1, waitMs);
        if (r < 0)
            continue; // a signal: the loop condition decides
        QByteArray frame;
        if (r == 0) {
            while (framer.silence(&frame))
                serve(frame);
            continue;
        }
        char buffer[512];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) {
            // No reader on the other side yet; wait instead of spinning.
            sleepUntil(Clock::now() + std::chrono::milliseconds(20));
            continue;
        }
        // Bytes sent at another rate reach a drive as garbage it does not
        // answer.
        if (o.strictLine && !lineMatches(master, o))
            continue;
        if (!framer.hasPending())
            frameStart = Clock::now();
        framer.feed(QByteArray(buffer, int(n)));
        while (framer.next(&frame))
            serve(frame);
    }

    removeLink(o.link, slaveName);
    close(slaveFd);
    close(master);
    std::printf("drivesim: stopped\n");
    return 0;
}
