// Watched rows against the simulated drive: a value changed on the drive
// (with libmodbus, past the program's link) shows in the row within a
// second or so; nothing is read while the window is hidden or a transfer
// holds the link; an unwritten edit of a watched row is kept.

#include "demodrive.h"
#include "framelog.h"
#include "comdis.h"
#include "seriescatalogue.h"
#include "mdipara.h"
#include "modbuspeer.h"
#include "notice.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

class TstParaWatch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void watchedRowFollowsDrive();
    void hiddenWindowReadsNothing_data();
    void hiddenWindowReadsNothing();
    void unwrittenEditIsKept();
    void uploadHoldsTheLink();

private:
    // Group 0 shown and row 00:03 watched through the context menu.
    void watchRow3(MDIPara &window);
    static quint64 requests() { return FrameLog::instance().counts()[FrameLog::Requests]; }
    // Requests sent over `ms` while the event loop runs.
    static quint64 requestsDuring(int ms);
    bool writeDrive(int group, int index, qint32 value)
    {
        // The program's link is idle and stays so: this thread is blocked
        // in libmodbus meanwhile.
        return DemoDrive::waitIdle(m_dis) && writeDriveValue("ttySIM0", parameterAddress(group, index), value);
    }

    ComDis m_dis;
    SeriesCatalogue m_series;
};

void TstParaWatch::init()
{
    FrameLog::instance().setCapturing(true);
}

void TstParaWatch::cleanup()
{
    FrameLog::instance().setCapturing(false);
}

void TstParaWatch::watchRow3(MDIPara &window)
{
    QVERIFY(window.ShowGroupPara(0));
    QVERIFY(!window.watchTimer()->isActive());
    window.table()->setCurrentCell(3, MDIPara::ColName);
    QVERIFY(window.watchAction(true)->isEnabled());
    QVERIFY(!window.watchAction(false)->isEnabled());
    QVERIFY(window.table()->actions().contains(window.watchAction(true)));
    window.watchAction(true)->trigger();
    QVERIFY(window.watched(m_series.catalogue().GetParaRow(0, 3)));
    QVERIFY(!window.watchAction(true)->isEnabled());
    QVERIFY(window.watchAction(false)->isEnabled());
    // The row shows that it is watched; its neighbours do not.
    QVERIFY(!window.table()->item(3, MDIPara::ColMemory)->icon().isNull());
    QVERIFY(window.table()->item(2, MDIPara::ColMemory)->icon().isNull());
    QVERIFY(window.table()->item(4, MDIPara::ColMemory)->icon().isNull());
}

quint64 TstParaWatch::requestsDuring(int ms)
{
    const quint64 before = requests();
    QTest::qWait(ms);
    return requests() - before;
}

void TstParaWatch::watchedRowFollowsDrive()
{
    DemoDrive demo(m_dis, m_series);
    QVERIFY(demo.connect());
    Notice::Recorder notices;
    MDIPara window(m_dis, m_series);
    window.InitUI();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    watchRow3(window);
    if (QTest::currentTestFailed())
        return;
    const int row = m_series.catalogue().GetParaRow(0, 3);
    QTableWidgetItem *memory = window.table()->item(3, MDIPara::ColMemory);

    // Never uploaded: the first read makes it a value from the drive.
    QTRY_COMPARE_WITH_TIMEOUT(int(window.store().origin(row)), int(ParaStore::Origin::Drive), 2000);
    QVERIFY(!window.store().known(m_series.catalogue().GetParaRow(0, 2)));

    for (qint32 value : {4321, 1234}) {
        QVERIFY(writeDrive(0, 3, value));
        QTRY_COMPARE_WITH_TIMEOUT(window.store().value(row), value, 2000);
        QCOMPARE(memory->text(), m_series.catalogue().FormatValue(row, value));
        QVERIFY(!window.store().unwritten(row));
    }

    // Stopped: the drive's next value is not fetched.
    window.table()->setCurrentCell(3, MDIPara::ColCode);
    window.watchAction(false)->trigger();
    QVERIFY(!window.watched(row));
    QVERIFY(!window.watchTimer()->isActive());
    QVERIFY(memory->icon().isNull());
    QVERIFY(writeDrive(0, 3, 2222));
    QTest::qWait(1200);
    QCOMPARE(window.store().value(row), 1234);
    QVERIFY(notices.messages().isEmpty());
}

void TstParaWatch::hiddenWindowReadsNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("window hidden") << "window";
    QTest::newRow("sub-window minimised") << "minimised";
}

void TstParaWatch::hiddenWindowReadsNothing()
{
    QFETCH(QString, how);
    DemoDrive demo(m_dis, m_series);
    QVERIFY(demo.connect());
    Notice::Recorder notices;
    QMdiArea area;
    auto *window = new MDIPara(m_dis, m_series);
    QMdiSubWindow *sub = area.addSubWindow(window);
    window->InitUI();
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    watchRow3(*window);
    if (QTest::currentTestFailed())
        return;

    // About twice a second, one register pair each time.
    const quint64 shown = requestsDuring(2000);
    QVERIFY2(shown >= 3 && shown <= 6, qPrintable(QString::number(shown)));

    if (how == "window")
        window->hide();
    else
        sub->showMinimized();
    QVERIFY(!window->isVisible());
    QVERIFY(!window->watchTimer()->isActive());
    QVERIFY(DemoDrive::waitIdle(m_dis));
    QCOMPARE(requestsDuring(1500), quint64(0));

    if (how == "window")
        window->show();
    else
        sub->showNormal();
    QVERIFY(window->watchTimer()->isActive());
    QVERIFY(requestsDuring(1200) >= 2);
    QVERIFY(notices.messages().isEmpty());
}

void TstParaWatch::unwrittenEditIsKept()
{
    DemoDrive demo(m_dis, m_series);
    QVERIFY(demo.connect());
    Notice::Recorder notices;
    MDIPara window(m_dis, m_series);
    window.InitUI();
    window.show();
    watchRow3(window);
    if (QTest::currentTestFailed())
        return;
    const int row = m_series.catalogue().GetParaRow(0, 3);
    QTRY_VERIFY_WITH_TIMEOUT(window.store().known(row), 2000);

    window.getInputData(0, 3, 4000);
    QVERIFY(window.store().unwritten(row));
    QVERIFY(writeDrive(0, 3, 4321));
    // The drive's value is read and told beside the row; the edit stays.
    QTRY_COMPARE_WITH_TIMEOUT(window.store().driveValue(row), 4321, 2000);
    QVERIFY(requestsDuring(1000) >= 1);
    QCOMPARE(window.store().value(row), 4000);
    QVERIFY(window.store().unwritten(row));
    QTableWidgetItem *memory = window.table()->item(3, MDIPara::ColMemory);
    QCOMPARE(memory->text(), m_series.catalogue().FormatValue(row, 4000));
    QVERIFY2(memory->toolTip().contains(m_series.catalogue().FormatValue(row, 4321)), qPrintable(memory->toolTip()));
    QVERIFY(!window.table()->item(3, MDIPara::ColCode)->icon().isNull());
    // Nothing was written: the drive keeps its own value.
    QVERIFY(DemoDrive::waitIdle(m_dis));
    QCOMPARE(readDriveValues("ttySIM0", parameterAddress(0, 3), 1), QVector<qint32>{4321});

    // Written by the download, the row is the drive's again and follows it.
    window.toolButton("PbDownLoadAll")->click();
    QTRY_COMPARE_WITH_TIMEOUT(window.commState(), int(MDIPara::CommIdle), 20000);
    QVERIFY(!window.store().unwritten(row));
    QVERIFY(writeDrive(0, 3, 3333));
    QTRY_COMPARE_WITH_TIMEOUT(window.store().value(row), 3333, 2000);
}

void TstParaWatch::uploadHoldsTheLink()
{
    DemoDrive demo(m_dis, m_series);
    // A slow drive: the upload spans several ticks.
    QVERIFY(demo.connect({"--fault", "delay:100"}));
    Notice::Recorder notices;
    MDIPara window(m_dis, m_series);
    window.InitUI();
    window.show();
    watchRow3(window);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(window.store().known(m_series.catalogue().GetParaRow(0, 3)), 2000);

    int chunks = 0;
    for (int i = 0; i < window.groupTree()->topLevelItemCount(); ++i) {
        const int n = m_series.catalogue().GetGroupFuncNum(MDIPara::GroupOfName(window.groupTree()->topLevelItem(i)->text(0)));
        chunks += (n + MDIPara::ChunkSize - 1) / MDIPara::ChunkSize;
    }
    QVERIFY(DemoDrive::waitIdle(m_dis));
    const quint64 before = requests();
    // Counted as the upload ends, before any tick after it.
    quint64 atEnd = 0;
    connect(window.statusBar(), &QStatusBar::messageChanged, this, [&atEnd](const QString &text) {
        if (text == QLatin1String("Upload OK"))
            atEnd = requests();
    });
    QElapsedTimer took;
    took.start();
    window.toolButton("pbReadAll")->click();
    QTRY_COMPARE_WITH_TIMEOUT(window.commState(), int(MDIPara::CommIdle), 60000);
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Upload OK"));
    QVERIFY2(took.elapsed() > 3 * MDIPara::WatchMs, qPrintable(QString::number(took.elapsed())));
    // Only the upload's requests: the ticks meanwhile were skipped, not
    // started between its requests.
    QCOMPARE(atEnd - before, quint64(chunks));
    QVERIFY(requestsDuring(1200) >= 2);
}

QTEST_MAIN(TstParaWatch)
#include "tst_parawatch.moc"
