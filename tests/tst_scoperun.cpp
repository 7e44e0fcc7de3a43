// Scope runs end to end against the simulated drive: the drive's live monitor
// values over Modbus-RTU, the keypad display over KeyBus, the simulated wave,
// and STOP taking in what was still queued.

#include "acquisition.h"
#include "demodialog.h"
#include "testdispatcher.h"
#include "notice.h"
#include "plot.h"
#include "plotwin.h"
#include "scopechoice.h"
#include "scopecurve.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

class TstScopeRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void modbusRecordsMonitorValues();
    void simulationAndStopTakesQueuedRows();
    void keyBusRecordsDisplay();
    void canStartsNothing();
    void figuresCountPeriodsWithoutRows_data();
    void figuresCountPeriodsWithoutRows();
    void outageMovesTheFigures();

private:
    TestDispatcher m_comDis;
    QScopedPointer<Notice::Recorder> m_notices;
};

void TstScopeRun::init()
{
    m_notices.reset(new Notice::Recorder);
}

void TstScopeRun::cleanup()
{
    // A worker left running would go on reopening its port by name in the
    // next test's directory and could take that test's drive.
    m_comDis.get().serialWorker().StopThread();
    m_notices.reset();
}

void TstScopeRun::modbusRecordsMonitorValues()
{
    DemoDrive demo(m_comDis.get());
    QVERIFY(demo.connect({"--monitor", "7"}));
    PlotWin win(m_comDis.get());
    win.setCatalogue(&demo.series().catalogue());
    // Output frequency, current, bus voltage and speed of the monitor group.
    QVERIFY(ChooseParameter(win, 0, "P7:0 - "));
    QVERIFY(ChooseParameter(win, 1, "P7:2 - "));
    QVERIFY(ChooseParameter(win, 2, "P7:3 - "));
    QVERIFY(ChooseParameter(win, 3, "P7:4 - "));
    // A stopped scope has nothing to take: it does not tick.
    QVERIFY(!win.refreshTimer()->isActive());
    win.toolButton("START")->click();
    QVERIFY(win.isRunning());
    QVERIFY(win.refreshTimer()->isActive());
    const SampleStore &rec = win.plot()->samples();
    QTRY_VERIFY_WITH_TIMEOUT(rec.rows() >= 40, 20000);
    // The run's answers tell the main window the drive is there.
    QTRY_VERIFY2_WITH_TIMEOUT(m_comDis.get().LinkStatusText().endsWith(": connected"),
                              qPrintable(m_comDis.get().LinkStatusText()), 5000);
    win.toolButton("STOP ")->click();
    QVERIFY(!win.isRunning());
    QVERIFY(!win.refreshTimer()->isActive());
    QVERIFY2(win.readOut()->text().startsWith("Newest ") && win.readOut()->text().contains(" · CH1 "), qPrintable(win.readOut()->text()));

    const size_t n = rec.rows();
    QVERIFY(rec.timeRises());
    QVERIFY(rec.time(n - 1) > rec.time(0));
    // The motor ramps from standstill towards its 50 Hz set point at 5 Hz/s;
    // the bus voltage of a 400 V drive sits around 540 V.
    QVERIFY(rec.value(0, n - 1) > rec.value(0, 0));
    for (size_t i = 0; i < n; ++i) {
        QVERIFY2(rec.value(0, i) >= 0 && rec.value(0, i) <= 50.0, qPrintable(QString::number(rec.value(0, i))));
        QVERIFY(rec.value(1, i) >= 0);
        QVERIFY2(rec.value(2, i) > 400 && rec.value(2, i) < 700, qPrintable(QString::number(rec.value(2, i))));
        QVERIFY(rec.value(3, i) >= 0);
    }
    QVERIFY(m_notices->messages().isEmpty());
}

void TstScopeRun::simulationAndStopTakesQueuedRows()
{
    DemoDrive demo(m_comDis.get());
    QVERIFY(demo.connect());
    PlotWin win(m_comDis.get());
    win.setCatalogue(&demo.series().catalogue());
    win.timePanel().ckSimulation->setChecked(true);
    win.toolButton("START")->click();
    const SampleStore &rec = win.plot()->samples();
    QTRY_VERIFY_WITH_TIMEOUT(rec.rows() >= 20, 20000);
    // The refresh pauses; rows pile up in the worker's queue.
    win.setRefreshTicks(false);
    ComThread &worker = m_comDis.get().serialWorker();
    QTRY_VERIFY_WITH_TIMEOUT(worker.queuedRows() >= 20, 20000);
    const size_t shown = rec.rows();
    const size_t queued = worker.queuedRows();
    win.toolButton("STOP ")->click();
    QVERIFY(rec.rows() >= shown + queued);
    QCOMPARE(worker.queuedRows(), size_t(0));
    // CH2..CH4 are -2, 3 and -4 times CH1.
    for (size_t i = 0; i < rec.rows(); ++i) {
        const double v = rec.value(0, i);
        QVERIFY(std::abs(rec.value(1, i) + 2 * v) < 1e-9);
        QVERIFY(std::abs(rec.value(2, i) - 3 * v) < 1e-9);
        QVERIFY(std::abs(rec.value(3, i) + 4 * v) < 1e-9);
        QVERIFY(std::abs(v) <= 10.0);
    }
    QVERIFY(rec.value(0, rec.rows() - 1) != rec.value(0, 1));
}

void TstScopeRun::keyBusRecordsDisplay()
{
    DemoDialog demo(m_comDis.get());
    QVERIFY(demo.loadCatalogue());
    demo.drive.reset(new DriveSimProcess({"--link", "ttySIM0", "--keybus", "--keybus-value", "12.34"},
                                         QStringLiteral("KT100.cfg")));
    QVERIFY(demo.drive->start(QStringLiteral("drivesim: keypad")));
    demo.cfg->findChild<QComboBox *>("cBProtocal")->setCurrentIndex(SysCfg::KeyBusItem);
    demo.cfg->show();
    demo.cfg->findChild<QPushButton *>("pBOK")->click();
    // OK reads the catalogue in the background before it opens the link.
    QTRY_COMPARE_WITH_TIMEOUT(m_comDis.get().protocol(), int(ComDis::KeyBusProtocol), 10000);

    PlotWin win(m_comDis.get());
    win.setCatalogue(&demo.series().catalogue());
    // A slower cycle: a loaded machine must not make the listener think the
    // keypad went silent (it reopens the port after 100 silent cycles).
    win.timePanel().cBSampling->setCurrentText("50");
    ScopeRightCtrlPanel &panel = win.channelPanel();
    panel.channelBox(0)->setChecked(true);
    // CH1's scale and offset apply to the keypad's value as to any channel.
    panel.channelButton(0)->click();
    panel.scaleBox()->setValue(2);
    panel.offsetBox()->setValue(1);
    win.toolButton("START")->click();
    QVERIFY(win.isRunning());
    QCOMPARE(win.timePanel().dSBYMax->value(), 1000.0);
    QVERIFY(panel.channelBox(0)->isChecked());
    for (int c = 1; c < 4; ++c) {
        QVERIFY(!panel.channelBox(c)->isChecked());
        QVERIFY(!panel.ChannelEnable[c]);
    }
    QVERIFY(TestDir::logTexts().contains("KEYBORAD_BUS start scope"));
    const SampleStore &rec = win.plot()->samples();
    QTRY_VERIFY2_WITH_TIMEOUT(rec.rows() >= 5, qPrintable(TestDir::logTexts().join('\n')), 20000);
    win.toolButton("STOP ")->click();
    // The keypad bus has no period: the status bar tells the rows per second.
    const QString figures = win.findChild<QLabel *>("lbAcquisition")->text();
    QVERIFY2(win.run().acquisition().rowsPerSecond() > 0, qPrintable(figures));
    QVERIFY2(figures.endsWith(" rows/s") && !figures.startsWith("0.0 "), qPrintable(figures));
    for (size_t i = 0; i < rec.rows(); ++i) {
        QCOMPARE(rec.value(0, i), 12.34 * 2 + 1);
        QCOMPARE(rec.value(1, i), 0.0);
    }
    // The next refresh hides the disabled channels' curves.
    win.RefreshUI();
    QVERIFY(win.plot()->curve(0)->isVisible());
    QVERIFY(!win.plot()->curve(3)->isVisible());
}

// Without scope support nothing starts; Save and Load stay usable.
void TstScopeRun::canStartsNothing()
{
    TestDir dir;
    m_comDis.get().OpenCan(); // no adapter library here: it says so and the protocol is CAN
    PlotWin win(m_comDis.get());
    win.toolButton("START")->click();
    QVERIFY(!win.isRunning());
    QCOMPARE(win.toolButton("START")->text(), QStringLiteral("START"));
    QVERIFY(win.toolButton("Save")->isEnabled());
    QVERIFY(win.toolButton("Load")->isEnabled());
    QVERIFY(TestDir::logTexts().contains("-----1"));
}

// Rows on a 10 ms grid: jitter inside a period is no loss, a period
// without a row is one; an outage counts as it lasts.
void TstScopeRun::figuresCountPeriodsWithoutRows_data()
{
    QTest::addColumn<QVector<double>>("times");
    QTest::addColumn<double>("now");
    QTest::addColumn<int>("lost");
    QTest::addColumn<int>("gaps");
    QTest::newRow("on the grid") << QVector<double>{1, 11, 21, 31, 41} << 45.0 << 0 << 0;
    QTest::newRow("jitter inside the periods") << QVector<double>{1, 18, 21, 38, 41, 49} << 55.0 << 0 << 0;
    QTest::newRow("one row missing") << QVector<double>{1, 11, 31, 41} << 45.0 << 1 << 0;
    QTest::newRow("three missing: a gap") << QVector<double>{1, 11, 51, 61} << 65.0 << 3 << 1;
    // Nothing since 21 ms: the periods at 31..81 have passed without a row
    // (the one at 91 may still be answered).
    QTest::newRow("an outage going on") << QVector<double>{1, 11, 21} << 100.0 << 6 << 1;
    QTest::newRow("no answer from the start") << QVector<double>{} << 100.0 << 10 << 1;
}

void TstScopeRun::figuresCountPeriodsWithoutRows()
{
    QFETCH(QVector<double>, times);
    QFETCH(double, now);
    QFETCH(int, lost);
    QFETCH(int, gaps);
    Acquisition a;
    a.start(10);
    for (double t : times)
        a.take(t);
    a.until(now);
    QCOMPARE(int(a.lost), lost);
    QCOMPARE(int(a.gaps), gaps);
    QCOMPARE(int(a.rows), times.size());
}

// A drive that stops answering during a run: the figures go on counting
// what is lost while no row comes.
void TstScopeRun::outageMovesTheFigures()
{
    DemoDrive demo(m_comDis.get());
    QVERIFY(demo.connect({"--monitor", "7"}));
    PlotWin win(m_comDis.get());
    win.setCatalogue(&demo.series().catalogue());
    QVERIFY(ChooseParameter(win, 0, "P7:0 - "));
    win.timePanel().cBSampling->setCurrentText("50");
    win.toolButton("START")->click();
    QVERIFY(win.isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(win.plot()->samples().rows() >= 10, 20000);
    QCOMPARE(demo.drive->stop(), 0);
    QLabel *figures = win.findChild<QLabel *>("lbAcquisition");
    QTRY_VERIFY_WITH_TIMEOUT(win.run().acquisition().lost >= 10, 10000);
    const QString first = figures->text();
    const quint64 rows = win.run().acquisition().rows;
    QTRY_VERIFY_WITH_TIMEOUT(figures->text() != first, 5000);
    QCOMPARE(win.run().acquisition().rows, rows);
    QVERIFY2(figures->text().contains(" gaps") && !figures->text().contains(" 0 gaps"), qPrintable(figures->text()));
    win.toolButton("STOP ")->click();
}

QTEST_MAIN(TstScopeRun)
#include "tst_scoperun.moc"
