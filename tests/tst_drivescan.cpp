// Finding drives on a line: the simulated drive answers only at its own
// rate (--strict-line), as on a real line, and the sweep must name it there
// and nowhere else.  A pseudo-terminal keeps no parity (the kernel clears
// it), so 8E1 and 8O1 cannot be tried on one: the sweep says so and goes on;
// stop bits it does keep, so 8N1 and 8N2 are told apart.

#include "cliprocess.h"
#include "drivescan.h"
#include "drivesimprocess.h"
#include "modbusframe.h"
#include "testdir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <thread>

namespace {

using Run = CliRun;

Run cli(const QStringList &args)
{
    return runCli(args, 200000);
}

} // namespace

class TstDriveScan : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void findsTheDriveAtItsSetting_data();
    void findsTheDriveAtItsSetting();
    void lateAnswerStillNamesItsDrive();
    void findsEveryDriveBesideASlowOne_data();
    void findsEveryDriveBesideASlowOne();
    void lateAnswersAreFoundInTheInput();
    void cancelStopsWithinAProbe();
    void defaultSweepFitsItsTime();
    void badInputSaysWhy_data();
    void badInputSaysWhy();

private:
    QScopedPointer<TestDir> m_dir;
};

void TstDriveScan::init()
{
    m_dir.reset(new TestDir);
    QVERIFY(QFile::copy(QStringLiteral(KT_DEMO_DIR "/KT100.cfg"), "KT100.cfg"));
}

void TstDriveScan::cleanup()
{
    m_dir.reset();
}

void TstDriveScan::findsTheDriveAtItsSetting_data()
{
    QTest::addColumn<QStringList>("drive");
    QTest::addColumn<QStringList>("sweep");
    QTest::addColumn<QString>("found");
    QTest::newRow("38400 8N1, every rate and format")
        << QStringList{"--slave", "17", "--baud", "38400"} << QStringList{"--stations", "1-30"}
        << "station 17 at 38400 8N1\n";
    QTest::newRow("9600 8N2") << QStringList{"--slave", "3", "--baud", "9600", "--format", "8N2"}
                              << QStringList{"--stations", "1-8", "--bauds", "9600,115200"} << "station 3 at 9600 8N2\n";
    QTest::newRow("outside the stations asked") << QStringList{"--slave", "40", "--baud", "38400"}
                                                << QStringList{"--stations", "1-30", "--bauds", "38400"} << QString();
}

void TstDriveScan::findsTheDriveAtItsSetting()
{
    QFETCH(QStringList, drive);
    QFETCH(QStringList, sweep);
    QFETCH(QString, found);
    DriveSimProcess sim(QStringList{"--link", "ttySIM0", "--strict-line"} + drive, QStringLiteral("KT100.cfg"));
    QVERIFY2(sim.start(), qPrintable(sim.errors()));
    const Run r = cli(QStringList{"--port", "ttySIM0", "scan"} + sweep);
    QCOMPARE(r.out, found);
    QCOMPARE(r.code, found.isEmpty() ? 2 : 0);
    if (found.isEmpty())
        QVERIFY2(r.err.contains("no drive answered on ttySIM0"), qPrintable(r.err));
    // Said once per format, not once per rate.
    QCOMPARE(r.err.count("8E1 cannot be set on ttySIM0"), 1);
    QCOMPARE(r.err.count("8O1 cannot be set on ttySIM0"), 1);
}

// A drive slower than the probe's wait answers into the next probe: the
// frame still names it, and it is asked again with the full time-out.
void TstDriveScan::lateAnswerStillNamesItsDrive()
{
    DriveSimProcess sim({"--link", "ttySIM0", "--strict-line", "--slave", "12", "--baud", "115200", "--fault", "delay:60"},
                        QStringLiteral("KT100.cfg"));
    QVERIFY2(sim.start(), qPrintable(sim.errors()));
    DriveScan scan;
    DriveScan::Options o;
    o.device = QStringLiteral("ttySIM0");
    o.bauds = {115200};
    o.formats = QStringList{QStringLiteral("8N1")};
    o.firstStation = 10;
    o.lastStation = 20;
    QVERIFY(DriveScan::probeTimeoutUs(115200, {QStringLiteral("8N1"), {0, 8, 1, 'N'}}) < 60000);
    const std::atomic<bool> never{false};
    QString error;
    QVERIFY2(scan.run(o, never, &error), qPrintable(error));
    QCOMPARE(scan.drives().size(), 1);
    QCOMPARE(scan.drives().first().text(), QStringLiteral("station 12 at 115200 8N1"));
}

void TstDriveScan::findsEveryDriveBesideASlowOne_data()
{
    QTest::addColumn<QString>("stations");
    QTest::addColumn<QString>("found");
    QTest::newRow("1 slow, 2 and 3") << "1,2,3" << "1 2 3";
    QTest::newRow("1 slow and 3 alone") << "1,3" << "1 3";
}

// Station 1 answers 40 ms late, on a line paced as a real one: its answer
// comes while other stations are asked, and must neither be lost nor cost
// them theirs.  Each sweep of the same line finds the same drives, the slow
// one with the delay it answers after.
void TstDriveScan::findsEveryDriveBesideASlowOne()
{
    QFETCH(QString, stations);
    QFETCH(QString, found);
    DriveSimProcess sim({"--link", "ttySIM0", "--pace", "--slave", stations, "--fault", "1:delay:40"},
                        QStringLiteral("KT100.cfg"));
    QVERIFY2(sim.start(), qPrintable(sim.errors()));
    for (int sweep = 1; sweep <= 5; ++sweep) {
        const Run r = cli({"--port", "ttySIM0", "scan", "--stations", "1-6", "--bauds", "19200", "--formats", "8N1"});
        QStringList names;
        for (const QString &line : r.out.split('\n', Qt::SkipEmptyParts))
            names << line.section(' ', 1, 1);
        names.sort();
        QVERIFY2(r.code == 0 && names.join(' ') == found,
                 qPrintable(QStringLiteral("sweep %1: exit %2\n%3%4").arg(sweep).arg(r.code).arg(r.out, r.err)));
        static const QRegularExpression slow(QStringLiteral("station 1 at 19200 8N1 answers late, (\\d+) ms after"));
        const QRegularExpressionMatch m = slow.match(r.err);
        QVERIFY2(m.hasMatch(), qPrintable(r.err));
        QVERIFY2(m.captured(1).toInt() >= 40 && m.captured(1).toInt() < 500, qPrintable(r.err));
        QCOMPARE(r.err.count("answers late"), 1);
        QVERIFY2(r.err.contains(QRegularExpression("swept 6 probes in \\d+\\.\\d s, estimated 0\\.1 s")),
                 qPrintable(r.err));
    }
}

// Whole answers anywhere in the bytes read, a refusal too; broken ones and
// a write's echo are none.
void TstDriveScan::lateAnswersAreFoundInTheInput()
{
    auto withCrc = [](QByteArray frame) {
        const quint16 crc = modbus::crc16(reinterpret_cast<const quint8 *>(frame.constData()), frame.size());
        frame.append(char(crc & 0xFF));
        frame.append(char(crc >> 8));
        return frame;
    };
    const QByteArray answer1 = withCrc(QByteArray::fromHex("010304000186a0"));
    const QByteArray refusal7 = withCrc(QByteArray::fromHex("078302"));
    const QByteArray echo9 = withCrc(QByteArray::fromHex("091080000002"));
    QByteArray broken = withCrc(QByteArray::fromHex("020304000186a0"));
    broken[4] = 0;
    const QByteArray bytes = QByteArray("\xff\x00", 2) + answer1.left(3) + answer1 + broken + echo9 + refusal7 + answer1;
    const QVector<int> stations =
        DriveScan::answersIn(reinterpret_cast<const quint8 *>(bytes.constData()), bytes.size());
    QCOMPARE(stations, (QVector<int>{1, 7}));
    QCOMPARE(DriveScan::answersIn(reinterpret_cast<const quint8 *>(answer1.constData()), answer1.size() - 1),
             QVector<int>{});
}

void TstDriveScan::cancelStopsWithinAProbe()
{
    DriveSimProcess sim({"--link", "ttySIM0", "--strict-line", "--baud", "115200"}, QStringLiteral("KT100.cfg"));
    QVERIFY2(sim.start(), qPrintable(sim.errors()));
    DriveScan scan;
    DriveScan::Options o;
    o.device = QStringLiteral("ttySIM0");
    o.bauds = {9600};
    std::atomic<bool> cancel{false};
    std::atomic<int> probes{0};
    scan.progress = [&](int, int, const QString &) { ++probes; };
    QString error;
    bool ok = false;
    std::thread worker([&] { ok = scan.run(o, cancel, &error); });
    QTRY_VERIFY_WITH_TIMEOUT(probes.load() > 20, 10000);
    QElapsedTimer clock;
    clock.start();
    cancel = true;
    worker.join();
    const qint64 probeMs = DriveScan::probeTimeoutUs(9600, {QStringLiteral("8N1"), {0, 8, 1, 'N'}}) / 1000;
    QVERIFY2(clock.elapsed() <= probeMs + 50, qPrintable(QStringLiteral("%1 ms, a probe %2 ms").arg(clock.elapsed()).arg(probeMs)));
    QVERIFY(ok);
    QVERIFY(scan.cancelled());
    QVERIFY(probes.load() < DriveScan::probeCount(o));
    // The port is free again.
    const Run r = cli({"--port", "ttySIM0", "scan", "--bauds", "115200", "--formats", "8N1", "--stations", "5"});
    QCOMPARE(r.out, QStringLiteral("station 5 at 115200 8N1\n"));
}

// The default sweep's waits, from the wire time at each rate: the sweep on
// a line with one drive must end within 150 s.
void TstDriveScan::defaultSweepFitsItsTime()
{
    const DriveScan::Options o;
    QCOMPARE(DriveScan::probeCount(o), 5 * 4 * 247);
    const qint64 ms = DriveScan::estimateMs(o);
    QVERIFY2(ms < DriveScan::DefaultSweepSeconds * 1000 && ms > 90000, qPrintable(QString::number(ms)));
}

void TstDriveScan::badInputSaysWhy_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("no such port") << QStringList{"--port", "ttyNOPE0", "scan"} << 2
                                  << "port ttyNOPE0: No such file or directory";
    QTest::newRow("no port") << QStringList{"--tcp", "127.0.0.1", "scan"} << 1 << "give --port DEVICE";
    QTest::newRow("odd rate") << QStringList{"--port", "ttySIM0", "scan", "--bauds", "12345"} << 1 << "12345 is not a rate";
    QTest::newRow("odd format") << QStringList{"--port", "ttySIM0", "scan", "--formats", "7E1"} << 1 << "7E1 is not one of";
    QTest::newRow("stations backwards") << QStringList{"--port", "ttySIM0", "scan", "--stations", "20-10"} << 1
                                        << "--stations A-B within 1-247";
    QTest::newRow("station 248") << QStringList{"--port", "ttySIM0", "scan", "--stations", "1-248"} << 1
                                 << "--stations A-B within 1-247";
}

void TstDriveScan::badInputSaysWhy()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    const Run r = cli(args);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(r.out, QString());
}

QTEST_GUILESS_MAIN(TstDriveScan)
#include "tst_drivescan.moc"
