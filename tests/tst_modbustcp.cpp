// The Modbus link over TCP against servers we did not write the link for:
// the simulated drive on --tcp, a libmodbus TCP server, and small scripted
// servers that answer out of turn or not in Modbus at all.  Values are read
// back with libmodbus' TCP master, past the program's link.

#include "cliprocess.h"
#include "cmodbus.h"
#include "comdis.h"
#include "drivesimprocess.h"
#include "framedecode.h"
#include "framelog.h"
#include "linkdriver.h"
#include "modbuspeer.h"
#include "notice.h"
#include "tcpport.h"
#include "testdir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int Station = 5;

// A port nobody listens on right now (the system's choice of a free one).
QString address(int port)
{
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

// libmodbus' TCP master: `count` 32-bit values from `address`, empty when it
// got no good answer.
QVector<qint32> libmodbusRead(int port, int address, int count)
{
    // A new libmodbus TCP context for each call, so the read goes over a connection of its own and
    // does not pass through the program's link.
    return readPeerValues(modbus_new_tcp("127.0.0.1", port), Station, address, count);
}

bool libmodbusWrite(int port, int address, qint32 value)
{
    // Same path as libmodbusRead, for one 32-bit value; the result says whether libmodbus accepted
    // the write.
    return writePeerValue(modbus_new_tcp("127.0.0.1", port), Station, address, value);
}

// A socket listening on 127.0.0.1 at a port the system chose (`port`).
int listenOnLoopback(int backlog, int *port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    // Allows the address to be bound again while sockets from earlier tests on it still linger.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // The braces leave sin_port at 0, so bind lets the system pick a free port; getsockname below
    // reads the chosen one back into `a`.
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    // The backlog is passed through unchanged: FullListener gives 0 so that its queue fills after
    // very few connections.
    listen(fd, backlog);
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &size);
    *port = ntohs(a.sin_port);
    return fd;
}

// A TCP server on 127.0.0.1 whose answer to each chunk of bytes received is
// what `respond` makes of it (nothing for silence).
class ScriptedServer
{
public:
    // The socket is listening before the thread starts, so port() can be used and connected to as
    // soon as construction returns.
    explicit ScriptedServer(std::function<QByteArray(const QByteArray &)> respond)
        : m_respond(std::move(respond))
    {
        m_listener = listenOnLoopback(4, &m_port);
        m_thread = std::thread([this] { run(); });
    }
    ~ScriptedServer()
    {
        // run() checks m_stop at least once every 20 ms poll, so the join returns quickly. The
        // listener is closed only after the thread stops polling it.
        m_stop = true;
        m_thread.join();
        close(m_listener);
    }
    int port() const { return m_port; }

private:
    void run()
    {
        // Slot 0 always holds the listener. Accepted clients are appended after it and answered in
        // the same loop.
        std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
        while (!m_stop) {
            // The short timeout lets an idle server still notice m_stop.
            if (poll(fds.data(), nfds_t(fds.size()), 20) <= 0)
                continue;
            if (fds[0].revents & POLLIN)
                fds.push_back({accept(m_listener, nullptr, nullptr), POLLIN, 0});
            for (size_t k = 1; k < fds.size(); ++k) {
                if (!(fds[k].revents & POLLIN))
                    continue;
                char bytes[512];
                // Each recv is one call to m_respond. A request that arrives in two segments is
                // therefore seen as two chunks, and two answers sent together are read by the
                // client as one stream.
                const ssize_t n = recv(fds[k].fd, bytes, sizeof bytes, 0);
                // The peer closed or failed: the fd is marked -1 and removed after the loop, so
                // the indices stay valid while the loop iterates.
                if (n <= 0) {
                    close(fds[k].fd);
                    fds[k].fd = -1;
                    continue;
                }
                const QByteArray answer = m_respond(QByteArray(bytes, int(n)));
                if (!answer.isEmpty())
                    send(fds[k].fd, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
            }
            // Drops the closed clients but starts at begin() + 1, so the listener in slot 0 is
            // kept.
            fds.erase(std::remove_if(fds.begin() + 1, fds.end(), [](const pollfd &p) { return p.fd < 0; }), fds.end());
        }
        // Clients still open when stopping are closed here. The listener is left to the
        // destructor.
        for (size_t k = 1; k < fds.size(); ++k)
            close(fds[k].fd);
    }

    // Called on the server thread, so a script that shares state with the test needs a lock, as in
    // framesAreModbusTcpAdus.
    std::function<QByteArray(const QByteArray &)> m_respond;
    int m_listener = -1;
    int m_port = 0;
    // Atomic because the test thread writes it and the server thread reads it.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// An MBAP answer: `transaction`, `unit`, then the PDU.
QByteArray adu(quint16 transaction, quint8 unit, const QByteArray &pdu)
{
    // MBAP header: transaction big-endian, protocol identifier 0, then the length counted as the
    // unit byte plus the PDU. A 6-byte readPdu therefore gives length "00 07", as in the monitor
    // line checked in framesAreModbusTcpAdus.
    QByteArray a;
    a.append(char(transaction >> 8)).append(char(transaction & 0xFF)).append('\0').append('\0');
    a.append(char((pdu.size() + 1) >> 8)).append(char((pdu.size() + 1) & 0xFF)).append(char(unit));
    return a + pdu;
}

quint16 transactionOf(const QByteArray &request)
{
    // Big-endian transaction from the first two bytes of the request, e.g. "00 02 ..." gives 2.
    // The request must hold at least two bytes.
    return quint16((quint8(request.at(0)) << 8) | quint8(request.at(1)));
}

// A read reply's PDU for one register pair holding `value`.
QByteArray readPdu(quint32 value)
{
    QByteArray p;
    // Function 0x03 and a byte count of 4, then the value high byte first: 0x01020304 gives "03 04
    // 01 02 03 04".
    p.append(char(0x03)).append(char(4));
    for (int shift = 24; shift >= 0; shift -= 8)
        p.append(char((value >> shift) & 0xFF));
    return p;
}

// libmodbus as the drive's TCP server: every parameter register of groups
// 0..99 mapped, served in a thread of its own until destroyed.  The drive
// counts one address per parameter and two registers per parameter in a
// read (its map is not linear); a server with a plain register table agrees
// with it for reads that start at a group's first parameter, as the backup's
// do, when parameter i of a group sits at the group's address + 2i.
class LibmodbusServer
{
public:
    // 100 groups of 0x100 holding registers each, mapped from 0x8000 on. The table has no other
    // areas.
    static constexpr int Registers = 100 * 0x100;

    LibmodbusServer()
        : m_port(freeTcpPort())
    {
        m_ctx = modbus_new_tcp("127.0.0.1", m_port);
        // Only holding registers are given, starting at 0x8000. Coils and input areas are empty.
        m_map = modbus_mapping_new_start_address(0, 0, 0, 0, 0x8000, Registers, 0, 0);
        // Listens only when the context exists. Otherwise the listener stays -1, and isValid is
        // false.
        m_listener = m_ctx ? modbus_tcp_listen(m_ctx, 1) : -1;
        // The thread starts even when setup failed. poll ignores a negative fd, so the loop then
        // just idles until destruction.
        m_thread = std::thread([this] { run(); });
    }
    ~LibmodbusServer()
    {
        // The thread is stopped before the map and context it uses are freed.
        m_stop = true;
        m_thread.join();
        if (m_listener >= 0)
            close(m_listener);
        modbus_mapping_free(m_map);
        modbus_close(m_ctx);
        modbus_free(m_ctx);
    }
    bool isValid() const { return m_ctx && m_map && m_listener >= 0; }
    int port() const { return m_port; }
    qint32 value(int group, int index) const
    {
        // The register pair for parameter `index` sits at offset 2 * index in the group. The high
        // word comes first, so -7 is stored as 0xFFFF, 0xFFF9.
        const int at = parameterAddress(group, 2 * index) - 0x8000;
        return qint32((quint32(m_map->tab_registers[at]) << 16) | m_map->tab_registers[at + 1]);
    }
    void setValue(int group, int index, qint32 v)
    {
        const int at = parameterAddress(group, 2 * index) - 0x8000;
        m_map->tab_registers[at] = quint16(quint32(v) >> 16);
        m_map->tab_registers[at + 1] = quint16(quint32(v) & 0xFFFF);
    }

private:
    void run()
    {
        int client = -1;
        while (!m_stop) {
            // One master at a time: while it is connected, only its socket is watched, and a
            // second master waits in the listen backlog of 1.
            const int watched = client >= 0 ? client : m_listener;
            pollfd p {watched, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            if (client < 0) {
                // libmodbus keeps the accepted socket in m_ctx for the receive and reply below;
                // `client` is only the copy this loop closes.
                client = modbus_tcp_accept(m_ctx, &m_listener);
                continue;
            }
            quint8 query[MODBUS_TCP_MAX_ADU_LENGTH];
            // A result of 0 sends no reply and keeps the client. Only a negative result ends the
            // connection.
            const int n = modbus_receive(m_ctx, query);
            if (n > 0) {
                modbus_reply(m_ctx, query, n, m_map);
            } else if (n < 0) {
                // The master left: wait for the next.
                close(client);
                client = -1;
            }
        }
        if (client >= 0)
            close(client);
    }

    int m_port;
    modbus_t *m_ctx = nullptr;
    modbus_mapping_t *m_map = nullptr;
    int m_listener = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

using Run = CliRun;

Run cli(const QStringList &args)
{
    // Every CLI run here gets the same 90000 passed to runCli. failuresSayWhy separately requires
    // r.ms below 60000.
    return runCli(args, 90000);
}

// A data-layout backup's values by code ("01:03").
QMap<QString, qint32> backupValues(const QString &file)
{
    // A missing file gives an empty map, which the size check in backupEqualsServerValues catches.
    QMap<QString, qint32> values;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    // Matches e.g. "F01:03.anything  -7": the key is "01:03" and the value is the signed integer
    // at the end of the line. Lines that do not match are skipped.
    static const QRegularExpression line(QStringLiteral("^F(\\d\\d:\\d\\d)\\..*\\s(-?\\d+)$"));
    for (const QString &text : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(text);
        if (m.hasMatch())
            values.insert(m.captured(1), m.captured(2).toInt());
    }
    return values;
}

// Waits for a reply object of the dispatcher.
ParamReply *waitFor(ParamReply *reply)
{
    // A reply that has already finished returns at once, since its finished signal would never
    // arrive again. Otherwise the wait lasts at most 20 s, and callers check isFinished or ok
    // themselves.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &ParamReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return reply;
}

} // namespace

// A server whose queue of connections is full: a connection to it is
// neither made nor refused until the connecting side gives up.
class FullListener
{
public:
    FullListener()
    {
        // Backlog 0 makes the accept queue fill after very few connections.
        m_listener = listenOnLoopback(0, &m_port);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(quint16(m_port));
        // Connections nobody accepts, until one stays unanswered.
        for (int k = 0; k < 8 && !m_full; ++k) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            // Every client stays open until destruction, so its queued connection keeps the queue
            // full.
            m_clients.push_back(fd);
            // A non-blocking connect that returns 0 completed at once. Otherwise poll decides: no
            // writability within 200 ms means this connection is left hanging.
            if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
                continue;
            pollfd p {fd, POLLOUT, 0};
            m_full = poll(&p, 1, 200) == 0;
        }
    }
    ~FullListener()
    {
        for (int fd : m_clients)
            close(fd);
        close(m_listener);
    }
    bool isFull() const { return m_full; }
    int port() const { return m_port; }

private:
    int m_listener = -1;
    int m_port = 0;
    bool m_full = false;
    std::vector<int> m_clients;
};

using Script = std::function<QByteArray(const QByteArray &)>;
// Lets a QTest data column hold a std::function script.
Q_DECLARE_METATYPE(Script)

class TstModbusTcp : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void backupEqualsServerValues_data();
    void backupEqualsServerValues();
    void answersArePairedByTransaction_data();
    void answersArePairedByTransaction();
    void failuresSayWhy_data();
    void failuresSayWhy();
    void reconnectsWhenServerReturns();
    void framesAreModbusTcpAdus();
    void connectsOffTheCallersThread();
    void tableAndScopeOverTcp();

private:
    QScopedPointer<TestDir> m_dir;
    QScopedPointer<Notice::Recorder> m_notices;
};

void TstModbusTcp::init()
{
    // A fresh TestDir for each test function; cleanup drops it together with the recorded notices.
    m_dir.reset(new TestDir);
    m_notices.reset(new Notice::Recorder);
    // Copied under their bare names, the relative paths that the simulator ("KT100.cfg") and the
    // CLI use.
    for (const char *name : {"SysCfg.cfg", "KT100.cfg"})
        QVERIFY(QFile::copy(QStringLiteral(KT_DEMO_DIR "/") + name, name));
}

void TstModbusTcp::cleanup()
{
    // Reverse order of init.
    m_notices.reset();
    m_dir.reset();
}

void TstModbusTcp::backupEqualsServerValues_data()
{
    QTest::addColumn<bool>("simulated");
    QTest::newRow("simulated drive") << true;
    QTest::newRow("libmodbus server") << false;
}

void TstModbusTcp::backupEqualsServerValues()
{
    // The same backup is compared against the simulator (read back via libmodbus) and against
    // LibmodbusServer (read from its table).
    QFETCH(bool, simulated);
    const int port = freeTcpPort();
    QScopedPointer<DriveSimProcess> sim;
    QScopedPointer<LibmodbusServer> server;
    if (simulated) {
        sim.reset(new DriveSimProcess({"--tcp", QString::number(port)}, QStringLiteral("KT100.cfg")));
        QVERIFY2(sim->start(), qPrintable(sim->errors()));
        // Values that are no defaults, put there past our link.
        QVERIFY(libmodbusWrite(port, parameterAddress(0, 5), 1234));
        QVERIFY(libmodbusWrite(port, parameterAddress(1, 3), -7));
    } else {
        // Every parameter a distinct value, high words too.
        server.reset(new LibmodbusServer);
        QVERIFY(server->isValid());
        for (int g = 0; g < 100; ++g)
            for (int i = 0; i < 0x80; ++i)
                server->setValue(g, i, (g * 0x100 + i) * 65599 - 1000000);
    }
    const int served = simulated ? port : server->port();
    const Run r = cli({"--tcp", address(served), "--station", QString::number(Station), "backup", "backup.txt"});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    const QMap<QString, qint32> values = backupValues("backup.txt");
    // Keeps an empty or mostly unparsed backup from passing the loop below without comparing
    // anything.
    QVERIFY2(values.size() > 100, qPrintable(QString::number(values.size())));
    int compared = 0;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // "01:03" gives group 1 from left(2) and index 3 from mid(3).
        const int group = it.key().left(2).toInt();
        const int index = it.key().mid(3).toInt();
        // The simulator is read at the drive's own address for the parameter. A failed read yields
        // INT_MIN, so the failure shows up as a mismatch with the value in the backup.
        const qint32 held = simulated ? libmodbusRead(port, parameterAddress(group, index), 1).value(0, INT_MIN)
                                      : server->value(group, index);
        QVERIFY2(held == it.value(), qPrintable(QStringLiteral("%1: backup %2, server %3").arg(it.key()).arg(it.value()).arg(held)));
        ++compared;
    }
    QCOMPARE(compared, values.size());
    if (simulated) {
        QCOMPARE(values.value("00:05"), 1234);
        QCOMPARE(values.value("01:03"), -7);
    }
}

void TstModbusTcp::answersArePairedByTransaction_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<int>("result");
    QTest::addColumn<quint32>("value");
    QTest::addColumn<QString>("fault");
    const quint8 unit = Station;
    // The stale answer for t-1 comes in the same chunk, ahead of the real one. The read must skip
    // it and take 222. The result 2 is the register count.
    QTest::newRow("an earlier transaction's answer first") << Script([unit](const QByteArray &q) {
        const quint16 t = transactionOf(q);
        return adu(quint16(t - 1), unit, readPdu(111)) + adu(t, unit, readPdu(222));
    }) << 2 << 222u << QString();
    // Only a mismatched transaction comes back: the read times out, and v stays 0.
    QTest::newRow("only an earlier transaction's answer") << Script([unit](const QByteArray &q) {
        return adu(quint16(transactionOf(q) + 7), unit, readPdu(111));
    }) << int(modbus::ReplyTimedOut) << 0u << QString();
    // An answer from unit 9 with the right transaction is passed over for the unit-5 answer behind
    // it.
    QTest::newRow("another unit's answer first") << Script([](const QByteArray &q) {
        const quint16 t = transactionOf(q);
        return adu(t, 9, readPdu(111)) + adu(t, Station, readPdu(333));
    }) << 2 << 333u << QString();
    QTest::newRow("a refusal") << Script([unit](const QByteArray &q) {
        // An exception PDU (0x83, code 02) is reported as ReplyRejected.
        return adu(transactionOf(q), unit, QByteArray("\x83\x02", 2));
    }) << int(modbus::ReplyRejected) << 0u << QString();
    QTest::newRow("no Modbus server") << Script([](const QByteArray &) {
        // Text instead of an MBAP header: bytes 2 and 3 of the text are read as the protocol
        // identifier. That identifier is not 0, and the line fault names it.
        return QByteArray("HTTP/1.0 400 Bad Request\r\n\r\n");
    }) << int(modbus::ReplyTimedOut) << 0u << "not in Modbus TCP (protocol identifier 21584";
}

void TstModbusTcp::answersArePairedByTransaction()
{
    QFETCH(Script, script);
    QFETCH(int, result);
    QFETCH(quint32, value);
    QFETCH(QString, fault);
    ScriptedServer server(script);
    CModbus link;
    ModbusCtx *ctx = link.new_tcp(address(server.port()), Station);
    QVERIFY(ctx);
    // Short time-out, so the rows that time out stay inside the 600 ms bound below.
    ctx->timing.timeoutMs = 200;
    QCOMPARE(link.connect(ctx), 0);
    quint32 v[1] = {};
    // The read is started here. Its outcome, the one the clock measures, comes from
    // finishTransaction.
    QCOMPARE(link.read_registers(ctx, 0x8000, 2, v), 2);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(finishTransaction(link, ctx), result);
    QCOMPARE(v[0], value);
    // Wall-clock time: no line to fall quiet after a time-out.
    QVERIFY2(clock.elapsed() < 600, qPrintable(QString::number(clock.elapsed())));
    // Rows with an empty fault match any text, since every string contains the empty one.
    QVERIFY2(ctx->transport->lineFault().contains(fault), qPrintable(ctx->transport->lineFault()));
    link.free(ctx);
}

void TstModbusTcp::failuresSayWhy_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // The simulator answers as unit 5, so unit 9 gets no answer at all.
    QTest::newRow("a unit nobody answers") << QStringList{"--station", "9", "--tcp", "SIM"} << 2
                                           << "00:05: no answer from unit 9 after 3 tries";
    // Exit code 1 marks a rejected command line, 2 a link that failed. SIM, REFUSED and GARBAGE
    // are placeholders filled in by failuresSayWhy.
    QTest::newRow("connection refused") << QStringList{"--tcp", "REFUSED"} << 2 << "Connection refused";
    QTest::newRow("unknown host") << QStringList{"--tcp", "nosuchhost.invalid:502"} << 2
                                  << "server nosuchhost.invalid:502: host nosuchhost.invalid not found";
    QTest::newRow("not a Modbus server") << QStringList{"--tcp", "GARBAGE"} << 2
                                         << "answers, but not in Modbus TCP (protocol identifier";
    // 99999 is above the largest TCP port, so the argument itself is rejected.
    QTest::newRow("no port number") << QStringList{"--tcp", "127.0.0.1:99999"} << 1 << "--tcp HOST or HOST:PORT";
    QTest::newRow("both links") << QStringList{"--tcp", "SIM", "--port", "ttyS0"} << 1 << "--port or --tcp, not both";
    QTest::newRow("no such serial port") << QStringList{"--port", "ttyNOPE0"} << 2 << "ttyNOPE0";
}

void TstModbusTcp::failuresSayWhy()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    const int port = freeTcpPort();
    // The simulator and the garbage server run for every row, so the final read can always check
    // the simulator.
    DriveSimProcess sim({"--tcp", QString::number(port)}, QStringLiteral("KT100.cfg"));
    QVERIFY2(sim.start(), qPrintable(sim.errors()));
    ScriptedServer garbage([](const QByteArray &) { return QByteArray("HTTP/1.0 400 Bad Request\r\n\r\n"); });
    args.replaceInStrings(QStringLiteral("SIM"), address(port));
    // A fresh free port that nobody listens on, so the connect is refused.
    args.replaceInStrings(QStringLiteral("REFUSED"), address(freeTcpPort()));
    args.replaceInStrings(QStringLiteral("GARBAGE"), address(garbage.port()));
    const Run r = cli(args + QStringList{"set", "00:05=12.34"});
    QVERIFY2(r.code == code, qPrintable(QString::number(r.code) + r.err));
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // Every failure ends well within the 90000 that runCli allows.
    QVERIFY2(r.ms < 60000, qPrintable(QString::number(r.ms)));
    // Nothing was written.
    QCOMPARE(libmodbusRead(port, parameterAddress(0, 5), 1), QVector<qint32>{0});
}

void TstModbusTcp::reconnectsWhenServerReturns()
{
    const int port = freeTcpPort();
    QScopedPointer<DriveSimProcess> sim(new DriveSimProcess({"--tcp", QString::number(port)}, QStringLiteral("KT100.cfg")));
    QVERIFY2(sim->start(), qPrintable(sim->errors()));
    ComDis dis;
    LinkTiming timing;
    timing.timeoutMs = 200;
    // A 200 ms time-out keeps the failed read after the server goes away short.
    dis.SetLinkTiming(timing);
    QVERIFY(dis.SetProtocal(address(port).toLatin1(), 0, 'N', 8, 1, Station, ComDis::ModbusTcpProtocol, 5));
    QVERIFY(dis.IsModbusTcp());
    // A TCP link still reports ModbusRtuProtocol here; the TCP choice shows only through
    // IsModbusTcp.
    QCOMPARE(dis.protocol(), int(ComDis::ModbusRtuProtocol));
    QScopedPointer<ParamReply> reply(waitFor(dis.read(1, 3, 1)));
    QVERIFY2(reply->ok(), qPrintable(reply->errorText()));
    // The simulator's value for 01:03; tableAndScopeOverTcp samples the same parameter as 15.2.
    QCOMPARE(reply->values(), QVector<quint32>{1520});
    QCOMPARE(dis.linkState(), ComDis::LinkConnected);

    // The server goes away: a link failure that names its cause.
    sim.reset();
    reply.reset(waitFor(dis.read(1, 3, 1)));
    QCOMPARE(reply->error(), ParamReply::NoAnswer);
    // Either text is accepted: the old connection may be seen as closed, or a new connect may be
    // refused.
    QVERIFY2(reply->errorText().contains(QRegularExpression("closed the connection|Connection refused")),
             qPrintable(reply->errorText()));
    QCOMPARE(dis.linkState(), ComDis::LinkNoAnswer);
    QVERIFY2(dis.LinkStatusText().startsWith(QStringLiteral("Modbus-TCP 127.0.0.1:%1, unit 5: no answer").arg(port)),
             qPrintable(dis.LinkStatusText()));

    // And comes back: the next request finds it, nothing reopened by hand.
    sim.reset(new DriveSimProcess({"--tcp", QString::number(port)}, QStringLiteral("KT100.cfg")));
    QVERIFY2(sim->start(), qPrintable(sim->errors()));
    reply.reset(waitFor(dis.write(0, 5, 777)));
    QVERIFY2(reply->ok(), qPrintable(reply->errorText()));
    QCOMPARE(dis.linkState(), ComDis::LinkConnected);
    QCOMPARE(libmodbusRead(port, parameterAddress(0, 5), 1), QVector<qint32>{777});
    // Neither the failure nor the reconnect raised a notice.
    QCOMPARE(m_notices->messages().size(), 0);
}

void TstModbusTcp::tableAndScopeOverTcp()
{
    const int port = freeTcpPort();
    DriveSimProcess sim({"--tcp", QString::number(port)}, QStringLiteral("KT100.cfg"));
    QVERIFY2(sim.start(), qPrintable(sim.errors()));
    ComDis dis;
    // The table goes to 0x8F00, where libmodbus reads it back below.
    dis.SetTableAddress(0x8F00);
    QVERIFY(dis.SetProtocal(address(port).toLatin1(), 0, 'N', 8, 1, Station, ComDis::ModbusTcpProtocol, 5));

    QVector<qint32> table(ComDis::TableValues);
    for (int k = 0; k < ComDis::TableValues; ++k)
        table[k] = k < 12 ? k * 100 - 300 : 70000 + k;
    std::unique_ptr<ParamReply> written(waitFor(dis.writeTable(table)));
    QVERIFY2(written->ok(), qPrintable(written->errorText()));
    QVERIFY(sim.waitForOutput(QStringLiteral("table X: -300 -200")));
    const QVector<qint32> back = libmodbusRead(port, 0x8F00, ComDis::TableValues);
    QCOMPARE(back, table);

    // Sampling: a stored parameter with its decimals, and the live bus voltage.
    ComThread &worker = dis.serialWorker();
    // Channel 0 samples 01:03, stored as 1520 and expected back as 15.2 with its decimals. Channel
    // 1 samples 99:03, expected above 100.
    QVERIFY(worker.SetScopeChannel(0, 1, 3));
    QVERIFY(worker.SetScopeChannel(1, 99, 3));
    QVERIFY(worker.SetSamplingTime(20));
    QVERIFY(dis.StartScope(ComThread::ScopeLoop));
    QTest::qWait(1000);
    QVERIFY(dis.StopScope());
    int rows = 0;
    ComThread::SampleRow row{};
    // Drains the queue, so every sample row taken during the second is checked, not just the last
    // one.
    while (worker.PopSample(&row)) {
        ++rows;
        QCOMPARE(row[0], 15.2);
        QVERIFY2(row[1] > 100, qPrintable(QString::number(row[1])));
    }
    QVERIFY2(rows >= 20, qPrintable(QString::number(rows)));
    QVERIFY(worker.IsScopeLinkOk());
}

// What goes out is what a Modbus TCP server expects: the MBAP header with a
// new transaction identifier for every request, protocol 0, the length of
// unit and PDU, then the PDU, and nothing after it.  The monitor shows the
// ADUs as they went over the connection.
void TstModbusTcp::framesAreModbusTcpAdus()
{
    // The script runs on the server thread, and the test reads `requests` on its own thread.
    std::mutex lock;
    QList<QByteArray> requests;
    ScriptedServer server([&](const QByteArray &q) {
        std::lock_guard<std::mutex> hold(lock);
        requests << q;
        // A write (function 0x10 at byte 7) is answered with its first five PDU bytes: function,
        // address and count, the form of a write reply.
        if (q.size() > 7 && q.at(7) == char(0x10))
            return adu(transactionOf(q), Station, q.mid(7, 5));
        return adu(transactionOf(q), Station, readPdu(0x01020304));
    });
    FrameLog &log = FrameLog::instance();
    log.clear();
    // Capture starts before the link connects, so the monitor holds every frame of the test.
    log.setCapturing(true);
    CModbus link;
    ModbusCtx *ctx = link.new_tcp(address(server.port()), Station);
    QVERIFY(ctx);
    QCOMPARE(link.connect(ctx), 0);
    quint32 v[1] = {};
    QCOMPARE(link.read_registers(ctx, 0x8103, 2, v), 2);
    QCOMPARE(finishTransaction(link, ctx), 2);
    QCOMPARE(v[0], 0x01020304u);
    // The 32-bit value -7, high word first.
    const quint16 values[2] = {0xFFFF, 0xFFF9};
    QCOMPARE(link.write_registers(ctx, 0x8005, 2, values), 2);
    QCOMPARE(finishTransaction(link, ctx), 2);
    link.free(ctx);
    log.setCapturing(false);

    std::lock_guard<std::mutex> hold(lock);
    QCOMPARE(requests.size(), 2);
    // Transaction 1, protocol 0, length 6 (unit plus a 5-byte PDU), unit 5, function 3, address
    // 0x8103, 2 registers, and no bytes after them.
    QCOMPARE(requests.at(0).toHex(' '), QByteArray("00 01 00 00 00 06 05 03 81 03 00 02"));
    // The transaction rises to 2. Length 0x0b is the unit plus 10 PDU bytes: function, address,
    // count, byte count 4 and the four data bytes.
    QCOMPARE(requests.at(1).toHex(' '), QByteArray("00 02 00 00 00 0b 05 10 80 05 00 02 04 ff ff ff f9"));

    std::vector<CapturedFrame> frames;
    log.takeSince(0, &frames);
    QStringList shown;
    for (const CapturedFrame &f : frames)
        shown << framedecode::linkText(f) + QLatin1Char(' ') + framedecode::hexBytes(f) + QStringLiteral(": ") +
                     framedecode::describe(f);
    // One request and one answer for each of the two transactions, in the order they went over the
    // connection.
    QCOMPARE(shown.size(), 4);
    QVERIFY2(shown.at(0).startsWith("TCP 00 01 00 00 00 06 05 03 81 03 00 02: transaction 1, station 5"),
             qPrintable(shown.join('\n')));
    QVERIFY2(shown.at(1).startsWith("TCP 00 01 00 00 00 07 05 03 04 01 02 03 04: transaction 1, station 5"),
             qPrintable(shown.join('\n')));
    // Index 3 is the write's answer, the 5-byte echo from the script, hence length 06. The request
    // at index 2 is covered by the byte check above.
    QVERIFY2(shown.at(3).startsWith("TCP 00 02 00 00 00 06 05 10 80 05 00 02: transaction 2, station 5"),
             qPrintable(shown.join('\n')));
    for (const QString &line : shown)
        QVERIFY2(!line.contains("CRC") && !line.contains("broken"), qPrintable(line));
}

// A server that takes its time to accept holds neither the caller that
// makes the link nor one that asks for a value meanwhile: the connection
// is made on the link's worker.  The request waits for it and fails with
// the reason when it cannot be made.
void TstModbusTcp::connectsOffTheCallersThread()
{
    FullListener server;
    // Some systems complete every connection anyway, and then no connect can be made to hang.
    if (!server.isFull())
        QSKIP("the system accepts every connection to a listener nobody serves");
    ComDis dis;
    LinkTiming timing;
    // The 3000 ms time-out is both the wait the reply must outlast and the number in the expected
    // error text.
    timing.timeoutMs = 3000;
    dis.SetLinkTiming(timing);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(dis.SetProtocal(address(server.port()).toLatin1(), 0, 'N', 8, 1, Station, ComDis::ModbusTcpProtocol, 5));
    // SetProtocal returns while the connect is still hanging on the worker.
    QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
    clock.restart();
    QScopedPointer<ParamReply> reply(dis.read(1, 3, 1));
    QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
    // The request is queued behind the pending connection, not answered at once.
    QVERIFY(!reply->isFinished());
    waitFor(reply.data());
    QVERIFY(reply->isFinished());
    // Measured from just before the read, so the reply waited for most of the 3000 ms connect
    // time-out.
    QVERIFY2(clock.elapsed() >= 2500, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(reply->error(), ParamReply::NoAnswer);
    QCOMPARE(reply->errorText(), QStringLiteral("server %1: no connection within 3000 ms (is the host reachable?)")
                                     .arg(address(server.port())));
    // The failure of a link's first connection is said once, as before.
    QTRY_COMPARE(m_notices->messages().size(), 1);
    QVERIFY2(m_notices->messages().at(0).text.startsWith("Could not connect to the Modbus TCP server!"),
             qPrintable(m_notices->messages().at(0).text));
}

QTEST_GUILESS_MAIN(TstModbusTcp)
#include "tst_modbustcp.moc"
