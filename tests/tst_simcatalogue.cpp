#include "notice.h"
#include "simcatalogue.h"
#include "testdir.h"

#include <QtTest>

// What a simulated drive holds, from the catalogue's group list, counts and
// defaults.
class TstSimCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void values_data();
    void values();
    void locate();
};

// (group, index, value); a value of -1 means the drive lacks the parameter.
using Lookup = QVector<QVector<qint64>>;

void TstSimCatalogue::values_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<int>("size");
    QTest::addColumn<Lookup>("lookups");

    QTest::newRow("rows run on over the groups")
        << "[NumGroup]{0,3}\n[NumFunc]{1,2,3}\n[OrgValue]{10,11,30,31,32}\n" << true << 5
        << Lookup{{0, 1, 11}, {3, 0, 30}, {3, 2, 32}, {0, 2, -1}, {3, 3, -1}, {1, 0, -1}};
    QTest::newRow("positions after N are not served")
        << "[NumGroup]{0,1,2}\n[NumFunc]{1,1,1,1}\n[OrgValue]{5,6,7}\n" << true << 2
        << Lookup{{1, 0, 6}, {2, 0, -1}};
    QTest::newRow("a group listed twice is the first one")
        << "[NumGroup]{4,4,5}\n[NumFunc]{2,1,2,1}\n[OrgValue]{1,2,3,4}\n" << true << 2
        << Lookup{{4, 0, 1}, {4, 1, -1}, {5, 0, 4}};
    QTest::newRow("missing defaults read 0") << "[NumGroup]{0}\n[NumFunc]{0,2}\n[OrgValue]{9}\n" << true << 2
                                             << Lookup{{0, 0, 9}, {0, 1, 0}};
    QTest::newRow("negative N: no groups") << "[NumGroup]{0}\n[NumFunc]{0xFFFFFFFF,2}\n" << true << 0 << Lookup{{0, 0, -1}};
    QTest::newRow("no counts: nothing") << "[NumGroup]{0}\n" << false << 0 << Lookup{};
}

void TstSimCatalogue::values()
{
    QFETCH(QString, file);
    QFETCH(bool, loads);
    QFETCH(int, size);
    QFETCH(Lookup, lookups);

    TestDir dir;
    Notice::Recorder notices;   // sections a case leaves out are reported, not shown
    QFile f("drive.cfg");
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
    f.write(file.toUtf8());
    f.close();

    SimCatalogue catalogue;
    QCOMPARE(catalogue.load("drive.cfg"), loads);
    QCOMPARE(catalogue.size(), size);
    for (const auto &lookup : lookups) {
        quint32 value = 0xAAAAAAAA;
        const bool found = catalogue.value(quint32(lookup[0]), quint32(lookup[1]), &value);
        QCOMPARE(found, lookup[2] >= 0);
        if (found)
            QCOMPARE(qint64(value), lookup[2]);
    }
}

void TstSimCatalogue::locate()
{
    TestDir dir;
    qunsetenv("DRIVESIM_CATALOGUE");
    QCOMPARE(SimCatalogue::locate(), QString());

    QFile settings("SysCfg.cfg");
    QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Text));
    settings.write("[ComMode]\n{AutoCAN}\n[INV_Series]\n{ KT 300 ,Other}\n");
    settings.close();
    QCOMPARE(SimCatalogue::locate(), QStringLiteral("KT 300.cfg"));

    // The environment names the file outright, whatever the settings say.
    qputenv("DRIVESIM_CATALOGUE", "/elsewhere/drive.cfg");
    QCOMPARE(SimCatalogue::locate(), QStringLiteral("/elsewhere/drive.cfg"));
    qunsetenv("DRIVESIM_CATALOGUE");
}

QTEST_GUILESS_MAIN(TstSimCatalogue)
#include "tst_simcatalogue.moc"
