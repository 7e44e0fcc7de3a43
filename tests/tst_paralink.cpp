// Upload and download when the drive misbehaves or cannot serve: requests it
// leaves unanswered, requests and rows it refuses, a drive that goes away, a
// link that carries no parameters, and a series larger than a fixed store of a
// thousand values.

#include "demodrive.h"
#include "comdis.h"
#include "seriescatalogue.h"
#include "mdipara.h"
#include "notice.h"
#include "testdir.h"

#include <QFile>

#include <QProgressBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

class TstParaLink : public QObject
{
    Q_OBJECT

private slots:
    void faultEndsSequence_data();
    void faultEndsSequence();
    void driveGoneDuringUpload();
    void refusedRowsAreNamed();
    void uploadNamesGroupsItCannotRead();
    void keyBusCarriesNoParameters();
    void largeSeriesReadsEveryRow();

private:
    // Connects to a drive that plays the demo catalogue with group 6 one
    // parameter short: it lacks 06:07.
    bool connectDriveWithout0607(DemoDrive &demo);
    bool sampleEvery10ms() { return m_dis.serialWorker().SetSamplingTime(10); }

    ComDis m_dis;
    SeriesCatalogue m_series;
};

void TstParaLink::faultEndsSequence_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("tableRefreshed");
    QTest::addColumn<int>("boxes");

    // The texts name the cause the dispatcher gives.
    QTest::newRow("unanswered upload") << "drop:1" << "pbReadAll"
                                       << "Connect Error! (no answer from station 5 after 3 tries)" << false << 0;
    QTest::newRow("unanswered download") << "drop:1" << "PbDownLoad"
                                         << "Download interrupted: 0 of 1 row(s) written; not written: 06:00 (no answer from station 5 after 3 tries)"
                                         << false << 1;
    // One known row of group 6 is written, then the group's 8 rows are read
    // back in two requests; the refused row keeps the value it was to get.
    QTest::newRow("error answers in a download")
        << "exception:1" << "PbDownLoad"
        << "Download finished, the drive refused 1 row(s): 06:00 refused: device failure (04) (read-back refused 2 time(s))"
        << true << 1;
}

void TstParaLink::faultEndsSequence()
{
    QFETCH(QString, fault);
    QFETCH(QString, button);
    QFETCH(QString, status);
    QFETCH(bool, tableRefreshed);
    QFETCH(int, boxes);

    DemoDrive demo(m_dis, m_series);
    QVERIFY(demo.connect({"--fault", fault}));
    Notice::Recorder notices;
    MDIPara window(m_dis, m_series);
    window.InitUI();
    window.ShowGroupPara(6);
    const int row = m_series.catalogue().GetParaRow(6, 0);
    window.store().set(row, 77, ParaStore::Origin::Drive);
    window.toolButton(button)->click();
    QTRY_COMPARE_WITH_TIMEOUT(window.commState(), int(MDIPara::CommIdle), 60000);
    QCOMPARE(window.statusBar()->currentMessage(), status);
    QVERIFY(window.progressBar()->isHidden());
    QCOMPARE(m_dis.pendingRequests(), 0);
    QCOMPARE(window.table()->item(0, MDIPara::ColMemory)->text() == m_series.catalogue().FormatValue(row, 77), tableRefreshed);
    // A lost upload link is told in the status bar; a download that stops
    // and refused rows also in a box.
    QCOMPARE(notices.messages().size(), boxes);
}

void TstParaLink::driveGoneDuringUpload()
{
    DemoDrive demo(m_dis, m_series);
    // A slow drive, so that the upload is still under way when it goes: the
    // worker takes every reply the moment it is complete.
    QVERIFY(demo.connect({"--fault", "delay:50"}));
    MDIPara window(m_dis, m_series);
    window.InitUI();
    window.toolButton("pbReadAll")->click();
    // Let part of the upload through, then take the drive away.
    QTRY_VERIFY_WITH_TIMEOUT(window.progressBar()->value() >= 1, 20000);
    QCOMPARE(demo.drive->stop(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(window.commState(), int(MDIPara::CommIdle), 60000);
    QVERIFY2(window.statusBar()->currentMessage().startsWith(QStringLiteral("Connect Error! (")),
             qPrintable(window.statusBar()->currentMessage()));

    // The next attempt starts from the first group again and, with the drive
    // still gone, ends the same way instead of hanging or claiming success.
    window.toolButton("pbReadAll")->click();
    QCOMPARE(window.commState(), int(MDIPara::CommUpload));
    QTRY_COMPARE_WITH_TIMEOUT(window.commState(), int(MDIPara::CommIdle), 60000);
    QVERIFY2(window.statusBar()->currentMessage().startsWith(QStringLiteral("Connect Error! (")),
             qPrintable(window.statusBar()->currentMessage()));
}

bool TstParaLink::connectDriveWithout0607(DemoDrive &demo)
{
    if (!demo.loadCatalogue())
        return false;
    QFile in(QStringLiteral(KT_DEMO_DIR "/KT100.cfg"));
    QFile out(QStringLiteral("SHORT.cfg"));
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text) || !out.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QByteArray text = in.readAll();
    const QByteArray counts = "{8,24,17,20,13,15,9,8,17,7}";
    if (!text.contains(counts))
        return false;
    out.write(text.replace(counts, "{8,24,17,20,13,15,9,7,17,7}"));
    out.close();
    return demo.connect({}, QStringLiteral("SHORT.cfg")) && sampleEvery10ms();
}

void TstParaLink::refusedRowsAreNamed()
{
    DemoDrive demo(m_dis, m_series);
    QVERIFY(connectDriveWithout0607(demo));
    Notice::Recorder notices;
    MDIPara window(m_dis, m_series);
    window.InitUI();
    window.ShowGroupPara(6);
    window.getInputData(6, 1, 3);
    window.getInputData(6, 6, 4);
    window.getInputData(6, 7, 9);
    TestDir::clearLog();
    window.toolButton("PbDownLoad")->click();
    QTRY_COMPARE_WITH_TIMEOUT(window.commState(), int(MDIPara::CommIdle), 60000);

    const QString refused = QStringLiteral("06:07 refused: illegal data address (02)");
    QVERIFY2(window.statusBar()->currentMessage().contains(refused), qPrintable(window.statusBar()->currentMessage()));
    QCOMPARE(notices.messages().size(), 1);
    QCOMPARE(notices.messages().at(0).kind, Notice::Kind::Warning);
    QVERIFY2(notices.messages().at(0).text.contains(refused), qPrintable(notices.messages().at(0).text));
    QVERIFY(!notices.messages().at(0).text.contains(QStringLiteral("06:01")));
    QCOMPARE(TestDir::logTexts().filter(QStringLiteral("Download: ") + refused).size(), 1);

    // The drive took what it holds; the refused row still waits, marked.
    const QVector<quint32> held = DemoDrive::driveValues(m_dis, 6, 7);
    QCOMPARE(held.size(), 7);
    QCOMPARE(held.at(1), 3u);
    QCOMPARE(held.at(6), 4u);
    const int row = m_series.catalogue().GetParaRow(6, 7);
    QCOMPARE(window.store().value(row), 9);
    QCOMPARE(window.store().origin(row), ParaStore::Origin::Edited);
    QCOMPARE(window.store().unwrittenCount(), 1);
    QVERIFY(window.table()->item(7, MDIPara::ColCode)->font().bold());
    QVERIFY(!window.table()->item(1, MDIPara::ColCode)->font().bold());
}

void TstParaLink::uploadNamesGroupsItCannotRead()
{
    DemoDrive demo(m_dis, m_series);
    QVERIFY(connectDriveWithout0607(demo));
    Notice::Recorder notices;
    MDIPara window(m_dis, m_series);
    window.InitUI();
    TestDir::clearLog();
    window.toolButton("pbReadAll")->click();
    QTRY_COMPARE_WITH_TIMEOUT(window.commState(), int(MDIPara::CommIdle), 60000);

    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Upload incomplete, not read: F06 PID control"));
    QCOMPARE(notices.messages().size(), 1);
    QVERIFY2(notices.messages().at(0).text.contains(
                 QStringLiteral("F06 PID control: 06:05-06:07 refused: illegal data address (02)")),
             qPrintable(notices.messages().at(0).text));
    QCOMPARE(TestDir::logTexts().filter(QStringLiteral("Upload: F06 PID control not read")).size(), 1);
    // What could be read was read; the rest stays unknown, not 0.
    const ParaStore &store = window.store();
    QVERIFY(store.known(m_series.catalogue().GetParaRow(6, 4)));
    QVERIFY(!store.known(m_series.catalogue().GetParaRow(6, 5)));
    QVERIFY(store.known(m_series.catalogue().GetParaRow(7, 0)));
}

void TstParaLink::keyBusCarriesNoParameters()
{
    DemoDrive demo(m_dis, m_series);
    QVERIFY(demo.connect());
    Notice::Recorder notices;
    // The keypad bus on the same port; whatever opening it says, the
    // dispatcher now speaks KeyBus.
    m_dis.SetProtocal("ttySIM0", 19200, 'N', 8, 1, 5, ComDis::KeyBusProtocol, 5);
    QCOMPARE(m_dis.protocol(), int(ComDis::KeyBusProtocol));
    notices.clear();
    MDIPara window(m_dis, m_series);
    window.InitUI();
    window.getInputData(1, 0, 1);
    for (const char *button : {"pbReadAll", "PbDownLoad"}) {
        window.toolButton(QLatin1String(button))->click();
        QCOMPARE(window.commState(), int(MDIPara::CommIdle));
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Parameters are not reachable over the keypad bus"));
    }
    QCOMPARE(window.store().unwrittenCount(), 1);
}

// More rows than a fixed 1000-value store would hold: every one read into its own
// slot, checked against what the drive holds.
void TstParaLink::largeSeriesReadsEveryRow()
{
    DemoDrive demo(m_dis, m_series);
    QVERIFY(WriteBigCatalogue(QStringLiteral("BIG.cfg"), 30, 50));
    QVERIFY(demo.loadSeries(QStringLiteral("BIG")));
    QCOMPARE(m_series.catalogue().GetTotalFunc(), 1500);
    QVERIFY(demo.connect({}, QStringLiteral("BIG.cfg")));
    QVERIFY(sampleEvery10ms());
    Notice::Recorder notices;
    MDIPara window(m_dis, m_series);
    window.InitUI();
    QCOMPARE(window.groupTree()->topLevelItemCount(), 30);
    window.toolButton("pbReadAll")->click();
    QTRY_COMPARE_WITH_TIMEOUT(window.commState(), int(MDIPara::CommIdle), 120000);
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Upload OK"));
    QCOMPARE(notices.messages().size(), 0);

    for (int group = 0; group < 30; ++group) {
        const QVector<quint32> held = DemoDrive::driveValues(m_dis, group, 50);
        QCOMPARE(held.size(), 50);
        for (int index = 0; index < 50; ++index) {
            const int row = m_series.catalogue().GetParaRow(group, index);
            QCOMPARE(window.store().origin(row), ParaStore::Origin::Drive);
            QCOMPARE(quint32(window.store().value(row)), held.at(index));
        }
    }
    QCOMPARE(quint32(window.store().value(m_series.catalogue().GetParaRow(29, 48))), BigDefault(29, 48));
    // The last group shows its values like any other.
    window.ShowGroupPara(29);
    QCOMPARE(window.table()->item(48, MDIPara::ColMemory)->text(), m_series.catalogue().FormatValue(1498, BigDefault(29, 48)));

    // The data report carries every row, and reads back whole.
    QVERIFY(window.SaveReport(ParaFile::DataLayout, QStringLiteral("InvData.txt")));
    QFile report(QStringLiteral("InvData.txt"));
    QVERIFY(report.open(QIODevice::ReadOnly | QIODevice::Text));
    const QList<QByteArray> lines = report.readAll().split('\n');
    QCOMPARE(lines.value(1501), QByteArray("F29:49.Choice 29.49  0"));
    QCOMPARE(window.LoadReport(QStringLiteral("InvData.txt")), 1500);
    // Every value is what the drive holds: nothing waits for a download.
    QCOMPARE(window.store().unwrittenCount(), 0);
}

QTEST_MAIN(TstParaLink)
#include "tst_paralink.moc"
