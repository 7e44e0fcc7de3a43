// The link settings of SysCfg.cfg without a dialog: an old file reads as the
// dialog always showed it, the applied choices are saved into the file
// without touching the rest of it, and a damaged item is named with its line.

#include "linksettings.h"
#include "testdir.h"

#include <QtTest>

// Reads and saves SysCfg.cfg through LinkSettings in a fresh TestDir made before each test and
// dropped after it.
class TstLinkSettings : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_dir.reset(new TestDir); }
    void cleanup() { m_dir.reset(); }
    void demoFileReadsAsBefore();
    void savedChoicesComeBackAndTheRestStays();
    void damagedItemsNameTheirLine_data();
    void damagedItemsNameTheirLine();

private:
    // Gives an empty array when the file cannot be opened, so a missing demo file shows up as a
    // mismatch rather than a crash.
    static QByteArray fileText(const QString &name)
    {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Always writes SysCfg.cfg relative to the current directory, replacing any earlier content.
    static void write(const QByteArray &text)
    {
        QFile f(QStringLiteral("SysCfg.cfg"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    QScopedPointer<TestDir> m_dir;
};

void TstLinkSettings::demoFileReadsAsBefore()
{
    QVERIFY(QFile::copy(QStringLiteral(KT_DEMO_DIR "/SysCfg.cfg"), QStringLiteral("SysCfg.cfg")));
    LinkSettings s;
    QList<LinkSettings::Problem> problems;
    QCOMPARE(s.read(QStringLiteral("SysCfg.cfg"), &problems), LinkSettings::Read::Ok);
    QVERIFY(problems.isEmpty());
    QCOMPARE(s.series, QStringList{"KT100"});
    QCOMPARE(s.serialPorts, (QStringList{"COM1", "ttySIM0"}));
    QCOMPARE(s.canRates, (QStringList{"250K", "500K", "125K"}));
    QCOMPARE(s.dataFormats.size(), 4);
    // The second port, the fourth rate, the first format, station 5.
    QCOMPARE(s.protocol, LinkSettings::ModbusRtu);
    QCOMPARE(s.chosenSeries, QStringLiteral("KT100"));
    QCOMPARE(s.port, QStringLiteral("ttySIM0"));
    QCOMPARE(s.rate, QStringLiteral("19200"));
    QCOMPARE(s.format, QStringLiteral("8N1-8-1-N"));
    QCOMPARE(s.station, 5);
    // The read timing equals a default-constructed LinkTiming.
    QVERIFY(s.timing == LinkTiming());
    QVERIFY(s.isComplete());
    // A format entry has the same shape as the chosen one in the lines above: name, data bits,
    // stop bits and parity, joined by dashes.
    const LinkSettings::DataFormat f = LinkSettings::DataFormat::parse(s.dataFormats.at(1));
    QCOMPARE(f.name, QStringLiteral("8E1"));
    QCOMPARE(f.dataBits, 8);
    QCOMPARE(f.stopBits, 1);
    QCOMPARE(f.parity, 'E');

    // No file: nothing to choose, and the reason.
    QVERIFY(QFile::remove(QStringLiteral("SysCfg.cfg")));
    // The same object is read again, so the test also shows that the lists from the earlier read
    // are cleared.
    QCOMPARE(s.read(QStringLiteral("SysCfg.cfg"), &problems), LinkSettings::Read::Missing);
    QVERIFY(s.series.isEmpty());
    QVERIFY(!s.isComplete());
    QVERIFY2(LinkSettings::describe(problems).endsWith("SysCfg.cfg does not exist."), qPrintable(problems.at(0).text));
}

void TstLinkSettings::savedChoicesComeBackAndTheRestStays()
{
    const QByteArray demo = fileText(QStringLiteral(KT_DEMO_DIR "/SysCfg.cfg"));
    // An old [LinkTiming] in the middle is replaced where it stood.
    const QByteArray original = demo + "\n[LinkTiming]\n{timeout=700}\n\n; the end\n";
    write(original);
    LinkSettings s;
    QList<LinkSettings::Problem> problems;
    QCOMPARE(s.read(QStringLiteral("SysCfg.cfg"), &problems), LinkSettings::Read::Ok);
    QCOMPARE(s.timing.timeoutMs, 700);
    s.protocol = LinkSettings::ModbusTcp;
    s.host = QStringLiteral("::1");
    s.tcpPort = 1502;
    s.port = QStringLiteral("COM1");
    s.rate = QStringLiteral("9600");
    s.format = QStringLiteral("8E1-8-1-E");
    s.station = 17;
    s.timing.retries = 4;
    QString error;
    QVERIFY2(s.save(QStringLiteral("SysCfg.cfg"), &error), qPrintable(error));
    // Saved twice, the sections are there once.
    QVERIFY2(s.save(QStringLiteral("SysCfg.cfg"), &error), qPrintable(error));
    const QByteArray saved = fileText(QStringLiteral("SysCfg.cfg"));
    // The old section's two lines are gone, and everything else is kept byte for byte as the
    // prefix; the saved sections come after it.
    QVERIFY2(saved.startsWith(demo + "\n\n; the end\n"), saved.constData());
    QCOMPARE(saved.count("[LinkTiming]"), 1);
    QCOMPARE(saved.count("[LinkChoice]"), 1);

    LinkSettings again;
    QCOMPARE(again.read(QStringLiteral("SysCfg.cfg"), &problems), LinkSettings::Read::Ok);
    QCOMPARE(again.series, s.series);
    QCOMPARE(again.serialPorts, s.serialPorts);
    QCOMPARE(again.protocol, LinkSettings::ModbusTcp);
    // An IPv6 host is bracketed before the port, so "::1" and 1502 give "[::1]:1502".
    QCOMPARE(again.tcpAddress(), QStringLiteral("[::1]:1502"));
    QCOMPARE(again.port, QStringLiteral("COM1"));
    QCOMPARE(again.rate, QStringLiteral("9600"));
    QCOMPARE(again.format, QStringLiteral("8E1-8-1-E"));
    QCOMPARE(again.station, 17);
    // The timeout of 700 comes from the old section. It was carried in s and written back,
    // although only retries changed.
    QCOMPARE(again.timing.timeoutMs, 700);
    QCOMPARE(again.timing.retries, 4);
    QCOMPARE(again.driveName(), s.driveName());
}

void TstLinkSettings::damagedItemsNameTheirLine_data()
{
    QTest::addColumn<QByteArray>("tail");     // after the demo file's lines
    QTest::addColumn<QString>("problem");     // with the line counted from the tail's first
    // The tail's third line holds gap=5000; that item is out of range and is named alone.
    QTest::newRow("timing out of range") << QByteArray("[LinkTiming]\n{timeout=500,\n gap=5000}\n")
                                         << "line 3: [LinkTiming] item \"gap=5000\": give timeout=MS (0..10000), "
                                            "retries=N (0..20) or gap=MS (0..1000)";
    // The tail opens with an empty line, so the unclosed section's header is on its second line.
    QTest::newRow("timing not closed") << QByteArray("\n[LinkTiming]\n{timeout=500\n")
                                       << "line 2: [LinkTiming]} is not find!";
    QTest::newRow("unknown choice") << QByteArray("[LinkChoice]\n{station=7,\nspeed=fast}\n")
                                    << "line 3: [LinkChoice] item \"speed=fast\": give protocol=Modbus-RTU|AutoCAN|"
                                       "KeyBus|Modbus-TCP, series=, port=, baud=, format=, station=N (0..255), "
                                       "host=, tcpport=N (1..65535) or canrate=";
}

void TstLinkSettings::damagedItemsNameTheirLine()
{
    QFETCH(QByteArray, tail);
    QFETCH(QString, problem);
    const QByteArray demo = fileText(QStringLiteral(KT_DEMO_DIR "/SysCfg.cfg"));
    const int before = demo.count('\n');
    write(demo + tail);
    LinkSettings s;
    QList<LinkSettings::Problem> problems;
    // A damaged item still lets the read finish, but it reports Incomplete with exactly one
    // problem.
    QCOMPARE(s.read(QStringLiteral("SysCfg.cfg"), &problems), LinkSettings::Read::Incomplete);
    QCOMPARE(problems.size(), 1);
    const int line = problem.section(' ', 1, 1).chopped(1).toInt() + before;
    // Everything after the first ": " is the problem text, compared whole.
    QCOMPARE(problems.at(0).toString(), QStringLiteral("line %1: ").arg(line) + problem.section(": ", 1));
    // What is not damaged serves as ever.
    QCOMPARE(s.port, QStringLiteral("ttySIM0"));
    // Every row expects 500, so a rejected item does not discard the valid items beside it.
    QCOMPARE(s.timing.timeoutMs, 500);
}

QTEST_GUILESS_MAIN(TstLinkSettings)
#include "tst_linksettings.moc"
