// Upload and download when the drive misbehaves: requests it leaves
// unanswered, requests it answers with an error, and a drive that goes away.

#include "demodrive.h"
#include "globalcomdis.h"
#include "mdipara.h"
#include "notice.h"

#include <QProgressBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

class TstParaLink : public QObject
{
    Q_OBJECT

private slots:
    void faultEndsSequence_data();
    void faultEndsSequence();
    void driveGoneDuringUpload();

private:
    GlobalComDis m_comDis;
};

void TstParaLink::faultEndsSequence_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("tableRefreshed");

    QTest::newRow("unanswered upload") << "drop:1" << "pbReadAll" << "Connect Error!" << false;
    QTest::newRow("unanswered download") << "drop:1" << "PbDownLoad" << "Connect Error" << false;
    // Group 6 of the demo catalogue takes 8 writes and 2 reads.
    QTest::newRow("error answers in a download")
        << "exception:1" << "PbDownLoad" << "Download finished, the drive refused 10 request(s)" << true;
}

void TstParaLink::faultEndsSequence()
{
    QFETCH(QString, fault);
    QFETCH(QString, button);
    QFETCH(QString, status);
    QFETCH(bool, tableRefreshed);

    DemoDrive demo;
    QVERIFY(demo.connect({"--fault", fault}));
    Notice::Recorder notices;
    MDIPara window;
    window.InitUI();
    window.ShowGroupPara(6);
    const int row = pSysCfg->GetParaRow(6, 0);
    window.paraValues()[row] = 77;
    window.toolButton(button)->click();
    QTRY_COMPARE_WITH_TIMEOUT(window.commState(), int(MDIPara::CommIdle), 60000);
    QCOMPARE(window.statusBar()->currentMessage(), status);
    QVERIFY(window.progressBar()->isHidden());
    QVERIFY(!window.commTimer()->isActive());
    QCOMPARE(window.table()->item(0, MDIPara::ColMemory)->text() == pSysCfg->FormatValue(row, 77), tableRefreshed);
    // Reported in the status bar only: no box interrupts the user.
    QCOMPARE(notices.messages().size(), 0);
}

void TstParaLink::driveGoneDuringUpload()
{
    DemoDrive demo;
    QVERIFY(demo.connect());
    MDIPara window;
    window.InitUI();
    window.toolButton("pbReadAll")->click();
    // Let part of the upload through, then take the drive away.
    QTRY_VERIFY_WITH_TIMEOUT(window.progressBar()->value() >= 1, 20000);
    QCOMPARE(demo.drive->stop(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(window.commState(), int(MDIPara::CommIdle), 60000);
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Connect Error!"));

    // The next attempt starts from the first group again and, with the drive
    // still gone, ends the same way instead of hanging or claiming success.
    window.toolButton("pbReadAll")->click();
    QCOMPARE(window.commState(), int(MDIPara::CommUpload));
    QTRY_COMPARE_WITH_TIMEOUT(window.commState(), int(MDIPara::CommIdle), 60000);
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Connect Error!"));
}

QTEST_MAIN(TstParaLink)
#include "tst_paralink.moc"
