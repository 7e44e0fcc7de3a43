// The CAN link over a bus of Qt's CAN plugins: the virtual bus, which runs
// over localhost TCP, with drivesim answering on it as a drive.  Values are
// checked against what drivesim prints of its stores and against a Modbus
// backup of a drive of the same catalogue; the link's own reads are never
// the only witness of a write.

#include "autocan.h"
#include "freeport.h"
#include "framelog.h"
#include "cliprocess.h"
#include "drivesimprocess.h"
#include "testdir.h"

#include <QCanBus>
#include <QCanBusFrame>
#include <QRegularExpression>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString Bus = QStringLiteral("virtualcan:can0");

QString readText(const QString &name)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(f.readAll());
}

void writeText(const QString &name, const QString &text)
{
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
    f.write(text.toUtf8());
}

// A backup's parameter lines ("F00:03.Max frequency  5000"), without the
// first line (date, link).
QStringList valueLines(const QString &backup)
{
    QStringList lines = backup.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.mid(1);
}

const QRegularExpression ValueLine(QStringLiteral("^F(\\d\\d):(\\d\\d)\\.(.*)  (-?\\d+)$"));

DriveSimProcess *canDrive(const QStringList &extra = {})
{
    return new DriveSimProcess(QStringList{"--can", Bus} + extra, QStringLiteral("KT100.cfg"));
}

// One read through the link, waited for; false when it failed.
bool readOne(AutoCan &can, quint8 group, quint8 index, quint32 *value)
{
    if (!can.ReadPara(group, index, value, 1))
        return false;
    QElapsedTimer timer;
    timer.start();
    while (!can.IsIdle() && timer.elapsed() < 3 * AutoCan::ReadTimeOutMs)
        QTest::qWait(5);
    return can.IsIdle() && can.IsCommOk() && can.LastFailure().isEmpty();
}

} // namespace

class TstQCanBus : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void listsTheVirtualBus();
    void backupEqualsModbusBackup();
    void restoresEveryShownParameter();
    void driveGoesAwayAndComesBack_data();
    void driveGoesAwayAndComesBack();
    void busFaultsSaySoOnce_data();
    void busFaultsSaySoOnce();

private:
    std::unique_ptr<TestDir> m_dir;
};

void TstQCanBus::init()
{
    m_dir.reset();
    m_dir.reset(new TestDir);
    for (const char *name : {"SysCfg.cfg", "KT100.cfg"})
        QVERIFY(QFile::copy(QStringLiteral(KT_DEMO_DIR "/") + name, name));
}

void TstQCanBus::listsTheVirtualBus()
{
    const QStringList buses = canbus::availableBuses();
    QVERIFY2(buses.contains("virtualcan can0"), qPrintable(buses.join(", ")));
    canbus::BusName name;
    QVERIFY(canbus::BusName::parse("socketcan can0", &name));
    QCOMPARE(name.plugin + "|" + name.interface, QStringLiteral("socketcan|can0"));
    QVERIFY(canbus::BusName::parse("virtualcan:can1", &name));
    QCOMPARE(name.text(), QStringLiteral("virtualcan can1"));
    for (const char *bad : {"", "socketcan", "socketcan:", ":can0"})
        QVERIFY2(!canbus::BusName::parse(bad, &name), bad);
}

// A backup over CAN has the values, names and order of a backup over Modbus
// of a drive with the same catalogue.
void TstQCanBus::backupEqualsModbusBackup()
{
    const int port = freeTcpPort();
    DriveSimProcess modbus({"--tcp", QString::number(port)}, QStringLiteral("KT100.cfg"));
    QVERIFY2(modbus.start(), qPrintable(modbus.errors()));
    std::unique_ptr<DriveSimProcess> can(canDrive());
    QVERIFY2(can->start(QStringLiteral("on CAN bus virtualcan can0")), qPrintable(can->errors()));

    CliRun r = runCli({"--tcp", QStringLiteral("127.0.0.1:%1").arg(port), "backup", "modbus.txt"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    r = runCli({"--can", Bus, "backup", "can.txt"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString canBackup = readText("can.txt");
    QVERIFY2(canBackup.section('\n', 0, 0).contains("; link CAN virtualcan can0;"), qPrintable(canBackup.section('\n', 0, 0)));
    const QStringList canLines = valueLines(canBackup);
    QVERIFY(canLines.size() > 100);
    QCOMPARE(canLines, valueLines(readText("modbus.txt")));
}

// Every parameter the tool shows and may write goes to the drive with a new
// value: drivesim prints each value it stored, and a backup over the same
// link then reads every value back as written.
void TstQCanBus::restoresEveryShownParameter()
{
    std::unique_ptr<DriveSimProcess> drive(canDrive());
    QVERIFY2(drive->start(QStringLiteral("on CAN bus virtualcan can0")), qPrintable(drive->errors()));
    CliRun r = runCli({"--can", Bus, "backup", "drive.txt"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString backup = readText("drive.txt");

    // Groups 07 (read-only) and 08 (not shown) stay as they are; every
    // other parameter moves up from its value, or down where the value has
    // no choice above it, or stays where neither is one of its choices.
    struct Row
    {
        QString group, index, name;
        quint32 value = 0;
        int step = 1;
    };
    QVector<Row> rows;
    QStringList kept;
    for (const QString &line : backup.split('\n')) {
        const QRegularExpressionMatch m = ValueLine.match(line);
        if (m.hasMatch() && m.captured(1) != "07" && m.captured(1) != "08")
            rows.append({m.captured(1), m.captured(2), m.captured(3), m.captured(4).toUInt(), 1 + rows.size() % 3});
    }
    QVERIFY(rows.size() > 100);
    const auto fileOf = [&](QMap<QString, quint32> *expected) {
        QStringList lines;
        int row = 0;
        for (const QString &line : backup.split('\n')) {
            const QRegularExpressionMatch m = ValueLine.match(line);
            if (!m.hasMatch() || m.captured(1) == "07" || m.captured(1) == "08") {
                lines << line;
                continue;
            }
            const Row &r = rows.at(row++);
            const quint32 value = r.value + quint32(r.step);
            if (r.step != 0)
                expected->insert(r.group + ":" + r.index, value);
            lines << QStringLiteral("F%1:%2.%3  %4").arg(r.group, r.index, r.name).arg(value);
        }
        return lines.join('\n') + '\n';
    };
    QMap<QString, quint32> expected;
    CliRun refused;
    for (int round = 0; round < 4; ++round) {
        expected.clear();
        writeText("changed.txt", fileOf(&expected));
        refused = runCli({"--can", Bus, "compare", "changed.txt"});
        const QRegularExpression choice(QStringLiteral("line \\d+: F(\\d\\d):(\\d\\d) value"));
        bool any = false;
        for (auto it = choice.globalMatch(refused.err); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            for (Row &r : rows) {
                if (r.group == m.captured(1) && r.index == m.captured(2)) {
                    r.step = r.step > 0 ? -1 : 0;
                    any = true;
                }
            }
        }
        if (!any)
            break;
    }
    QVERIFY2(expected.size() > 80, qPrintable(refused.err));
    const QString changed = readText("changed.txt");

    r = runCli({"--can", Bus, "restore", "changed.txt"});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY2(r.out.contains(QStringLiteral("%1 written, 0 not taken").arg(expected.size())), qPrintable(r.out));

    // What the drive stored, as it says so itself.
    QVERIFY(drive->waitForOutput(QStringLiteral("CAN write ") + expected.lastKey()));
    QMap<QString, quint32> stored;
    const QRegularExpression write(QStringLiteral("CAN write (\\d\\d:\\d\\d) = (\\d+)"));
    for (auto it = write.globalMatch(drive->output()); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        stored.insert(m.captured(1), m.captured(2).toUInt());
    }
    QCOMPARE(stored, expected);

    r = runCli({"--can", Bus, "backup", "after.txt"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(valueLines(readText("after.txt")), valueLines(changed));
}

// The virtual bus lives in the program that joined it first.  Either way a
// drive that leaves is a time-out, and once it is back it answers again
// without the link being opened anew.
void TstQCanBus::driveGoesAwayAndComesBack_data()
{
    QTest::addColumn<bool>("driveHostsBus");
    // A program hosts the bus from its first join to its end: the drive can
    // host it only before this test has joined it once.
    QTest::newRow("the drive hosts the bus") << true;
    QTest::newRow("the link hosts the bus") << false;
}

void TstQCanBus::driveGoesAwayAndComesBack()
{
    QFETCH(bool, driveHostsBus);
    AutoCan can;
    can.UseBus({"virtualcan", "can0", 0});
    std::unique_ptr<DriveSimProcess> drive;
    if (driveHostsBus) {
        drive.reset(canDrive());
        QVERIFY2(drive->start(QStringLiteral("on CAN bus")), qPrintable(drive->errors()));
    }
    QVERIFY2(can.Open(), qPrintable(can.LastFailure()));
    if (!driveHostsBus) {
        drive.reset(canDrive());
        QVERIFY2(drive->start(QStringLiteral("on CAN bus")), qPrintable(drive->errors()));
    }
    // The traffic monitor sees the bus as it sees the vendor's adapter.
    FrameLog &log = FrameLog::instance();
    log.clear();
    log.setCapturing(true);
    quint32 value = 0;
    QVERIFY2(readOne(can, 0, 3, &value), qPrintable(can.LastFailure()));
    QCOMPARE(value, 5000u);
    log.setCapturing(false);
    std::vector<CapturedFrame> frames;
    log.takeSince(0, &frames);
    QCOMPARE(int(frames.size()), 2);
    QCOMPARE(frames[0].direction, CapturedFrame::Sent);
    QCOMPARE(frames[0].canId, quint32(AutoCan::RequestId));
    QVERIFY(frames[0].canExtended);
    QCOMPARE(frames[1].direction, CapturedFrame::Received);
    QCOMPARE(frames[1].canId, 0x18FF1103u);
    QCOMPARE(frames[1].length, quint16(8));
    QCOMPARE(frames[1].bytes[4] | frames[1].bytes[5] << 8, 5000);
    QCOMPARE(log.counts()[FrameLog::Requests], 1u);
    QCOMPARE(log.counts()[FrameLog::Replies], 1u);
    log.release();

    QCOMPARE(drive->stop(), 0);
    drive.reset();
    QVERIFY(!readOne(can, 0, 3, &value));
    QVERIFY2(can.LastFailure().contains("no answer from the drive over CAN to group 0 index 3")
                 || can.LastFailure().contains("virtualcan can0"),
             qPrintable(can.LastFailure()));

    drive.reset(canDrive());
    QVERIFY2(drive->start(QStringLiteral("on CAN bus")), qPrintable(drive->errors()));
    // The first request after a lost bus may find it still reconnecting.
    bool back = false;
    for (int attempt = 0; attempt < 5 && !back; ++attempt)
        back = readOne(can, 0, 4, &value);
    QVERIFY2(back, qPrintable(can.LastFailure()));
    QCOMPARE(value, 5000u);
}

void TstQCanBus::busFaultsSaySoOnce_data()
{
    QTest::addColumn<QString>("plugin");
    QTest::addColumn<QString>("interface");
    QTest::addColumn<bool>("busOff"); // the adapter reports bus-off once open
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("cause");

    QTest::newRow("missing plugin") << "nosuchcan" << "can0" << false << false
                                    << R"(no CAN plugin "nosuchcan" installed (there are: )";
    QTest::newRow("no such interface") << "socketcan" << "ktnosuch0" << false << false
                                       << "socketcan ktnosuch0: ";
    // The virtual bus carries no error frames: the adapter's report is
    // handed to the link as the device would hand it.
    QTest::newRow("bus-off") << "virtualcan" << "can0" << true << true
                             << "virtualcan can0: bus-off: the adapter left the bus after too many errors";
}

// The user gets the cause in one message; the run log has it once, however
// often the link looks.
void TstQCanBus::busFaultsSaySoOnce()
{
    QFETCH(QString, plugin);
    QFETCH(QString, interface);
    QFETCH(bool, busOff);
    QFETCH(bool, opens);
    QFETCH(QString, cause);

    TestDir::clearLog();
    AutoCan can;
    can.UseBus({plugin, interface, 0});
    QCOMPARE(can.Open(), opens);
    if (busOff) {
        QCanBusFrame report(QCanBusFrame::ErrorFrame);
        report.setError(QCanBusFrame::BusOffError);
        can.BusDevice()->received(report);
        quint32 value = 0;
        for (int k = 0; k < 3; ++k)
            QVERIFY(!readOne(can, 0, 3, &value));
    }
    QVERIFY2(can.LastFailure().contains(cause), qPrintable(can.LastFailure()));
    can.Close();
    const QStringList mentions = TestDir::logTexts().filter(cause);
    QVERIFY2(mentions.size() == 1, qPrintable(TestDir::logTexts().join('\n')));
}

QTEST_GUILESS_MAIN(TstQCanBus)
#include "tst_qcanbus.moc"
