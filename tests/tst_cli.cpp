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
    void failuresSayWhy_data();
    void failuresSayWhy();
    void getAndSet();
    void recordAndTrigger();
    void linksNoWidgets();

private:
    using Run = CliRun;
    static Run cli(const QStringList &args) { return runCli(QStringList{"--port", "ttySIM0"} + args, 60000); }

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
