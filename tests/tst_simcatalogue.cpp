/*
 * Checks sim::Catalogue, which reads a drive catalogue file of bracketed sections and serves
 * parameter defaults by (group, index) or by code. Each values row writes its bytes to drive.cfg
 * in a fresh TestDir and loads it. It then checks the served count, the table address and a list
 * of lookups, each made both by position and by code. The refusal rows load a good file before the
 * bad one, so they also show that a failed load empties the catalogue. locate checks how the
 * catalogue file is named, first by the environment and otherwise by SysCfg.cfg.
 */
#include "notice.h"
#include "simcatalogue.h"
#include "testdir.h"

#include <QtTest>

// What a simulated drive holds, over Modbus and over CAN alike: the
// catalogue's defaults by group and index, their decimal places and the
// table address; what it says of a file it cannot serve; and which file it
// serves.
class TstSimCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void values_data();
    void values();
    void refusals_data();
    void refusals();
    void locate();
};

// (group, index, value[, decimals]); a value of -1 means the drive lacks the
// parameter.
using Lookup = QVector<QVector<qint64>>;

// QVERIFY here returns from this helper only, not from the calling test, though QtTest still
// records the failure; the file is closed when f goes out of scope.
static void writeFile(const QString &name, const QByteArray &content)
{
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
    f.write(content);
}

void TstSimCatalogue::values_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("tableAddress");
    QTest::addColumn<Lookup>("lookups");

    // In these rows the first [NumFunc] item is N, the last group position served, and the counts
    // per position follow it: N = 1 serves positions 0 and 1, so group 0 takes rows 10, 11 and
    // group 3 takes 30, 31, 32, five in all.
    QTest::newRow("rows run on over the groups")
        << QByteArray("[NumGroup]{0,3}\n[NumFunc]{1,2,3}\n[OrgValue]{10,11,30,31,32}\n") << 5 << -1
        << Lookup{{0, 1, 11}, {3, 0, 30}, {3, 2, 32}, {0, 2, -1}, {3, 3, -1}, {1, 0, -1}};
    // Index 256 of group 0 has the code of (1, 0).
    QTest::newRow("positions after N are not served")
        << QByteArray("[NumGroup]{0,1,2}\n[NumFunc]{1,1,1,1}\n[OrgValue]{5,6,7}\n") << 2 << -1
        << Lookup{{1, 0, 6}, {2, 0, -1}, {0, 256, -1}, {-1, 1, -1}};
    // Position 1 repeats group 4 and is dropped, yet its two rows are still used up, so group 5 at
    // position 2 gets row 4, not row 2.
    QTest::newRow("a group listed twice is the first one")
        << QByteArray("[NumGroup]{4,4,5}\n[NumFunc]{2,1,2,1}\n[OrgValue]{1,2,3,4}\n") << 2 << -1
        << Lookup{{4, 0, 1}, {4, 1, -1}, {5, 0, 4}};
    // Group 4 keeps the single parameter of position 0; the three rows of the repeat are skipped,
    // so (4, 1) and (4, 2) stay absent.
    QTest::newRow("a group listed twice keeps the first count")
        << QByteArray("[NumGroup]{4,4}\n[NumFunc]{1,1,3}\n[OrgValue]{1,2,3,4}\n") << 1 << -1
        << Lookup{{4, 0, 1}, {4, 1, -1}, {4, 2, -1}};
    // Group 0 announces two parameters but only one default is given, so index 1 is still served
    // and reads 0.
    QTest::newRow("missing defaults read 0")
        << QByteArray("[NumGroup]{0}\n[NumFunc]{0,2}\n[OrgValue]{9}\n") << 2 << -1 << Lookup{{0, 0, 9}, {0, 1, 0}};
    // 0xFFFFFFFF read as a signed N is -1, which leaves no position to serve.
    QTest::newRow("negative N: no groups")
        << QByteArray("[NumGroup]{0}\n[NumFunc]{0xFFFFFFFF,2}\n[OrgValue]{9}\n") << 0 << -1 << Lookup{{0, 0, -1}};
    // Positions past the group list add nothing: no time spent on them.
    QTest::newRow("largest N, one group")
        << QByteArray("[NumGroup]{2}\n[NumFunc]{0x7FFFFFFF,1}\n[OrgValue]{9}\n") << 1 << -1 << Lookup{{2, 0, 9}};
    // Group 0 announces 300 parameters: indexes 0..255 are served and the other 44 rows skipped,
    // so group 1 takes row 300, the 8 after the 300 sevens, for 257 in all.
    QTest::newRow("at most 256 parameters a group, rows count on")
        << QByteArray("[NumGroup]{0,1}\n[NumFunc]{1,300,1}\n[OrgValue]{" + QByteArray("7,").repeated(300)
                      + "8}\n")
        << 257 << -1 << Lookup{{0, 255, 7}, {1, 0, 8}, {1, 1, -1}};
    // Group 256 does not fit a byte and is dropped with its row; group 255 takes the second row,
    // 2.
    QTest::newRow("groups past a byte are left out")
        << QByteArray("[NumGroup]{256,255}\n[NumFunc]{1,1,1}\n[OrgValue]{1,2}\n") << 1 << -1
        << Lookup{{255, 0, 2}, {0, 0, -1}, {256, 0, -1}};
    // Bits 1..3 of the attribute word; more than three places is none.
    QTest::newRow("decimals and table address")
        << QByteArray("[NumGroup]{0}\n[NumFunc]{0,5}\n[ParaAttribute]{0x46,0x04,0x0E,0xFFFFFFFF}\n"
                      "[OrgValue]{1,2,3,4,5}\n[TableAddr]{0xFFFF}\n")
        << 5 << 0xFFFF << Lookup{{0, 0, 1, 3}, {0, 1, 2, 2}, {0, 2, 3, 0}, {0, 3, 4, 0}, {0, 4, 5, 0}};
    // Section names match whatever their case: all three here differ in case from the other rows.
    QTest::newRow("sections found whatever their case")
        << QByteArray("[numgroup]{1}\n[NUMFUNC]{0,1}\n[OrgVALUE]{6}\n") << 1 << -1 << Lookup{{1, 0, 6}};
}

void TstSimCatalogue::values()
{
    QFETCH(QByteArray, file);
    QFETCH(int, size);
    QFETCH(int, tableAddress);
    QFETCH(Lookup, lookups);

    TestDir dir;
    writeFile("drive.cfg", file);
    sim::Catalogue catalogue;
    QString error;
    QElapsedTimer timer;
    timer.start();
    QVERIFY2(catalogue.load("drive.cfg", &error), qPrintable(error));
    // The one-second limit is there for the row whose N is 0x7FFFFFFF.
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(catalogue.size(), size);
    QCOMPARE(catalogue.tableAddress(), tableAddress);
    for (const auto &lookup : lookups) {
        const sim::Parameter *parameter = catalogue.find(int(lookup[0]), int(lookup[1]));
        const QByteArray where = QByteArray::number(lookup[0]) + ", " + QByteArray::number(lookup[1]);
        // The failure message names the row's group and index.
        QVERIFY2(bool(parameter) == (lookup[2] >= 0), where.constData());
        if (!parameter)
            continue;
        QCOMPARE(qint64(parameter->value), lookup[2]);
        // Looking up the same parameter by its code must give the very same object, so both ways
        // of finding agree.
        QCOMPARE(catalogue.findCode(sim::codeOf(int(lookup[0]), int(lookup[1]))), parameter);
        // Only rows with a fourth entry check decimals: attribute 0x46 has bits 1..3 equal to 3,
        // 0x04 gives 2, 0x0E gives 7 and so 0, and the fifth parameter, with no attribute, has 0
        // too.
        if (lookup.size() > 3)
            QCOMPARE(parameter->decimals, int(lookup[3]));
    }
}

void TstSimCatalogue::refusals_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: there is no file
    QTest::addColumn<QString>("error");

    // Each refusal row leaves out or breaks one of these three required sections.
    const QByteArray groups = "[NumGroup]{0}\n", counts = "[NumFunc]{0,1}\n", defaults = "[OrgValue]{9}\n";
    // With an empty file column nothing is written to drive.cfg, so the open fails with the
    // system's own reason.
    QTest::newRow("no file") << QByteArray() << "cannot open drive.cfg: No such file or directory";
    QTest::newRow("no groups") << counts + defaults << "drive.cfg has no section [NumGroup]";
    QTest::newRow("no counts") << groups + defaults << "drive.cfg has no section [NumFunc]";
    QTest::newRow("no defaults") << groups + counts << "drive.cfg has no section [OrgValue]";
    QTest::newRow("counts never closed") << groups + defaults + "[NumFunc]{0,1\n"
                                         << "drive.cfg: section [NumFunc] is malformed";
    QTest::newRow("attributes never opened") << groups + counts + defaults + "[ParaAttribute]\n"
                                             << "drive.cfg: section [ParaAttribute] is malformed";
    // 0x10000 is 65536, one past 0xFFFF, the largest table address the values rows accept.
    QTest::newRow("table address past the registers")
        << groups + counts + defaults + "[TableAddr]{0x10000}\n"
        << "drive.cfg: [TableAddr] 65536 is not a register address";
}

void TstSimCatalogue::refusals()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, error);

    TestDir dir;
    Notice::Recorder notices; // the section readers' own complaints
    // A valid file with a table address, loaded first so that the checks after the refusal can see
    // it was cleared.
    writeFile("good.cfg", "[NumGroup]{0}\n[NumFunc]{0,1}\n[OrgValue]{9}\n[TableAddr]{0x9000}\n");
    if (!file.isEmpty())
        writeFile("drive.cfg", file);

    // A refused file leaves nothing of the one read before.
    sim::Catalogue catalogue;
    QVERIFY(catalogue.load("good.cfg"));
    QCOMPARE(catalogue.size(), 1);
    QString said;
    QVERIFY(!catalogue.load("drive.cfg", &said));
    QCOMPARE(said, error);
    // After a refusal nothing is served and the table address is back to -1, the value a file
    // without [TableAddr] gives.
    QCOMPARE(catalogue.size(), 0);
    QVERIFY(!catalogue.find(0, 0));
    QCOMPARE(catalogue.tableAddress(), -1);
}

void TstSimCatalogue::locate()
{
    TestDir dir;
    Notice::Recorder notices;
    // The variable is cleared first so that the test's own environment cannot decide the result.
    qunsetenv("DRIVESIM_CATALOGUE");
    // With no SysCfg.cfg there is nothing to name.
    QCOMPARE(sim::Catalogue::locate(), QString());

    writeFile("SysCfg.cfg", "[ComMode]\n{AutoCAN}\n");
    // Without an [INV_Series] section no file is named.
    QCOMPARE(sim::Catalogue::locate(), QString());
    writeFile("SysCfg.cfg", "[ComMode]\n{AutoCAN}\n[INV_Series]\n{ ,Other}\n");
    // A blank first series entry names nothing, and the entry after it is not used in its place.
    QCOMPARE(sim::Catalogue::locate(), QString());
    writeFile("SysCfg.cfg", "[ComMode]\n{AutoCAN}\n[INV_Series]\n{ KT 300 ,Other}\n");
    // The spaces around the first entry are trimmed and .cfg is appended, giving a path relative
    // to the working directory.
    QCOMPARE(sim::Catalogue::locate(), QStringLiteral("KT 300.cfg"));

    // The environment names the file outright, whatever the settings say.
    qputenv("DRIVESIM_CATALOGUE", "/elsewhere/drive.cfg");
    QCOMPARE(sim::Catalogue::locate(), QStringLiteral("/elsewhere/drive.cfg"));
    // Unset again so that later steps and tests see no variable.
    qunsetenv("DRIVESIM_CATALOGUE");
}

QTEST_GUILESS_MAIN(TstSimCatalogue)
#include "tst_simcatalogue.moc"
