// The command-line program against the simulated drive, as a user runs it:
// a backup edited in three places and restored puts exactly those values
// into the drive (read back with libmodbus), compare then finds nothing; a
// station nobody answers, a bad code, a missing file each end with their
// exit code and a message naming the cause; the program links no widgets.

#include "cliprocess.h"
#include "drivesimprocess.h"
#include "modbuspeer.h"
#include "testdir.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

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
    void recordAndTrigger();
    void linksNoWidgets();

private:
    using Run = CliRun;
    static Run cli(const QStringList &args) { return runCli(QStringList{"--port", "ttySIM0"} + args, 60000); }
    static QString readText(const QString &name);
    static void writeText(const QString &name, const QString &text);

    QScopedPointer<TestDir> m_dir;
    QScopedPointer<DriveSimProcess> m_drive;
};

void TstCli::init()
{
    m_dir.reset(new TestDir);
    for (const char *name : {"SysCfg.cfg", "KT100.cfg"})
        QVERIFY(QFile::copy(QStringLiteral(KT_DEMO_DIR "/") + name, name));
    m_drive.reset(new DriveSimProcess({"--link", "ttySIM0"}, QStringLiteral("KT100.cfg")));
    QVERIFY2(m_drive->start(), qPrintable(m_drive->errors()));
    // The drive answers a master before the program under test is run.
    QTRY_COMPARE_WITH_TIMEOUT(readDriveValues("ttySIM0", 0x8000, 1), QVector<qint32>{0}, 10000);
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
    QCOMPARE(readDriveValues("ttySIM0", 0x8000, 1), QVector<qint32>{0});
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
