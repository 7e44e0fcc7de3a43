/*
 * Runs the drivesim program as a child process and checks, over its pseudo-terminal link ttySIM0,
 * its default values, read-back of writes, refused addresses, scope scaling, motor model, injected
 * faults, line pacing, table download, answers from several stations and refusal of bad start-up
 * options. Most slots call startSim, which launches the simulator and opens an RTU context for
 * station 5. They then issue requests through read, write and scope, each of which queues one
 * request and drives it to its end with finishTransaction. cleanup frees the context before
 * dropping the simulator and the TestDir, so the link is released before its far end goes away.
 * Some tests build their own DriveSimProcess or raw SerialPort instead.
 */
#include "cmodbus.h"
#include "drivesimprocess.h"
#include "linkdriver.h"
#include "serialport.h"
#include "testdir.h"

#include <QtTest>
#include <cmath>

// Our link against the drivesim program over its pseudo-terminal, on the
// catalogue tests/data/SIMTEST.cfg (groups 0, 1, 3 and the monitor group 99).
class TstDriveSim : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_dir.reset(new TestDir); }
    void cleanup()
    {
        // Tests that never call startSim leave m_ctx null, so there is nothing to free. Resetting
        // it afterwards stops the next cleanup from freeing the same context twice.
        if (m_ctx)
            m_link.free(m_ctx);
        m_ctx = nullptr;
        m_sim.reset();
        m_dir.reset();
    }
    void readsDefaultsOverAllGroups();
    void writesAreReadBack();
    void unheldAddressesAreRefused();
    void scopeValuesCarryTheirScaling();
    void motorModelRamps();
    void faults_data();
    void faults();
    void otherSlaveAddressIsIgnored();
    void pacedRepliesTakeLineTime();
    void tableDownloadIsPrinted();
    void aLineAnswersInTurn();
    void badStationsAreRefused_data();
    void badStationsAreRefused();
    void stopsAndRemovesItsLink();
    void neverReplacesAFile();
    void refusesACatalogueItCannotServe_data();
    void refusesACatalogueItCannotServe();

private:
    void startSim(const QStringList &extra = {});
    int read(int group, int index, int count, quint32 *dest);
    int write(int group, int index, quint32 value);
    int scope(const QVector<int> &codes, double *dest);

    QScopedPointer<TestDir> m_dir;
    QScopedPointer<DriveSimProcess> m_sim;
    CModbus m_link;
    // Owned through m_link: created by new_rtu in startSim and released only with m_link.free.
    ModbusCtx *m_ctx = nullptr;
};

// Cycles of 10 ms at a counted period of 1 ms: a reply has well over a second.
constexpr int CycleMs = 10;

// Maps a parameter group and index to its register address. For example, group 3, index 7 gives
// 0x8000 + 0x300 + 7 = 0x8307. Each parameter spans two registers, which is why the helpers double
// their counts.
static int address(int group, int index)
{
    return 0x8000 + group * 0x100 + index;
}

// A failing QVERIFY here returns only from this helper. The arguments 5 and 19200 'N' 8 1 set
// station 5 at 19200 baud, 8N1; otherSlaveAddressIsIgnored restores station 5 with set_slave. On a
// failed connect, the message joins the port error, the TestDir log and the simulator's errors.
void TstDriveSim::startSim(const QStringList &extra)
{
    m_sim.reset(new DriveSimProcess(extra));
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errors()));
    m_ctx = m_link.new_rtu("ttySIM0", 19200, 'N', 8, 1, 5);
    QVERIFY(m_ctx);
    QVERIFY2(m_link.connect(m_ctx) == 0, qPrintable(m_ctx->port.serial->errorString() + " / "
                                                    + TestDir::logTexts().join(" | ") + " / " + m_sim->errors()));
}

// count is in parameters, so 2 * count registers are requested. On success, finishTransaction
// gives the register count: read(0, 1, 2) yields 4. -100 marks a request the link would not queue,
// kept apart from the link's own negative codes.
int TstDriveSim::read(int group, int index, int count, quint32 *dest)
{
    if (m_link.read_registers(m_ctx, address(group, index), 2 * count, dest) < 0)
        return -100;
    return finishTransaction(m_link, m_ctx, CycleMs);
}

int TstDriveSim::write(int group, int index, quint32 value)
{
    // Split high word first: 0x80000001 becomes {0x8000, 0x0001}.
    const quint16 regs[2] = {quint16(value >> 16), quint16(value & 0xFFFF)};
    if (m_link.write_registers(m_ctx, address(group, index), 2, regs) < 0)
        return -100;
    return finishTransaction(m_link, m_ctx, CycleMs);
}

// Channel codes are group * 0x100 + index, so 0x0101 is parameter 01:01. The result is the number
// of values filled into dest.
int TstDriveSim::scope(const QVector<int> &codes, double *dest)
{
    if (m_link.request_scope(m_ctx, codes.constData(), codes.size(), dest) < 0)
        return -100;
    return finishTransaction(m_link, m_ctx, CycleMs);
}

void TstDriveSim::readsDefaultsOverAllGroups()
{
    startSim();
    quint32 v[4] = {};
    // Parameters 00:01 and 00:02 give 4 registers holding 100000 and 42. Four parameters from
    // 00:00 give 8 registers.
    QCOMPARE(read(0, 1, 2, v), 4);
    QCOMPARE(v[0], 100000u);
    QCOMPARE(v[1], 42u);
    QCOMPARE(read(0, 0, 4, v), 8);
    QCOMPARE(v[0], 5000u);
    QCOMPARE(v[3], 7u);
    // Rows run on over the groups: group 3 starts at row 7.
    QCOMPARE(read(3, 0, 2, v), 4);
    QCOMPARE(v[0], 0x1234ABCDu);
    QCOMPARE(v[1], 0xFFFFFFFFu);
}

void TstDriveSim::writesAreReadBack()
{
    startSim();
    // 0xFFFFFFFB is -5 as a 32-bit value. The read that follows also checks that the neighbours
    // 01:00 and 01:02 kept 11 and 13.
    QCOMPARE(write(1, 1, 0xFFFFFFFBu), 2);
    QCOMPARE(write(3, 0, 0x80000001u), 2);
    quint32 v[3] = {};
    QCOMPARE(read(1, 0, 3, v), 6);
    QCOMPARE(v[0], 11u);
    QCOMPARE(v[1], 0xFFFFFFFBu);
    QCOMPARE(v[2], 13u);
    QCOMPARE(read(3, 0, 1, v), 2);
    QCOMPARE(v[0], 0x80000001u);
}

void TstDriveSim::unheldAddressesAreRefused()
{
    startSim();
    // The sentinel 7 shows whether a refused read wrote into the buffer.
    quint32 v[4] = {7, 7, 7, 7};
    // Two parameters starting at index 3 run past the end of the group, so the whole read is
    // refused, not just its second half.
    QCOMPARE(read(0, 3, 2, v), int(modbus::ReplyRejected)); // group 0 ends at index 3
    QCOMPARE(read(2, 0, 1, v), int(modbus::ReplyRejected)); // no group 2
    QCOMPARE(v[0], 7u);
    QCOMPARE(write(99, 0, 1), int(modbus::ReplyRejected)); // a live value
    QCOMPARE(write(0, 4, 1), int(modbus::ReplyRejected));
    // A refused write changes nothing.
    QCOMPARE(read(0, 3, 1, v), 2);
    QCOMPARE(v[0], 7u);
}

void TstDriveSim::scopeValuesCarryTheirScaling()
{
    startSim();
    // Decimal places from the catalogue's attributes: 3, none, 2 and 1.
    double s[4] = {};
    QCOMPARE(scope({0x0000, 0x0001, 0x0002, 0x0101}, s), 4);
    QCOMPARE(s[0], 5.0);
    QCOMPARE(s[1], 100000.0);
    QCOMPARE(s[2], 0.42);
    QCOMPARE(s[3], 1.2);

    // The raw 32-bit pattern of -1234 with 2 decimals reads back as -12.34, so scope values are
    // taken as signed.
    QCOMPARE(write(0, 2, quint32(-1234)), 2);
    QCOMPARE(scope({0x0002}, s), 1);
    QCOMPARE(s[0], -12.34);

    // No channel: an empty sample that still completes.
    QCOMPARE(scope({}, s), 0);
    // A parameter the drive does not hold.
    QCOMPARE(scope({0x0200}, s), int(modbus::ReplyRejected));
}

void TstDriveSim::motorModelRamps()
{
    startSim();
    // Set point 100 Hz: far enough away that the ramp is still running.
    QCOMPARE(write(99, 1, 10000), 2);
    quint32 setPoint = 0;
    QCOMPARE(read(99, 1, 1, &setPoint), 2);
    QCOMPARE(setPoint, 10000u);

    double first[4] = {}, second[4] = {};
    // Codes 0x6300 and up are group 0x63 = 99, indexes 0, 2, 3 and 4. Two samples 300 ms apart
    // must show the frequency rising without passing the set point.
    const QVector<int> codes{0x6300, 0x6302, 0x6303, 0x6304};
    QCOMPARE(scope(codes, first), 4);
    QThread::msleep(300);
    QCOMPARE(scope(codes, second), 4);
    QVERIFY2(second[0] > first[0] && second[0] <= 100.0, qPrintable(QString("%1 %2").arg(first[0]).arg(second[0])));
    // Hundredths of a hertz, thousandths of an ampere, tenths of a volt.
    QCOMPARE(std::round(second[0] * 100), second[0] * 100);
    QCOMPARE(std::round(second[3]), second[3]);
    QVERIFY(second[1] >= 0 && second[1] < 50);
    QVERIFY2(second[2] > 480 && second[2] < 560, qPrintable(QString::number(second[2])));
    QVERIFY(second[3] > 0);
}

void TstDriveSim::faults_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("kind");
    // A positive result is a count: 4 registers for a two-parameter read, 2 for a write, 1 scope
    // value. Negative results follow the row names: -4 where no reply comes in time, -3 for a
    // corrupted CRC, -2 for an exception.
    QTest::addColumn<QVector<int>>("results"); // of successive requests

    const QString read = "read", write = "write", scope = "scope";
    QTest::newRow("no fault") << QStringList{} << read << QVector<int>{4, 4};
    // A number after the kind picks every Nth request, so drop:2 answers requests 1 and 3 only. A
    // kind without a number, as in "crc" below, hits the first request.
    QTest::newRow("drop:2 leaves every 2nd unanswered") << QStringList{"--fault", "drop:2"} << read
                                                        << QVector<int>{4, -4, 4, -4};
    QTest::newRow("crc:2 corrupts every 2nd reply") << QStringList{"--fault", "crc:2"} << read
                                                    << QVector<int>{4, -3, 4};
    QTest::newRow("crc on a scope reply") << QStringList{"--fault", "crc"} << scope << QVector<int>{-3};
    QTest::newRow("exception:3 on every 3rd") << QStringList{"--fault", "exception:3"} << read
                                              << QVector<int>{4, 4, -2, 4};
    QTest::newRow("exception on a write") << QStringList{"--fault", "exception"} << write << QVector<int>{-2};
    // The link skips the junk up to the answer's start.
    QTest::newRow("noise:3 before each reply") << QStringList{"--fault", "noise:3"} << read << QVector<int>{4, 4};
    QTest::newRow("noise:2 before a scope reply") << QStringList{"--fault", "noise:2"} << scope << QVector<int>{1, 1};
    QTest::newRow("split:4 is gathered") << QStringList{"--fault", "split:4"} << read << QVector<int>{4, 4};
    QTest::newRow("split:1 on a scope reply") << QStringList{"--fault", "split:1"} << scope << QVector<int>{1};
    QTest::newRow("short delay is waited for") << QStringList{"--fault", "delay:30"} << read << QVector<int>{4};
    // 8000 ms lies beyond the link's wait, which CycleMs puts at well over a second.
    QTest::newRow("delay past the time-out") << QStringList{"--fault", "delay:8000"} << read << QVector<int>{-4};
    // Splitting and dropping together: the second request is still lost, and the split answers are
    // still gathered.
    QTest::newRow("faults combine") << QStringList{"--fault", "split:3", "--fault", "drop:2"} << read
                                    << QVector<int>{4, -4, 4};
}

void TstDriveSim::faults()
{
    QFETCH(QStringList, options);
    QFETCH(QString, kind);
    QFETCH(QVector<int>, results);
    startSim(options);
    for (int i = 0; i < results.size(); ++i) {
        // Fresh zeroed buffers on each round keep a failed request from passing on an earlier
        // round's values.
        quint32 v[2] = {};
        double s[1] = {};
        // Reads cover 00:01 and 00:02 (100000 and 42), writes put 77 into 01:00, and the scope
        // reads 00:02, which is 0.42 at 2 decimals.
        const int result = kind == "read" ? read(0, 1, 2, v) : kind == "write" ? write(1, 0, 77) : scope({0x0002}, s);
        QCOMPARE(result, results.at(i));
        if (result == 4) {
            QCOMPARE(v[0], 100000u);
            QCOMPARE(v[1], 42u);
        }
        if (kind == "scope" && result == 1)
            QCOMPARE(s[0], 0.42);
    }
}

void TstDriveSim::otherSlaveAddressIsIgnored()
{
    startSim();
    quint32 v[2] = {};
    QCOMPARE(m_link.set_slave(m_ctx, 6), 0);
    // The simulator plays only station 5 by default, so a request to station 6 goes unanswered.
    // Switching back shows the link still works after the time-out.
    QCOMPARE(read(0, 1, 2, v), int(modbus::ReplyTimedOut));
    QCOMPARE(m_link.set_slave(m_ctx, 5), 0);
    QCOMPARE(read(0, 1, 2, v), 4);
    QCOMPARE(v[0], 100000u);
}

void TstDriveSim::pacedRepliesTakeLineTime()
{
    startSim({"--pace", "--baud", "9600", "--format", "8E1"});
    // The link's time-outs follow its own line settings: the same as the drive's.
    m_link.free(m_ctx);
    m_ctx = m_link.new_rtu("ttySIM0", 9600, 'E', 8, 1, 5);
    QVERIFY(m_ctx);
    QCOMPARE(m_link.connect(m_ctx), 0);
    // Request 27 bytes, gap 3.5, reply 47 bytes, 11 bits each at 9600 bit/s:
    // about 89 ms at least, whatever the load.
    double s[4] = {};
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(scope({0x0000, 0x0001, 0x0002, 0x0101}, s), 4);
    // 85 ms keeps a little margin below the 89 ms worked out above.
    QVERIFY2(timer.elapsed() >= 85, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(s[2], 0.42);
}

void TstDriveSim::tableDownloadIsPrinted()
{
    startSim();
    quint16 regs[48];
    for (int k = 0; k < 24; ++k) {
        // 24 values, 12 X points 1000..12000 then 12 Y points -1..-12, each split high word first
        // into 48 registers at 0x9000.
        const qint32 v = k < 12 ? (k + 1) * 1000 : -(k - 11);
        regs[2 * k] = quint16(quint32(v) >> 16);
        regs[2 * k + 1] = quint16(quint32(v) & 0xFFFF);
    }
    QCOMPARE(m_link.write_registers(m_ctx, 0x9000, 48, regs), 48);
    QCOMPARE(finishTransaction(m_link, m_ctx, CycleMs), 48);
    QVERIFY(m_sim->waitForOutput("station 5: table X: 1000 2000 3000 4000 5000 6000 7000 8000 9000 10000 11000 12000 "
                                 "Y: -1 -2 -3 -4 -5 -6 -7 -8 -9 -10 -11 -12\n"));
    // Anything but the whole table is refused.
    QCOMPARE(m_link.write_registers(m_ctx, 0x9000, 46, regs), 46);
    QCOMPARE(finishTransaction(m_link, m_ctx, CycleMs), int(modbus::ReplyRejected));
}

// Two drives on one paced line: station 1 answers 60 ms late, station 2 at
// once.  Asked one after the other, station 2's answer comes first and
// whole, station 1's after its delay, and neither breaks into the other.
void TstDriveSim::aLineAnswersInTurn()
{
    // A raw serial port bypasses the link, so both requests can be put on the line back to back in
    // a single write.
    DriveSimProcess sim({"--slave", "1,2", "--pace", "--fault", "1:delay:60"});
    QVERIFY2(sim.start(), qPrintable(sim.errors()));
    // The start-up banner shows which station carries the delay and when each motor starts.
    QVERIFY(sim.waitForOutput("drivesim: station 1, motor starts at 0.0 s, faults delay:60\n"
                              "drivesim: station 2, motor starts at 2.0 s\n"));
    std::unique_ptr<SerialPort> port = SerialPort::createSystemPort();
    QVERIFY(port->open("ttySIM0"));
    QVERIFY(port->applySettings({19200, 8, 1, 'N'}));
    auto request = [](int station) {
        quint8 frame[modbus::MaxFrameLength];
        const int length = modbus::buildReadRequest(frame, station, address(1, 0), 2);
        // appendCrc returns the frame length with its CRC, so the QByteArray covers the whole
        // request.
        return QByteArray(reinterpret_cast<const char *>(frame), modbus::appendCrc(frame, length));
    };
    // Parameter 01:00 holds 11 in both.
    auto answer = [](int station) {
        // Station, function 03, byte count 04, then the value 11 as 0000000b; the CRC follows, low
        // byte first.
        const QByteArray frame = QByteArray(1, char(station)) + QByteArray::fromHex("03040000000b");
        const quint16 crc = modbus::crc16(reinterpret_cast<const quint8 *>(frame.constData()), frame.size());
        return frame + char(crc & 0xFF) + char(crc >> 8);
    };
    const QByteArray expected = answer(2) + answer(1);
    QElapsedTimer clock;
    clock.start();
    const QByteArray both = request(1) + request(2);
    QCOMPARE(port->write(reinterpret_cast<const quint8 *>(both.constData()), both.size()), both.size());
    QByteArray heard;
    qint64 station1At = -1;
    while (clock.elapsed() < 1000 && heard.size() < expected.size()) {
        quint8 bytes[64];
        const int n = port->read(bytes, sizeof bytes, 20);
        QVERIFY(n >= 0);
        // Each answer is 1 + 6 + 2 = 9 bytes, so byte 10 is the first byte of station 1's answer.
        // The time it arrives must be at least the 60 ms delay.
        if (heard.size() <= 9 && heard.size() + n > 9)
            station1At = clock.elapsed();
        heard.append(reinterpret_cast<const char *>(bytes), n);
    }
    QCOMPARE(heard.toHex(), expected.toHex());
    QVERIFY2(station1At >= 60, qPrintable(QString::number(station1At)));
    port->close();
}

void TstDriveSim::badStationsAreRefused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("station 0") << QStringList{"--slave", "0,1"} << "'0' is no station or range of stations within 1-247";
    QTest::newRow("backwards range") << QStringList{"--slave", "3-1"} << "'3-1' is no station";
    QTest::newRow("twice") << QStringList{"--slave", "1-3,2"} << "station 2 is given twice";
    QTest::newRow("fault of a station not played") << QStringList{"--slave", "1,2", "--fault", "4:delay:40"}
                                                   << "fault 4:delay:40: station 4 is not one of --slave";
    QTest::newRow("unknown fault of a station") << QStringList{"--slave", "1,2", "--fault", "2:slow"}
                                                << "unknown fault kind 'slow'";
    QTest::newRow("keypad of several") << QStringList{"--slave", "1,2", "--keybus"} << "--keybus plays one drive";
}

void TstDriveSim::badStationsAreRefused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    DriveSimProcess sim(args);
    // Exit code 2 with the expected message. The missing ttySIM0 shows the simulator stopped
    // before creating its link.
    QCOMPARE(sim.runToEnd(), 2);
    const QString errors = sim.errors();
    QVERIFY2(errors.contains(message), qPrintable(errors));
    QVERIFY(!QFileInfo::exists("ttySIM0"));
}

void TstDriveSim::stopsAndRemovesItsLink()
{
    DriveSimProcess sim({"--link", "ttySIM7"});
    QVERIFY2(sim.start(), qPrintable(sim.errors()));
    // The printed target shows the link leads to a pseudo-terminal under /dev/pts.
    QVERIFY(QFileInfo("ttySIM7").isSymLink());
    QVERIFY(sim.output().contains("on ttySIM7 -> /dev/pts/"));
    QCOMPARE(sim.stop(), 0);
    // exists() follows the link, so a dangling link would pass it; isSymLink catches that case.
    QVERIFY(!QFileInfo("ttySIM7").isSymLink());
    QVERIFY(!QFileInfo::exists("ttySIM7"));
}

void TstDriveSim::neverReplacesAFile()
{
    {
        QFile f("ttySIM0");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    DriveSimProcess sim;
    QVERIFY(sim.runToEnd() != 0);
    QVERIFY(sim.errors().contains("not replacing"));
    QFile f("ttySIM0");
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("keep me"));

    // A link name that leads out of the working directory is refused as well.
    DriveSimProcess badLink({"--link", "../ttySIM0"});
    QVERIFY(badLink.runToEnd() != 0);
}

void TstDriveSim::refusesACatalogueItCannotServe_data()
{
    QTest::addColumn<QByteArray>("content"); // of broken.cfg; empty: no such file
    QTest::addColumn<QString>("error");

    QTest::newRow("no file") << QByteArray() << "drivesim: cannot open broken.cfg: No such file or directory\n";
    QTest::newRow("no defaults") << QByteArray("[NumGroup]{0}\n[NumFunc]{0,1}\n")
                                 << "drivesim: broken.cfg has no section [OrgValue]\n";
}

void TstDriveSim::refusesACatalogueItCannotServe()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    // An empty row writes no file, which gives the "no such file" case.
    if (!content.isEmpty()) {
        QFile f("broken.cfg");
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
        f.write(content);
    }
    // The second argument names the catalogue. The error text must match exactly, and no link may
    // be left behind.
    DriveSimProcess sim({}, "broken.cfg");
    QCOMPARE(sim.runToEnd(), 2);
    QCOMPARE(sim.errors(), error);
    QVERIFY(!QFileInfo::exists("ttySIM0"));
}

QTEST_GUILESS_MAIN(TstDriveSim)
#include "tst_drivesim.moc"
