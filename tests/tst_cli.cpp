// The command-line program against the simulated drive, as a user runs it:
// a backup edited in three places and restored puts exactly those values
// into the drive (read back with libmodbus), compare then finds nothing; a
// station nobody answers, a bad code, a missing file each end with their
// exit code and a message naming the cause, with nothing written; a value is
// taken in every form "get" prints it; a backup writes into a FIFO and
// leaves it one; a restore stopped by a signal lists what it wrote; a
// recording goes to its file as it comes, keeps through an outage and ends
// whole on a signal; each call leaves one run-log line; the program links
// no widgets.  A list of stations goes through the drives of a line on one
// port, a line per drive and the worst exit code; a file of another station
// is restored only when --station names the drive; a recording takes
// channels of several stations.

#include "cliprocess.h"
#include "drivesimprocess.h"
#include "modbuspeer.h"
#include "testdir.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

class TstCli : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void backupEditRestoreCompare();
    void restoreWritesOnlyWhatMayBeWritten();
    void refusedFilesWriteNothing_data();
    void refusedFilesWriteNothing();
    void failuresSayWhy_data();
    void failuresSayWhy();
    void getAndSet();
    void setTakesWhatGetPrints_data();
    void setTakesWhatGetPrints();
    void readBackFailureSaysWritten();
    void reportsThroughFifos();
    void interruptedRestoreListsRows_data();
    void interruptedRestoreListsRows();
    void recordAndTrigger();
    void recordGoesToFileAsItComes();
    void recordKeepsThroughOutage();
    void stationListAgainstOneDrive();
    void restoreIntoAnotherStation();
    void recordChannelsOfStations();
    void lineOfThreeDrives();
    void oneLogLinePerCall();
    void linkTimingFromSettings_data();
    void linkTimingFromSettings();
    void linksNoWidgets();

private:
    using Run = CliRun;
    static Run cli(const QStringList &args) { return runCli(QStringList{"--port", "ttySIM0"} + args, 60000); }
    static QString readText(const QString &name);
    static void writeText(const QString &name, const QString &text);
    // The same, left running, for a test to stop or watch.
    static bool start(QProcess &p, const QStringList &args)
    {
        p.start(QStringLiteral(KT_CLI), QStringList{"--port", "ttySIM0"} + args);
        return p.waitForStarted();
    }

    // Every value of group 0 as the drive holds it, read with libmodbus.
    static QVector<qint32> group0() { return readDriveValues("ttySIM0", 0x8000, 24); }
    void restartDrive(const QStringList &extra);
    // drivesim serving stations 1, 2 and 3 on ttySIM0 (`--slave 1,2,3`);
    // false, with *why, when this build's drivesim serves one station only.
    bool startLine(const QStringList &extra, QString *why);
    // The CSV's rows, each checked whole: a time with three decimals and
    // four values.
    static QStringList csvRows(const QString &name);

    QScopedPointer<TestDir> m_dir;
    QScopedPointer<DriveSimProcess> m_drive;
    QVector<qint32> m_defaults;
};

void TstCli::restartDrive(const QStringList &extra)
{
    m_drive.reset();
    m_drive.reset(new DriveSimProcess(QStringList{"--link", "ttySIM0"} + extra, QStringLiteral("KT100.cfg")));
    QVERIFY2(m_drive->start(), qPrintable(m_drive->errors()));
}

bool TstCli::startLine(const QStringList &extra, QString *why)
{
    m_drive.reset();
    m_drive.reset(new DriveSimProcess(QStringList{"--link", "ttySIM0", "--slave", "1,2,3"} + extra,
                                      QStringLiteral("KT100.cfg")));
    if (m_drive->start())
        return true;
    *why = QStringLiteral("drivesim serves one station only in this build (--slave 1,2,3: %1)")
               .arg(m_drive->errors().trimmed());
    return false;
}

QStringList TstCli::csvRows(const QString &name)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.readAll());
    if (!text.endsWith("\r\n"))
        return {QStringLiteral("the file ends inside a line")};
    QStringList rows = text.split("\r\n", Qt::SkipEmptyParts);
    rows.removeFirst();
    static const QRegularExpression row("^[0-9]+\\.[0-9]{3}(,-?[0-9.e+-]+){4}$");
    for (const QString &r : rows) {
        if (!row.match(r).hasMatch())
            return {QStringLiteral("not a whole row: ") + r};
    }
    return rows;
}

void TstCli::init()
{
    m_dir.reset(new TestDir);
    for (const char *name : {"SysCfg.cfg", "KT100.cfg"})
        QVERIFY(QFile::copy(QStringLiteral(KT_DEMO_DIR "/") + name, name));
    m_drive.reset(new DriveSimProcess({"--link", "ttySIM0"}, QStringLiteral("KT100.cfg")));
    QVERIFY2(m_drive->start(), qPrintable(m_drive->errors()));
    // The drive answers a master before the program under test is run.
    QTRY_COMPARE_WITH_TIMEOUT(readDriveValues("ttySIM0", 0x8000, 1), QVector<qint32>{0}, 10000);
    m_defaults = group0();
    QCOMPARE(m_defaults.size(), 24);
}

void TstCli::cleanup()
{
    m_drive.reset();
    m_dir.reset();
}


void TstCli::backupEditRestoreCompare()
{
    for (const QString layout : {"data", "parameters"}) {
        Run r = cli({"backup", "--layout", layout, "backup.txt"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QRegularExpression("^1[0-9]{2} parameters written to backup.txt\n")), qPrintable(r.out));

        // Three values edited in the file, as an engineer would in an editor.
        QFile f("backup.txt");
        QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
        QString text = QString::fromUtf8(f.readAll());
        f.close();
        if (layout == "data") {
            text.replace("F00:05.Lower limit frequency  0\n", "F00:05.Lower limit frequency  1234\n");
            text.replace("F01:03.Rated current  1520\n", "F01:03.Rated current  1730\n");
            text.replace("F00:00.Control mode  0\n", "F00:00.Control mode  1\n");
        } else {
            text.replace(QRegularExpression("(F00:05.Lower limit frequency +0.00 +)0.00"), "\\112.34");
            text.replace(QRegularExpression("(F01:03.Rated current +15.20 +)15.20"), "\\117.30");
            text.replace(QRegularExpression("(F00:00.Control mode +0:V/F control +)0:V/F control"), "\\11:Sensorless vector");
        }
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate));
        f.write(text.toUtf8());
        f.close();

        r = cli({"compare", "backup.txt"});
        QVERIFY2(r.code == 3, qPrintable(r.out + r.err));
        QCOMPARE(r.out.count('\n'), 3);
        r = cli({"restore", "backup.txt"});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        QVERIFY2(r.out.contains("00:05 Lower limit frequency: 0.00 -> 12.34, read back 12.34\n"), qPrintable(r.out));
        QVERIFY(r.out.contains("3 written, 0 not taken"));
        QCOMPARE(readDriveValues("ttySIM0", 0x8000, 1), QVector<qint32>{1});
        QCOMPARE(readDriveValues("ttySIM0", 0x8005, 1), QVector<qint32>{1234});
        QCOMPARE(readDriveValues("ttySIM0", 0x8103, 1), QVector<qint32>{1730});
        r = cli({"compare", "backup.txt"});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        QCOMPARE(r.out, QString());
        // Back to the drive's defaults for the other layout.
        QCOMPARE(cli({"set", "00:05=0.00", "01:03=15.20", "00:00=0:V/F control"}).code, 0);
    }
}

QString TstCli::readText(const QString &name)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(f.readAll());
}

void TstCli::writeText(const QString &name, const QString &text)
{
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// The live monitoring group and the factory group are kept in a backup but
// never written back: an unchanged drive restores and compares cleanly, and
// another drive's factory rows stay as they are unless named.
void TstCli::restoreWritesOnlyWhatMayBeWritten()
{
    m_drive.reset();
    m_drive.reset(new DriveSimProcess({"--link", "ttySIM0", "--monitor", "7"}, QStringLiteral("KT100.cfg")));
    QVERIFY2(m_drive->start(), qPrintable(m_drive->errors()));
    Run r = cli({"backup", "drive.txt"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString backup = readText("drive.txt");
    QVERIFY2(backup.section('\n', 0, 0).endsWith("; series KT100; station 5; link Modbus-RTU ttySIM0 19200 8N1; "
                                                  "groups not shown 08; read-only 07"),
             qPrintable(backup.section('\n', 0, 0)));
    QVERIFY(backup.endsWith("\nF08:06.Software version  103\nParameters in this file: 130\n"));

    // Every row of the file is counted once: 106 settings, 17 monitored, 7 factory.
    r = cli({"restore", "drive.txt"});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QCOMPARE(r.out, QStringLiteral("0 written, 0 not taken, 106 already equal, 17 read-only, 7 in groups not shown: "
                                   "130 parameters in the file\n"));
    r = cli({"compare", "drive.txt"});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.contains("0 differ, 0 not read, 106 equal, 17 read-only, 7 in groups not shown"), qPrintable(r.err));

    // Another drive's calibration in the factory group.
    QString other = backup;
    other.replace("F08:03.Current calibration  1000\n", "F08:03.Current calibration  990\n");
    other.replace("F00:05.Lower limit frequency  0\n", "F00:05.Lower limit frequency  1234\n");
    writeText("other.txt", other);
    r = cli({"restore", "other.txt"});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY2(r.out.startsWith("00:05 Lower limit frequency: 0.00 -> 12.34, read back 12.34\n1 written"), qPrintable(r.out));
    QCOMPARE(readDriveValues("ttySIM0", 0x8803, 1), QVector<qint32>{1000});
    QCOMPARE(readDriveValues("ttySIM0", 0x8005, 1), QVector<qint32>{1234});
    QCOMPARE(cli({"compare", "other.txt"}).code, 0);
    // Named, the factory group is written and read back.
    r = cli({"restore", "--include-hidden", "08", "other.txt"});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY2(r.out.startsWith("08:03 Current calibration: 100.0 -> 99.0, read back 99.0\n1 written, 0 not taken, "
                              "112 already equal, 17 read-only, 0 in groups not shown"),
             qPrintable(r.out));
    QCOMPARE(readDriveValues("ttySIM0", 0x8803, 1), QVector<qint32>{990});
    r = cli({"restore", "--include-hidden", "07", "other.txt"});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("--include-hidden: 07 is not a group of KT100 that the window does not show"), qPrintable(r.err));

    // An older file (no first-line fields, no count) is restored with a note.
    QString older = backup;
    older.replace(QRegularExpression("^([^;\n]*);[^\n]*"), "\\1");
    older.remove("Parameters in this file: 130\n");
    writeText("older.txt", older);
    r = cli({"restore", "older.txt"});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY2(r.out.startsWith("00:05 Lower limit frequency: 12.34 -> 0.00, read back 0.00\n"), qPrintable(r.out));
    QVERIFY2(r.err.contains("older.txt: an older file: its series and completeness cannot be checked"), qPrintable(r.err));
    QCOMPARE(readDriveValues("ttySIM0", 0x8005, 1), QVector<qint32>{0});
}

// A file of another series, one cut short and one listing a parameter twice
// are refused before anything is written.
void TstCli::refusedFilesWriteNothing_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("why");
    QTest::newRow("another series") << "series KT100" << "series KT200"
                                    << "the file holds parameters of series KT200, not of KT100";
    QTest::newRow("cut after a line") << "Parameters in this file: 130\n" << ""
                                      << "the file is cut short: line 132 is its last";
    QTest::newRow("cut in a number") << "(F00:05.Lower limit frequency  12)34\n[\\s\\S]*" << "\\1"
                                     << "the file is cut short: line 8 is its last";
    QTest::newRow("a parameter twice") << "(F00:05[^\n]*\n)([\\s\\S]*)Parameters in this file: 130"
                                       << "\\1\\2F00:05.Lower limit frequency  1234\nParameters in this file: 131"
                                       << "line 133: F00:05 is listed twice (first on line 8)";
}

void TstCli::refusedFilesWriteNothing()
{
    QFETCH(QString, pattern);
    QFETCH(QString, replacement);
    QFETCH(QString, why);
    Run r = cli({"backup", "drive.txt"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QString text = readText("drive.txt");
    text.replace("F00:05.Lower limit frequency  0\n", "F00:05.Lower limit frequency  1234\n");
    const QString before = text;
    text.replace(QRegularExpression(pattern), replacement);
    QVERIFY(text != before);
    writeText("changed.txt", text);
    for (const char *command : {"restore", "compare"}) {
        r = cli({command, "changed.txt"});
        QVERIFY2(r.code == 1, qPrintable(r.out + r.err));
        QVERIFY2(r.err.startsWith("ktsmart-cli: changed.txt refused, nothing written:\n"), qPrintable(r.err));
        QVERIFY2(r.err.contains(why), qPrintable(r.err));
        QCOMPARE(r.out, QString());
    }
    QCOMPARE(readDriveValues("ttySIM0", 0x8005, 1), QVector<qint32>{0});
}

void TstCli::failuresSayWhy_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("nobody at station 9") << QStringList{"--station", "9", "--timeout", "100", "get", "00:00"} << 2
                                         << "ktsmart-cli: 00:00: no answer from station 9 after 3 tries\n";
    QTest::newRow("recording from nobody")
        << QStringList{"--station", "9", "--timeout", "100", "record", "--channels", "07:00", "--period", "50",
                       "--rows", "5", "--csv", "rows.csv"}
        << 2 << "no samples for 5 s: no answer from station 9";
    QTest::newRow("no such port") << QStringList{"--port", "ttyNOPE0", "get", "00:00"} << 2 << "ttyNOPE0";
    QTest::newRow("no such parameter") << QStringList{"get", "00:99"} << 1
                                       << "ktsmart-cli: 00:99: the series has no such parameter\n";
    QTest::newRow("not a code") << QStringList{"get", "5"} << 1 << "is not a parameter code";
    QTest::newRow("value the form cannot show") << QStringList{"set", "00:00=7"} << 1 << "is not a value";
    QTest::newRow("missing file") << QStringList{"restore", "nothing.txt"} << 1 << "nothing.txt: no such file";
    QTest::newRow("unknown command") << QStringList{"fly"} << 1 << "unknown command fly";
    QTest::newRow("bad format") << QStringList{"--format", "7X3", "get", "00:00"} << 1 << "--format";
    // A code is taken whole: nothing after it, no other parameter.
    QTest::newRow("digit after the code") << QStringList{"set", "00:051=1"} << 1
                                          << "ktsmart-cli: 00:051 is not a parameter code (01:03, 1:3, F01:03 or P1:3)\n";
    QTest::newRow("letters after the code") << QStringList{"get", "07:00abc"} << 1 << "07:00abc is not a parameter code";
    QTest::newRow("three parts") << QStringList{"get", "07:00:00"} << 1 << "07:00:00 is not a parameter code";
    QTest::newRow("blank after the code") << QStringList{"set", "00:05 =1"} << 1 << "00:05  is not a parameter code";
    QTest::newRow("more decimals than shown")
        << QStringList{"set", "00:05=40.123"} << 1
        << "00:05: \"40.123\" is not a value 00:05 Lower limit frequency can show: it shows at most 2 decimal(s)";
    QTest::newRow("choice by an unknown name")
        << QStringList{"set", "00:00=turbo"} << 1
        << "choose one of 0:V/F control; 1:Sensorless vector; 2:Closed-loop vector (by number or name)";
    QTest::newRow("one item bad, none written") << QStringList{"set", "00:05=1", "00:06=x"} << 1 << "00:06: \"x\"";
    // Options are named with what they take.
    QTest::newRow("unsupported rate")
        << QStringList{"--baud", "12345", "get", "00:00"} << 1
        << "ktsmart-cli: --baud 12345: not a rate a port can be set to; the rates are 110, 300, 600, 1200, 2400, 4800, "
           "9600, 19200, 38400, 57600, 115200\n";
    QTest::newRow("station out of range") << QStringList{"--station", "300", "get", "00:00"} << 1
                                          << "--station 300: give a whole number from 1 to 247";
    // A list of stations names the part that is wrong.
    QTest::newRow("station list, not a station") << QStringList{"--station", "1-3,x", "get", "00:00"} << 1
                                                 << "--station 1-3,x: \"x\" is neither a station nor a range A-B\n";
    QTest::newRow("station list, backwards") << QStringList{"--station", "7,3-1", "get", "00:00"} << 1
                                             << "--station 7,3-1: 3-1 runs backwards; write 1-3\n";
    QTest::newRow("station list, out of range") << QStringList{"--station", "5,240-250", "get", "00:00"} << 1
                                                << "--station 5,240-250: 240-250 lies outside the stations 1 to 247";
    QTest::newRow("station list, twice") << QStringList{"--station", "1-3,2", "set", "00:05=1"} << 1
                                         << "--station 1-3,2: station 2 is named twice";
    QTest::newRow("station list, empty item") << QStringList{"--station", "1,,2", "set", "00:05=1"} << 1
                                              << "--station 1,,2: an empty item between commas";
    QTest::newRow("station list for record")
        << QStringList{"--station", "1-3", "record", "--channels", "07:00", "--period", "50", "--rows", "2", "--csv", "r.csv"}
        << 1 << "--station 1-3: record works with one station";
    QTest::newRow("several backups into one file")
        << QStringList{"--station", "5,6", "backup", "b.txt"} << 1
        << "backup b.txt: several stations need one file each; put {station} in the name";
    QTest::newRow("channel of station 0")
        << QStringList{"record", "--channels", "07:00@0", "--period", "50", "--rows", "2", "--csv", "r.csv"} << 1
        << "--channels: 07:00@0: the station after @ is one of 1 to 247";
    QTest::newRow("time-out not a number") << QStringList{"--timeout", "fast", "get", "00:00"} << 1 << "--timeout fast:";
    QTest::newRow("seconds nan") << QStringList{"record", "--channels", "07:00", "--period", "50", "--seconds", "nan",
                                                "--csv", "r.csv"}
                                 << 1 << "--seconds nan: give a time above 0";
    QTest::newRow("seconds and rows") << QStringList{"record", "--channels", "07:00", "--period", "50", "--seconds", "1",
                                                     "--rows", "5", "--csv", "r.csv"}
                                      << 1 << "--seconds and --rows: give one of them";
    QTest::newRow("pre without trigger") << QStringList{"record", "--channels", "07:00", "--period", "50", "--seconds",
                                                        "1", "--pre", "20", "--csv", "r.csv"}
                                         << 1 << "--pre goes with --trigger";
    QTest::newRow("period out of range") << QStringList{"record", "--channels", "07:00", "--period", "5", "--seconds",
                                                        "1", "--csv", "r.csv"}
                                         << 1 << "--period 5: give whole milliseconds from 10 to 60000";
    QTest::newRow("unknown record option") << QStringList{"record", "--channels", "07:00", "--period", "50", "--secs",
                                                          "1", "--csv", "r.csv"}
                                           << 1 << "record: --secs is not one of its options";
    QTest::newRow("recording into a directory") << QStringList{"record", "--channels", "07:00", "--period", "50",
                                                               "--seconds", "1", "--csv", "."}
                                                << 1 << "--csv . is a directory";
    QTest::newRow("backup into a directory") << QStringList{"backup", "."} << 1 << "ktsmart-cli: . is a directory\n";
}

void TstCli::failuresSayWhy()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    const Run r = cli(args);
    QVERIFY2(r.code == code, qPrintable(r.err));
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // Nothing was written.
    QCOMPARE(group0(), m_defaults);
}

void TstCli::getAndSet()
{
    Run r = cli({"get", "01:03", "00:00"});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QCOMPARE(r.out, QStringLiteral("01:03 Rated current = 15.20 (raw 1520)\n00:00 Control mode = 0:V/F control (raw 0)\n"));
    r = cli({"set", "00:05=40.00"});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QCOMPARE(r.out, QStringLiteral("00:05 Lower limit frequency = 40.00 (raw 4000), read back 40.00\n"));
    QCOMPARE(readDriveValues("ttySIM0", 0x8005, 1), QVector<qint32>{4000});
    // The live output frequency cannot be written: refused, exit 3.
    m_drive.reset();
    m_drive.reset(new DriveSimProcess({"--link", "ttySIM0", "--monitor", "7"}, QStringLiteral("KT100.cfg")));
    QVERIFY2(m_drive->start(), qPrintable(m_drive->errors()));
    r = cli({"set", "07:00=1.00"});
    QVERIFY2(r.code == 3, qPrintable(r.out + r.err));
    QVERIFY2(r.out.contains("refused"), qPrintable(r.out + r.err));
}

void TstCli::setTakesWhatGetPrints_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("typed"); // another form of the same value
    QTest::newRow("scaled, as an integer") << "00:05" << 0 << 5 << 4000 << "40";
    QTest::newRow("scaled, fewer decimals, F code") << "F00:05" << 0 << 5 << 1250 << "12.5";
    QTest::newRow("scaled, negative, short code") << "0:6" << 0 << 6 << -30 << "-0.3";
    QTest::newRow("choice by number") << "00:00" << 0 << 0 << 2 << "2";
    QTest::newRow("choice by name, P code") << "P0:0" << 0 << 0 << 1 << "sensorless vector";
    QTest::newRow("per digit, number and name") << "00:14" << 0 << 14 << 0x12 << "2, S-curve ramp";
    QTest::newRow("bit field, the window's lines") << "02:08" << 2 << 8 << 33
                                                   << "DI1 active low\nDI2 active high\nDI3 active high\nDI4 active high\n"
                                                      "DI5 active high\nDI6 active low\n";
    QTest::newRow("bit field with silent bits") << "04:11" << 4 << 11 << 5
                                                << "Undervoltage masked\nMotor overload masked\n";
}

// What "get" prints is taken back by "set", and so is each other form;
// the drive is read back with libmodbus.
void TstCli::setTakesWhatGetPrints()
{
    QFETCH(QString, code);
    QFETCH(int, group);
    QFETCH(int, index);
    QFETCH(int, raw);
    QFETCH(QString, typed);
    const int address = parameterAddress(group, index);
    const qint32 before = readDriveValues("ttySIM0", address, 1).value(0);
    QVERIFY(before != raw);
    QVERIFY(writeDriveValue("ttySIM0", address, raw));
    Run r = cli({"get", code});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QRegularExpressionMatch printed = QRegularExpression("^[0-9]{2}:[0-9]{2} .* = (.*) \\(raw (-?[0-9]+)\\)\n$").match(r.out);
    QVERIFY2(printed.hasMatch(), qPrintable(r.out));
    QCOMPARE(printed.captured(2).toInt(), raw);
    for (const QString &text : {printed.captured(1), typed}) {
        QVERIFY(writeDriveValue("ttySIM0", address, before));
        r = cli({"set", code + "=" + text});
        QVERIFY2(r.code == 0, qPrintable(text + ": " + r.out + r.err));
        QCOMPARE(readDriveValues("ttySIM0", address, 1), QVector<qint32>{raw});
    }
}

// The write was taken, its read back was not answered: the row is named
// as written and not verified.
void TstCli::readBackFailureSaysWritten()
{
    restartDrive({"--fault", "drop:2"});
    const Run r = cli({"--retries", "0", "--timeout", "200", "set", "00:05=12.34"});
    QCOMPARE(r.code, 2);
    QCOMPARE(r.err, QStringLiteral("ktsmart-cli: 00:05 Lower limit frequency: written as 12.34, not verified: the read "
                                   "back failed: no answer from station 5 after 1 tries\n"));
    QCOMPARE(readDriveValues("ttySIM0", parameterAddress(0, 5), 1), QVector<qint32>{1234});
}

// A FIFO at a report's path is written into and stays a FIFO; a report is
// read from a FIFO once; a FIFO nobody writes is given up on with a
// message; a regular file is replaced whole, never written over.
void TstCli::reportsThroughFifos()
{
    const auto isFifo = [](const char *name) {
        struct stat st {};
        return ::stat(name, &st) == 0 && S_ISFIFO(st.st_mode);
    };
    QCOMPARE(::mkfifo("pipe", 0600), 0);
    QProcess reader;
    reader.start("cat", {"pipe"});
    QVERIFY(reader.waitForStarted());
    Run r = cli({"backup", "pipe"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(reader.waitForFinished(10000));
    const QByteArray sent = reader.readAllStandardOutput();
    QVERIFY2(sent.contains("MDI Data as below") && sent.contains("F00:05.Lower limit frequency  0\n"), sent.constData());
    QVERIFY(isFifo("pipe"));

    // The same report back through the FIFO: restore reads it once.
    QFile saved("saved.txt");
    QVERIFY(saved.open(QIODevice::WriteOnly));
    saved.write(QByteArray(sent).replace("F00:05.Lower limit frequency  0\n", "F00:05.Lower limit frequency  777\n"));
    saved.close();
    QProcess writer;
    writer.start("sh", {"-c", "cat saved.txt > pipe"});
    QVERIFY(writer.waitForStarted());
    r = cli({"restore", "pipe"});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY2(r.out.contains("00:05 Lower limit frequency: 0.00 -> 7.77, read back 7.77\n"), qPrintable(r.out + r.err));
    QVERIFY(writer.waitForFinished(10000));
    QCOMPARE(readDriveValues("ttySIM0", parameterAddress(0, 5), 1), QVector<qint32>{777});
    QVERIFY(isFifo("pipe"));

    // Nobody writes: given up after a bounded wait, nothing written.
    r = cli({"compare", "pipe"});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, QStringLiteral("ktsmart-cli: pipe: nobody wrote into it within 10 s\n"));
    QVERIFY2(r.ms < 15000, qPrintable(QString::number(r.ms)));

    // A regular file is replaced, not written over: a second name for the
    // old file keeps the old text.
    QCOMPARE(::link("saved.txt", "old.txt"), 0);
    QVERIFY(writeDriveValue("ttySIM0", parameterAddress(0, 5), 555));
    r = cli({"backup", "saved.txt"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QFile old("old.txt");
    QVERIFY(old.open(QIODevice::ReadOnly));
    QVERIFY(old.readAll().contains("F00:05.Lower limit frequency  777\n"));
    QFile fresh("saved.txt");
    QVERIFY(fresh.open(QIODevice::ReadOnly));
    QVERIFY(fresh.readAll().contains("F00:05.Lower limit frequency  555\n"));
    QVERIFY(QFileInfo("saved.txt").isFile() && !QFileInfo("saved.txt").isSymLink());
}

void TstCli::interruptedRestoreListsRows_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

// A restore stopped by a signal finishes the row in hand, then lists what
// it wrote and what it did not; the drive, read back with libmodbus, holds
// exactly the rows it says it wrote.
void TstCli::interruptedRestoreListsRows()
{
    QFETCH(int, signal);
    const QVector<int> changed{3, 4, 5, 6, 9, 10, 11, 12, 13, 16, 18, 19, 20};
    for (int index : changed)
        QVERIFY(writeDriveValue("ttySIM0", parameterAddress(0, index), m_defaults.at(index) + 1));
    QCOMPARE(cli({"backup", "changed.txt"}).code, 0);
    // Back at its defaults, and slow enough to be stopped half-way.
    restartDrive({"--fault", "delay:40"});

    QProcess restore;
    QVERIFY(start(restore, {"restore", "changed.txt"}));
    QString out;
    QTRY_VERIFY_WITH_TIMEOUT((out += QString::fromUtf8(restore.readAllStandardOutput())).count("read back") >= 3, 30000);
    ::kill(pid_t(restore.processId()), signal);
    QVERIFY(restore.waitForFinished(10000));
    out += QString::fromUtf8(restore.readAllStandardOutput());
    const QString err = QString::fromUtf8(restore.readAllStandardError());
    QCOMPARE(restore.exitStatus(), QProcess::NormalExit);
    QCOMPARE(restore.exitCode(), 128 + signal);

    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^ktsmart-cli: restore stopped by %1: ([0-9]+) written \\(([0-9:, ]+)\\); "
                                          "([0-9]+) not written \\(([0-9:, ]+)\\)\n$")
                               .arg(signal == SIGINT ? "SIGINT" : "SIGTERM"))
            .match(err);
    QVERIFY2(m.hasMatch(), qPrintable(err));
    const QStringList written = m.captured(2).split(", ");
    const QStringList notWritten = m.captured(4).split(", ");
    QCOMPARE(m.captured(1).toInt(), written.size());
    QCOMPARE(m.captured(3).toInt(), notWritten.size());
    QCOMPARE(written.size() + notWritten.size(), changed.size());
    // Each written row was listed with its read back.
    QCOMPARE(out.count("read back"), written.size());
    const QVector<qint32> held = group0();
    QCOMPARE(held.size(), 24);
    for (int index : changed) {
        const QString code = QStringLiteral("00:%1").arg(index, 2, 10, QLatin1Char('0'));
        const bool wasWritten = written.contains(code);
        QVERIFY2(wasWritten != notWritten.contains(code), qPrintable(code));
        QCOMPARE(held.at(index), m_defaults.at(index) + (wasWritten ? 1 : 0));
    }
}

// The scope's sampling from the command line: a fixed count of rows, and a
// capture around the ramp's crossing of 10 Hz with the asked share before it.
void TstCli::recordAndTrigger()
{
    m_drive.reset();
    m_drive.reset(new DriveSimProcess({"--link", "ttySIM0", "--monitor", "7"}, QStringLiteral("KT100.cfg")));
    QVERIFY2(m_drive->start(), qPrintable(m_drive->errors()));
    Run r = cli({"record", "--channels", "07:00,00:01", "--period", "50", "--rows", "20", "--csv", "rows.csv"});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QFile f("rows.csv");
    QVERIFY(f.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    f.close();
    QCOMPARE(lines.size(), 21);
    QVERIFY2(lines.first().startsWith("Time (s),\"CH1 P7:0 - Output frequency (Hz), scale 1, offset 0\","), qPrintable(lines.first()));
    // 00:01 holds 0 on the drive: every row says so.
    for (int i = 1; i < lines.size(); ++i)
        QCOMPARE(lines[i].split(',').value(2), QStringLiteral("0"));

    r = cli({"record", "--channels", "07:00", "--period", "50", "--seconds", "1", "--trigger", "07:00>30", "--pre",
             "30", "--csv", "capture.csv"});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY2(r.out.contains("; trigger at 0.300 s of 1.000 s"), qPrintable(r.out));
    QFile capture("capture.csv");
    QVERIFY(capture.open(QIODevice::ReadOnly));
    lines = QString::fromUtf8(capture.readAll()).split("\r\n", Qt::SkipEmptyParts);
    lines.removeFirst();
    double crossing = -1;
    double before = -1;
    for (const QString &line : lines) {
        const double t = line.section(',', 0, 0).toDouble();
        const double hz = line.section(',', 1, 1).toDouble();
        QVERIFY(t >= 0 && t <= 1.0 + 0.06);
        if (crossing < 0 && before >= 0 && hz >= 30)
            crossing = t;
        before = hz < 30 ? hz : before;
    }
    // The first row at or above 30 Hz lies within a period after 0.3 s.
    QVERIFY2(crossing >= 0.3 && crossing <= 0.3 + 0.06, qPrintable(QString::number(crossing)));

    r = cli({"record", "--channels", "07:00", "--period", "50", "--seconds", "1", "--trigger", "01:00>30", "--csv",
             "x.csv"});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("--trigger: 01:00 is not one of --channels"), qPrintable(r.err));
}

// Without a trigger the rows are in the file while the recording runs; a
// SIGTERM after 4 s leaves a whole CSV of those 4 s, its times on the
// period in milliseconds.  A period of seconds works too.
void TstCli::recordGoesToFileAsItComes()
{
    restartDrive({"--monitor", "7"});
    QProcess record;
    QVERIFY(start(record, {"record", "--channels", "07:00,07:02", "--period", "50", "--seconds", "60", "--csv", "run.csv"}));
    QTest::qWait(2000);
    const QStringList early = csvRows("run.csv");
    QVERIFY2(early.size() >= 15, qPrintable(early.join('\n')));
    QTest::qWait(2000);
    record.terminate();
    QVERIFY(record.waitForFinished(10000));
    const QString err = QString::fromUtf8(record.readAllStandardError());
    QCOMPARE(record.exitCode(), 143);
    QVERIFY2(QRegularExpression("^ktsmart-cli: [0-9]+ rows written to run.csv; stopped by SIGTERM after [34]\\.[0-9] s\n$")
                 .match(err)
                 .hasMatch(),
             qPrintable(err));
    const QStringList rows = csvRows("run.csv");
    QVERIFY2(rows.size() >= 70 && rows.size() <= 85, qPrintable(rows.join('\n')));
    QVERIFY(rows.first().startsWith("0.000,"));
    double before = 0;
    for (const QString &row : rows.mid(1)) {
        const double t = row.section(',', 0, 0).toDouble();
        // Rows in order, none lost for long (on a loaded machine an answer
        // may come late and the next at once, both stamped on arrival).
        QVERIFY2(t >= before && t < before + 0.5, qPrintable(QStringLiteral("%1 after %2").arg(row).arg(before)));
        before = t;
    }
    QVERIFY2(before >= 3.5, qPrintable(rows.last()));

    const Run slow = cli({"record", "--channels", "07:00", "--period", "6000", "--rows", "2", "--csv", "slow.csv"});
    QVERIFY2(slow.code == 0, qPrintable(slow.err));
    const QStringList two = csvRows("slow.csv");
    QCOMPARE(two.size(), 2);
    QVERIFY(two.first().startsWith("0.000,"));
    QVERIFY2(qAbs(two.last().section(',', 0, 0).toDouble() - 6.0) < 0.1, qPrintable(two.last()));
}

// An outage is a gap in the file and the recording goes on; asked to, it
// gives up after that many seconds, with a whole file of what it took.
void TstCli::recordKeepsThroughOutage()
{
    restartDrive({"--monitor", "7"});
    QProcess record;
    QVERIFY(start(record, {"record", "--channels", "07:00", "--period", "50", "--seconds", "7", "--csv", "gap.csv"}));
    QTest::qWait(2000);
    QCOMPARE(m_drive->stop(), 0);
    QTest::qWait(2500);
    restartDrive({"--monitor", "7"});
    QVERIFY(record.waitForFinished(20000));
    const QString err = QString::fromUtf8(record.readAllStandardError());
    QVERIFY2(record.exitCode() == 0, qPrintable(err));
    QVERIFY2(err.contains("; recording goes on\n") && err.contains("samples again after a gap of"), qPrintable(err));
    QVERIFY(QString::fromUtf8(record.readAllStandardOutput()).contains("; 1 gap(s) without samples"));
    QStringList rows = csvRows("gap.csv");
    QVERIFY2(rows.size() > 60, qPrintable(rows.join('\n')));
    double widest = 0;
    for (int k = 1; k < rows.size(); ++k)
        widest = qMax(widest, rows.at(k).section(',', 0, 0).toDouble() - rows.at(k - 1).section(',', 0, 0).toDouble());
    QVERIFY2(widest >= 2.0, qPrintable(QString::number(widest)));
    QVERIFY2(rows.last().section(',', 0, 0).toDouble() >= 6.5, qPrintable(rows.last()));

    QProcess giving;
    QVERIFY(start(giving, {"record", "--channels", "07:00", "--period", "50", "--seconds", "30", "--give-up", "1",
                           "--csv", "given.csv"}));
    QTest::qWait(1500);
    QCOMPARE(m_drive->stop(), 0);
    QVERIFY(giving.waitForFinished(15000));
    QCOMPARE(giving.exitCode(), 2);
    QVERIFY(QString::fromUtf8(giving.readAllStandardError()).contains("; given up after 1."));
    rows = csvRows("given.csv");
    QVERIFY2(rows.size() >= 15, qPrintable(rows.join('\n')));
}

// A list of stations against one drive (station 5): the others do not
// answer; every command goes through them all on one port, a line per
// drive with its station, and exits with the worst code.  A list of one is
// the single station as before.
void TstCli::stationListAgainstOneDrive()
{
    const QStringList quick{"--timeout", "100", "--retries", "0"};
    Run r = cli({"--station", "5", "backup", "b_{station}.txt"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QRegularExpression("^1[0-9]{2} parameters written to b_5.txt\n$")), qPrintable(r.out));

    r = cli(QStringList{"--station", "4-6"} + quick + QStringList{"backup", "b_{station}.txt"});
    QCOMPARE(r.code, 2);
    QVERIFY2(r.out.contains(QRegularExpression("^station 5: 1[0-9]{2} parameters written to b_5.txt\n$")), qPrintable(r.out));
    QCOMPARE(r.err, QStringLiteral("ktsmart-cli: station 4: no answer from station 4 after 1 tries\n"
                                   "ktsmart-cli: station 6: no answer from station 6 after 1 tries\n"));
    QVERIFY(!QFileInfo::exists("b_4.txt") && !QFileInfo::exists("b_6.txt"));
    QVERIFY(readText("b_5.txt").section('\n', 0, 0).contains("; station 5; "));

    // The same set into 6 and 5: 5 takes it and reads it back, 6 does not answer.
    QString text = readText("b_5.txt");
    text.replace("F00:05.Lower limit frequency  0\n", "F00:05.Lower limit frequency  1234\n");
    writeText("set.txt", text);
    r = cli(QStringList{"--station", "6,5"} + quick + QStringList{"restore", "set.txt"});
    QCOMPARE(r.code, 2);
    QVERIFY2(r.out.startsWith("station 5: 00:05 Lower limit frequency: 0.00 -> 12.34, read back 12.34\n"
                              "station 5: 1 written, 0 not taken, 105 already equal"),
             qPrintable(r.out));
    QVERIFY2(r.err.contains("ktsmart-cli: station 6: set.txt comes from station 5; written into station 6 as --station "
                            "asks\nktsmart-cli: station 6: no answer from station 6 after 1 tries\n"),
             qPrintable(r.err));
    QCOMPARE(readDriveValues("ttySIM0", parameterAddress(0, 5), 1), QVector<qint32>{1234});

    r = cli(QStringList{"--station", "5,7"} + quick + QStringList{"compare", "b_5.txt"});
    QCOMPARE(r.code, 2);
    QCOMPARE(r.out, QStringLiteral("station 5: 00:05 Lower limit frequency 12.34 0.00\n"));
    QVERIFY2(r.err.contains("ktsmart-cli: station 7: no answer from station 7 after 1 tries\n"), qPrintable(r.err));
    // A file name with {station} is each drive's own file; one missing is
    // refused before the port is opened.
    r = cli({"compare", "b_{station}.txt"});
    QCOMPARE(r.code, 3);
    QCOMPARE(r.out, QStringLiteral("00:05 Lower limit frequency 12.34 0.00\n"));
    r = cli(QStringList{"--station", "5,7"} + quick + QStringList{"compare", "b_{station}.txt"});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, QStringLiteral("ktsmart-cli: b_7.txt: no such file\n"));

    r = cli(QStringList{"--station", "4,5"} + quick + QStringList{"set", "00:05=2.50"});
    QCOMPARE(r.code, 2);
    QCOMPARE(r.out, QStringLiteral("station 5: 00:05 Lower limit frequency = 2.50 (raw 250), read back 2.50\n"));
    QCOMPARE(r.err, QStringLiteral("ktsmart-cli: station 4: 00:05: no answer from station 4 after 1 tries\n"));
    QCOMPARE(readDriveValues("ttySIM0", parameterAddress(0, 5), 1), QVector<qint32>{250});

    TestDir::clearLog();
    r = cli(QStringList{"--station", "5,9"} + quick + QStringList{"get", "00:05", "01:03"});
    QCOMPARE(r.code, 2);
    QCOMPARE(r.out, QStringLiteral("station 5: 00:05 Lower limit frequency = 2.50 (raw 250)\n"
                                   "station 5: 01:03 Rated current = 15.20 (raw 1520)\n"));
    // The run log's line names each station's outcome.
    QCOMPARE(TestDir::logTexts().value(0),
             QStringLiteral("ktsmart-cli --port ttySIM0 --station 5,9 --timeout 100 --retries 0 get 00:05 01:03: "
                            "station 5: 00:05 Lower limit frequency = 2.50 (raw 250); 01:03 Rated current = 15.20 "
                            "(raw 1520); station 9: 00:05: no answer from station 9 after 1 tries (exit 2)"));
}

// A file that names another station is restored there only when the call
// names the station: without --station nothing is written and the message
// names both stations and the option; with it a note says so first.
void TstCli::restoreIntoAnotherStation()
{
    QCOMPARE(cli({"backup", "drive.txt"}).code, 0);
    QString text = readText("drive.txt");
    QVERIFY(text.section('\n', 0, 0).contains("; station 5; "));
    text.replace("; station 5; ", "; station 3; ");
    text.replace("F00:05.Lower limit frequency  0\n", "F00:05.Lower limit frequency  777\n");
    writeText("drive3.txt", text);

    Run r = cli({"restore", "drive3.txt"});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, QStringLiteral("ktsmart-cli: drive3.txt comes from station 3, the drive is station 5; nothing "
                                   "written: give --station 5 to write it into station 5 all the same\n"));
    QCOMPARE(r.out, QString());
    QCOMPARE(group0(), m_defaults);
    // Comparing writes nothing and needs no --station.
    r = cli({"compare", "drive3.txt"});
    QCOMPARE(r.code, 3);
    QCOMPARE(r.out, QStringLiteral("00:05 Lower limit frequency 0.00 7.77\n"));

    r = cli({"--station", "5", "restore", "drive3.txt"});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY2(r.err.startsWith("ktsmart-cli: drive3.txt comes from station 3; written into station 5 as --station asks\n"),
             qPrintable(r.err));
    QVERIFY2(r.out.startsWith("00:05 Lower limit frequency: 0.00 -> 7.77, read back 7.77\n"), qPrintable(r.out));
    QCOMPARE(readDriveValues("ttySIM0", parameterAddress(0, 5), 1), QVector<qint32>{777});
}

// A channel names the station it is sampled from: the request goes there
// whatever the link's own station, the header says so, and channels of the
// link's station and a named one go in one file; a named station that does
// not answer gives no rows.
void TstCli::recordChannelsOfStations()
{
    restartDrive({"--monitor", "7"});
    Run r = cli({"--station", "9", "record", "--channels", "07:00@5,07:02@5", "--period", "50", "--rows", "20",
                 "--csv", "five.csv"});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QStringList lines = readText("five.csv").split('\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.first().startsWith("Time (s),\"CH1 P7:0@5 - Output frequency (Hz), scale 1, offset 0\",\"CH2 "
                                      "P7:2@5 - Output current (A), scale 1, offset 0\",CH3 off,CH4 off"),
             qPrintable(lines.first()));
    QStringList rows = csvRows("five.csv");
    QCOMPARE(rows.size(), 20);
    // The motor ramps up: the frequency rises from row to row.
    QVERIFY2(rows.last().section(',', 1, 1).toDouble() > rows.first().section(',', 1, 1).toDouble(), qPrintable(rows.join('\n')));

    r = cli({"record", "--channels", "07:00,07:00@5", "--period", "50", "--rows", "20", "--csv", "both.csv"});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    rows = csvRows("both.csv");
    QCOMPARE(rows.size(), 20);
    for (const QString &row : rows) {
        // One drive, asked twice a row within a few milliseconds.
        const double a = row.section(',', 1, 1).toDouble();
        const double b = row.section(',', 2, 2).toDouble();
        QVERIFY2(a > 0 && qAbs(a - b) < 1.0, qPrintable(row));
    }

    r = cli({"--timeout", "100", "record", "--channels", "07:00,07:00@6", "--period", "50", "--rows", "5", "--csv",
             "none.csv"});
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains("no samples for"), qPrintable(r.err));
    QCOMPARE(csvRows("none.csv"), QStringList());
}

// Against a line of three drives (drivesim --slave 1,2,3), read back with
// libmodbus: a backup of each, the same set into all three, a recording of
// two stations whose columns follow their own drives.
void TstCli::lineOfThreeDrives()
{
    QString why;
    if (!startLine({"--monitor", "7"}, &why))
        QSKIP(qPrintable(why));
    const auto peer = [] { return modbus_new_rtu("ttySIM0", 19200, 'N', 8, 1); };
    const int lower = parameterAddress(0, 5);
    for (int station = 1; station <= 3; ++station)
        QVERIFY(writePeerValue(peer(), station, lower, 100 * station));
    Run r = cli({"--station", "1-3", "backup", "line_{station}.txt"});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    for (int station = 1; station <= 3; ++station) {
        const QString text = readText(QStringLiteral("line_%1.txt").arg(station));
        QVERIFY2(text.section('\n', 0, 0).contains(QStringLiteral("; station %1; ").arg(station)), qPrintable(text.left(200)));
        QVERIFY(text.contains(QStringLiteral("F00:05.Lower limit frequency  %1\n").arg(100 * station)));
        QVERIFY(r.out.contains(QStringLiteral("station %1: ").arg(station)));
    }

    // Station 2's set into all three: 1 and 3 only with --station, which names them.
    r = cli({"--station", "1-3", "restore", "line_2.txt"});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QCOMPARE(r.out.count(QRegularExpression("^station [13]: 00:05 Lower limit frequency: [0-9.]+ -> 2.00, read back 2.00$",
                                            QRegularExpression::MultilineOption)),
             2);
    for (int station = 1; station <= 3; ++station)
        QCOMPARE(readPeerValues(peer(), station, lower, 1), QVector<qint32>{200});
    r = cli({"--station", "1-3", "compare", "line_2.txt"});
    QVERIFY2(r.code == 0 && r.out.isEmpty(), qPrintable(r.out + r.err));

    r = cli({"record", "--channels", "07:00@1,07:00@2", "--period", "50", "--rows", "40", "--csv", "two.csv"});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    const QStringList rows = csvRows("two.csv");
    QCOMPARE(rows.size(), 40);
    // Each column rises with its own drive's ramp; started at their own
    // times, the two differ.
    int apart = 0;
    for (const QString &row : rows)
        apart += row.section(',', 1, 1) != row.section(',', 2, 2) ? 1 : 0;
    QVERIFY2(apart > 30, qPrintable(rows.join('\n')));
    QVERIFY(rows.last().section(',', 1, 1).toDouble() >= rows.first().section(',', 1, 1).toDouble());
    QVERIFY(rows.last().section(',', 2, 2).toDouble() >= rows.first().section(',', 2, 2).toDouble());
}

// A call leaves one line in the run log: the command and how it ended.
void TstCli::oneLogLinePerCall()
{
    TestDir::clearLog();
    QCOMPARE(cli({"get", "00:00"}).code, 0);
    QCOMPARE(cli({"get", "00:99"}).code, 1);
    QCOMPARE(TestDir::logTexts(),
             QStringList({"ktsmart-cli --port ttySIM0 get 00:00: 00:00 Control mode = 0:V/F control (raw 0) (exit 0)",
                          "ktsmart-cli --port ttySIM0 get 00:99: 00:99: the series has no such parameter (exit 1)"}));
}

// The link timing of SysCfg.cfg's [LinkTiming] is the command line's too
// (its options override it), against a drive that answers 300 ms late.
void TstCli::linkTimingFromSettings_data()
{
    QTest::addColumn<QString>("timing"); // the section's items; empty: no section
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("err");
    QTest::newRow("defaults wait long enough") << QString() << QStringList() << 0 << QString();
    QTest::newRow("a long time-out") << "timeout=1500, retries=0" << QStringList() << 0 << QString();
    QTest::newRow("a short time-out fails")
        << "timeout=100, retries=0" << QStringList() << 2 << QStringLiteral("ktsmart-cli: ");
    QTest::newRow("the option overrides the file")
        << "timeout=100, retries=0" << QStringList{"--timeout", "1500"} << 0 << QString();
    QTest::newRow("a damaged item names its line")
        << "timeout=100,\nretries=many" << QStringList() << 1
        << QStringLiteral("ktsmart-cli: SysCfg.cfg: line 4: [LinkTiming] item \"retries=many\": give timeout=MS");
}

void TstCli::linkTimingFromSettings()
{
    QFETCH(QString, timing);
    QFETCH(QStringList, options);
    QFETCH(int, code);
    QFETCH(QString, err);
    QString settings = readText("SysCfg.cfg");
    QVERIFY(!settings.isEmpty());
    if (!timing.isEmpty())
        settings.prepend("\n[LinkTiming]\n{" + timing + "}\n");
    writeText("SysCfg.cfg", settings);
    restartDrive({"--fault", "delay:300"});
    const Run r = cli(options + QStringList{"get", "01:03"});
    QVERIFY2(r.code == code, qPrintable(QString::number(r.code) + ' ' + r.out + r.err));
    if (code == 0)
        QCOMPARE(r.out, QStringLiteral("01:03 Rated current = 15.20 (raw 1520)\n"));
    QVERIFY2(r.err.startsWith(err), qPrintable(r.err));
}

void TstCli::linksNoWidgets()
{
    QProcess ldd;
    ldd.start("ldd", {QStringLiteral(KT_CLI)});
    QVERIFY(ldd.waitForFinished(10000));
    const QString libs = QString::fromUtf8(ldd.readAllStandardOutput());
    QVERIFY(libs.contains("libQt5Core"));
    QVERIFY2(!libs.contains("Widgets") && !libs.contains("qwt") && !libs.contains("libQt5Gui"), qPrintable(libs));
}

QTEST_GUILESS_MAIN(TstCli)
#include "tst_cli.moc"
