/*
 * Tests the listener for the drive's keypad bus. CKeyBus::assemble takes raw bytes as each poll
 * delivers them, joins them into frames, checks the checksum and decodes the five display
 * characters into a number. KeyBusFrame builds frames and characters from values for these tests
 * and for the simulator. new_rtu's parameter rules are checked directly, and two tests run a
 * drivesim process on a named link: one listening through CKeyBus, one sampling through a
 * ComThread worker. Each test gets a fresh TestDir, so the log read in badChecksumIsLogged holds
 * only that test's lines.
 */
#include "ckeybus.h"
#include "comthread.h"
#include "drivesimprocess.h"
#include "notice.h"
#include "testdir.h"

#include <QtTest>
#include <cmath>
#include <limits>

// Listening to the keypad bus: frame assembly across polls, the checksum, and
// the seven-segment characters turned back into the number on the display.
class TstKeyBus : public QObject
{
    Q_OBJECT

private slots:
    // A fresh directory per test keeps each test's log apart from the others.
    void init() { m_dir.reset(new TestDir); }
    void cleanup() { m_dir.reset(); }
    void decode_data();
    void decode();
    void assembly_data();
    void assembly();
    void badChecksumIsLogged();
    void encodeRoundTrip_data();
    void encodeRoundTrip();
    void encodeRefusesWhatDoesNotFit_data();
    void encodeRefusesWhatDoesNotFit();
    void newRtuRules();
    void listensToSimulatedKeypad();
    void startTakesOnlyNewFrames();

private:
    QScopedPointer<TestDir> m_dir;
};

namespace {

QByteArray chars5(std::initializer_list<quint8> bytes)
{
    QByteArray out;
    for (quint8 b : bytes)
        out.append(char(b));
    return out;
}

// Pattern with the decimal point lit.
constexpr quint8 point(quint8 pattern)
{
    return quint8(pattern & 0x7F);
}
// Setting bit 7 leaves the decimal point dark. Blank (0xFF) and Minus (0xBF) already have it set.
constexpr quint8 dark(quint8 pattern)
{
    return quint8(pattern | 0x80);
}

// Wraps five display characters in a whole frame of FrameSize bytes, checksum included, the way
// the bus sends them.
QByteArray frameOf(const QByteArray &chars)
{
    quint8 frame[KeyBusFrame::FrameSize];
    KeyBusFrame::encode(reinterpret_cast<const quint8 *>(chars.constData()), frame);
    return QByteArray(reinterpret_cast<const char *>(frame), KeyBusFrame::FrameSize);
}

// Patterns of the drive's table.
constexpr quint8 P0 = 0x40, P1 = 0x79, P2 = 0x24, P3 = 0x30, P4 = 0x19, P5 = 0x12, Minus = 0xBF, Blank = 0xFF;
// Letters the drive's table holds as digits 10..15.
constexpr quint8 PC = 0x06, PE = 0x86, PF = 0x0E;
// In the decode rows this marks a display that must give no number.
constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace

void TstKeyBus::decode_data()
{
    QTest::addColumn<QByteArray>("chars");
    QTest::addColumn<double>("value");

    // Positions are read left to right, with the lit point after the 2: 12.34.
    QTest::newRow("blank 1 2. 3 4") << chars5({Blank, dark(P1), point(P2), dark(P3), dark(P4)})
                                    << 12.34;
    QTest::newRow("minus counts as a zero position")
        << chars5({Blank, Minus, dark(P1), point(P2), dark(P5)}) << -12.5;
    QTest::newRow("minus shifted left, same value")
        << chars5({Minus, dark(P1), point(P2), dark(P5), Blank}) << -12.5;
    QTest::newRow("no point: whole number") << chars5({dark(P5), dark(P0), dark(P0), dark(P0),
                                                     dark(P0)})
                                            << 50000.0;
    // A point after the last shown digit leaves a whole number: "50." is 50.
    QTest::newRow("point on the last digit") << chars5({Blank, Blank, dark(P5), point(P0), Blank}) << 50.0;
    // What the keypad shows that is no number: a gap, never a value.
    QTest::newRow("F0000") << chars5({dark(PF), dark(P0), dark(P0), dark(P0), dark(P0)}) << NotANumber;
    QTest::newRow("E0C1") << chars5({Blank, dark(PE & 0x7F), dark(P0), dark(PC), dark(P1)}) << NotANumber;
    QTest::newRow("--123") << chars5({Minus, Minus, dark(P1), dark(P2), dark(P3)}) << NotANumber;
    QTest::newRow("two points") << chars5({point(P1), dark(P2), point(P3), dark(P4), dark(P5)}) << NotANumber;
    QTest::newRow("unknown patterns") << chars5({0x7E, 0x55, dark(P1), dark(P0), 0x33}) << NotANumber;
    QTest::newRow("dark between digits") << chars5({dark(P1), Blank, dark(P2), dark(P3), dark(P4)}) << NotANumber;
    QTest::newRow("minus after a digit") << chars5({dark(P1), Minus, dark(P2), dark(P3), dark(P4)}) << NotANumber;
    QTest::newRow("a lone minus") << chars5({Blank, Blank, Blank, Blank, Minus}) << NotANumber;
    QTest::newRow("dark display") << chars5({Blank, Blank, Blank, Blank, Blank}) << NotANumber;
}

void TstKeyBus::decode()
{
    QFETCH(QByteArray, chars);
    QFETCH(double, value);
    CKeyBus bus;
    // A good frame showing 42 comes first, so the rows that decode to no number can show that the
    // previous value stays.
    const QByteArray before = frameOf(chars5({Blank, Blank, Blank, dark(P4), dark(P2)}));
    QCOMPARE(bus.assemble(reinterpret_cast<const quint8 *>(before.constData()), before.size()), 0);
    const QByteArray frame = frameOf(chars);
    const int result = bus.assemble(reinterpret_cast<const quint8 *>(frame.constData()), frame.size());
    // A display that is no number returns NotANumber from assemble and NaN from decodeDisplay, and
    // leaves value() untouched.
    if (std::isnan(value)) {
        QCOMPARE(result, int(CKeyBus::NotANumber));
        QVERIFY(std::isnan(KeyBusFrame::decodeDisplay(reinterpret_cast<const quint8 *>(chars.constData()))));
        QCOMPARE(bus.value(), 42.0); // the last number stays
    } else {
        QCOMPARE(result, 0);
        QCOMPARE(bus.value(), value);
    }
}

void TstKeyBus::assembly_data()
{
    QTest::addColumn<QList<QByteArray>>("polls");
    QTest::addColumn<QList<int>>("results");
    QTest::addColumn<double>("value");

    const QByteArray f1 = frameOf(chars5({Blank, dark(P1), point(P2), dark(P3), dark(P4)}));
    const QByteArray f2 = frameOf(chars5({Blank, Blank, dark(P4), point(P2), dark(P5)}));
    const QByteArray f3 = frameOf(chars5({Blank, Blank, Blank, point(P3), dark(P0)}));

    // 6 then 5 bytes: the first poll completes no frame and returns -20, and the second completes
    // it and returns 0.
    QTest::newRow("6 then 5 bytes") << QList<QByteArray>{f1.left(6), f1.mid(6)} << QList<int>{-20, 0} << 12.34;
    // The junk is skipped, but only 7 frame bytes follow, so the poll ends at -20. The value
    // column is not checked for this row.
    QTest::newRow("junk before the start") << QList<QByteArray>{QByteArray("\x01\x0b\x88\x01", 4) + f1.left(7)}
                                           << QList<int>{-20} << 1.234;
    // The second frame's start rides on the end of the first and is kept.
    QTest::newRow("end of one frame, start of the next")
        << QList<QByteArray>{f1.left(5), f1.mid(5) + f2.left(5), f2.mid(5)} << QList<int>{-20, 0, 0} << 42.5;
    // A poll that holds several frames (a listener slower than the bus)
    // tells the newest.
    QTest::newRow("three frames in one poll") << QList<QByteArray>{f1 + f2 + f3} << QList<int>{0} << 3.0;
    // A trailing 0x88 is not taken as a frame start that the next poll could finish. That poll's
    // bytes also give no frame, and only f2 decodes, to 42.5.
    QTest::newRow("0x88 as last byte starts nothing")
        << QList<QByteArray>{QByteArray("\x00\x88", 2), f1.mid(1), f2} << QList<int>{-20, -20, 0} << 42.5;
}

void TstKeyBus::assembly()
{
    QFETCH(QList<QByteArray>, polls);
    QFETCH(QList<int>, results);
    QFETCH(double, value);
    CKeyBus bus;
    QList<int> got;
    for (const QByteArray &poll : polls)
        got << bus.assemble(reinterpret_cast<const quint8 *>(poll.constData()), poll.size());
    QCOMPARE(got, results);
    // The value is only checked when the last poll completed a frame.
    if (results.last() == 0)
        QCOMPARE(bus.value(), value);
}

void TstKeyBus::badChecksumIsLogged()
{
    QByteArray frame = frameOf(chars5({Blank, dark(P1), point(P2), dark(P3), dark(P4)}));
    // The checksum sits in bytes 9 and 10, low byte first. Flipping the low bit of byte 9 changes
    // the stored sum to sum ^ 1.
    const quint16 sum = quint16(quint8(frame[9]) | (quint8(frame[10]) << 8));
    frame[9] = char(frame[9] ^ 0x01);
    CKeyBus bus;
    QCOMPARE(bus.assemble(reinterpret_cast<const quint8 *>(frame.constData()), frame.size()), int(CKeyBus::BadChecksum));
    // The log holds the sum the bytes really have, then the corrupted one from the frame, both in
    // hex with nothing between them.
    QCOMPARE(TestDir::logTexts(), QStringList{QString::number(sum, 16) + QString::number(sum ^ 0x01, 16)});
    // The next good frame decodes.
    frame[9] = char(frame[9] ^ 0x01);
    QCOMPARE(bus.assemble(reinterpret_cast<const quint8 *>(frame.constData()), frame.size()), 0);
    QCOMPARE(bus.value(), 12.34);
}

void TstKeyBus::encodeRoundTrip_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("shown");
    QTest::newRow("frequency") << 50.0 << 50.0;
    QTest::newRow("two decimals") << 12.34 << 12.34;
    QTest::newRow("negative") << -12.5 << -12.5;
    QTest::newRow("below one") << 0.07 << 0.07;
    // 1234.56 with two decimals needs more than five positions, so one decimal is dropped: 1234.6.
    QTest::newRow("too wide: fewer decimals") << 1234.56 << 1234.6;
}

void TstKeyBus::encodeRoundTrip()
{
    QFETCH(double, value);
    QFETCH(double, shown);
    quint8 chars[5];
    // 2 is the number of decimals asked for. The tests show encodeValue drops decimals when the
    // number is too wide.
    QVERIFY(KeyBusFrame::encodeValue(value, 2, chars));
    QCOMPARE(KeyBusFrame::decodeDisplay(chars), shown);
}

// Converting these to an integer digit string was undefined behaviour; the
// simulated drive takes its --keybus-value through here.
void TstKeyBus::encodeRefusesWhatDoesNotFit_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("NaN") << std::nan("");
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
    QTest::newRow("minus infinite") << -std::numeric_limits<double>::infinity();
    QTest::newRow("1e300") << 1e300;
    QTest::newRow("-1e19") << -1e19;
    // 100000 needs six digits and -10000 needs six positions with its sign. The display has five.
    QTest::newRow("100000") << 100000.0;
    QTest::newRow("-10000: no room for the sign") << -10000.0;
}

void TstKeyBus::encodeRefusesWhatDoesNotFit()
{
    QFETCH(double, value);
    // The characters start non-zero. Only the refusal is checked, not what is left in them.
    quint8 chars[5] = {1, 2, 3, 4, 5};
    QVERIFY(!KeyBusFrame::encodeValue(value, 2, chars));
}

void TstKeyBus::newRtuRules()
{
    CKeyBus bus;
    // Parity 'X' is refused. 'N' and 'E' are accepted.
    QVERIFY(!bus.new_rtu("ttyX", 9600, 'X', 8, 1, 5));
    KeyBusCtx *ctx = bus.new_rtu("ttyX", 9600, 'N', 8, 1, 5);
    QVERIFY(ctx);
    // Every context gets slave 0x88. The last argument of 5 gives a poll wait of 1 ms, and 3500
    // gives 3 ms.
    QCOMPARE(ctx->slave, 0x88);
    QCOMPARE(ctx->pollWaitMs, 1);
    bus.free(ctx);
    ctx = bus.new_rtu("ttyX", 9600, 'E', 8, 1, 3500);
    QCOMPARE(ctx->pollWaitMs, 3);
    bus.free(ctx);
}

void TstKeyBus::listensToSimulatedKeypad()
{
    // The simulated drive shows -12.5 on a keypad bus, with a fault option. Listening must still
    // decode three frames within 10 s and end on -12.5.
    DriveSimProcess drive({"--link", "ttyKEY", "--keybus", "--keybus-value", "-12.5", "--fault", "split:4"});
    QVERIFY2(drive.start(QStringLiteral("drivesim: keypad")), qPrintable(drive.errors()));
    CKeyBus bus;
    KeyBusCtx *ctx = bus.new_rtu("ttyKEY", 19200, 'N', 8, 1, 5);
    QCOMPARE(bus.connect(ctx), 0);
    int decoded = 0;
    QElapsedTimer timer;
    timer.start();
    while (decoded < 3 && timer.elapsed() < 10000) {
        // A positive result counts as one decoded frame. Others only wait the 5 ms and try again.
        if (bus.com_Listen(ctx) > 0)
            ++decoded;
        QThread::msleep(5);
    }
    QCOMPARE(decoded, 3);
    QCOMPARE(bus.value(), -12.5);
    bus.free(ctx);
    // The simulator must exit with 0 after being stopped.
    QCOMPARE(drive.stop(), 0);
}

// START takes only frames that come after it, at most one row per frame:
// a keypad that has been sending for three seconds before START is not
// replayed.  The drive shows its output frequency, ramping at 5 Hz/s from
// when it starts, 50 frames a second.
void TstKeyBus::startTakesOnlyNewFrames()
{
    // A 20 ms period gives the 50 frames a second that the bound on rows assumes.
    DriveSimProcess drive({"--link", "ttyKEY2", "--keybus", "--keybus-period", "20"});
    QVERIFY2(drive.start(QStringLiteral("drivesim: keypad")), qPrintable(drive.errors()));
    QElapsedTimer sinceDriveStart;
    sinceDriveStart.start();
    ComThread worker;
    // The sampling time, the keypad bus and channel 0 are set before the thread starts.
    QVERIFY(worker.SetSamplingTime(10));
    QVERIFY(worker.InitKeyboardBus("ttyKEY2", 19200, 'N', 8, 1, 5));
    QVERIFY(worker.SetScopeChannel(0, 0, 0));
    worker.StartThread();
    // Three seconds of frames pile up before START, to show that none of them is replayed.
    QThread::msleep(3000);
    // The drive's ramp has run at least this far by START.
    const double atStart = 5.0 * sinceDriveStart.elapsed() / 1000.0;
    QVERIFY(worker.StartScope(ComThread::KeyBusLoop));
    QThread::msleep(2000);
    worker.StopScope();
    QVector<ComThread::SampleRow> rows;
    ComThread::SampleRow row;
    while (worker.PopSample(&row))
        rows << row;
    QVERIFY(rows.size() > 20);
    // The first row must be no older than START, within 0.5 Hz of the ramp.
    QVERIFY2(rows.first()[0] >= atStart - 0.5,
             qPrintable(QStringLiteral("first row %1 Hz, the drive was at %2 Hz or more at START").arg(rows.first()[0]).arg(atStart)));
    // 2 s of a keypad sending 50 frames a second.
    QVERIFY2(rows.size() <= 110, qPrintable(QString::number(rows.size())));
    // The ramp only rises, so rows in the order they were taken never go down.
    for (int i = 1; i < rows.size(); ++i)
        QVERIFY(rows.at(i)[0] >= rows.at(i - 1)[0]);
    worker.StopThread();
}

QTEST_GUILESS_MAIN(TstKeyBus)
#include "tst_keybus.moc"
