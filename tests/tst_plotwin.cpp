// The scope window without a drive: construction, the time window as rows
// arrive, Time/DIV, the dials of both panels, the channel panel and its
// parameter chooser, and what START hands the worker.

#include "demodrive.h"
#include "testdispatcher.h"
#include "silentlink.h"
#include "notice.h"
#include "plot.h"
#include "plotwin.h"
#include "scopecurve.h"
#include "scopeview.h"
#include "zoomer.h"
#include "testdir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QFileDialog>
#include <QTimer>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <qwt_plot_legenditem.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_picker.h>
#include <qwt_scale_div.h>

// Qt Test fixture for the scope window; Qt Test runs the private slots in the order they are
// declared, so the dial test that expects the shared last positions to start at 0 must stay above
// timeDial, samplingDial and channelDials, which all move dials.
class TstPlotWin : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startNeedsALinkAndEndsWithIt();
    // First: the dials' shared last positions start at 0 in a fresh program.
    void firstDialMoveCountsFromZero();
    void construction();
    void scrolling_data();
    void scrolling();
    void timeDivChangeKeepsNewestInView();
    void timeDial_data();
    void timeDial();
    void samplingDial_data();
    void samplingDial();
    void channelText_data();
    void channelText();
    void channelEditing();
    void channelDials();
    void enableButtonAndBoxes();
    void chooser();
    void chooserWithoutCatalogue();
    void startHandsChannelsToWorker();
    void silentLineIsNamedWhileRunning();
    void stoppedWindow();
    void triggeredView_data();
    void triggeredView();
    void holdKeepsViewWhileRecording();
    void valueAxisModes();
    void bandsDrawEachChannelInItsBand();
    void autoscaleFollowsTheScrollingWindow();
    void legendDescribesRecording();
    void keypadRunLeavesChannelsForTheNextDriveRun();
    void loadDialogSaysLoad();
    void legendHidesNoCurve();
    void channelSetupKeptForTheNextStart();

private:
    void startRun();
    void feed(double seconds);
    // Opened lazily by startRun and kept for the rest of the test, so a second START in the same
    // test reuses the line; cleanup releases it only after the window is gone.
    QScopedPointer<SilentLink> m_line;

    // Lives as long as the fixture, not one test: every window of every test is built on this one
    // dispatcher, so whatever state it and its worker hold carries from one test to the next.
    TestDispatcher m_comDis;
    QScopedPointer<TestDir> m_dir;
    QScopedPointer<Notice::Recorder> m_notices;
    // Rebuilt for each test by init, so no test sees another's recording, channel panel or run
    // state.
    QScopedPointer<PlotWin> m_win;
};

void TstPlotWin::init()
{
    // Created before the window and destroyed after it in cleanup, so the window's whole life
    // falls inside this TestDir's.
    m_dir.reset(new TestDir);
    // Installed before the window is built, so notices raised during construction are captured
    // too; chooserWithoutCatalogue counts on construction raising none, since it expects exactly
    // one message.
    m_notices.reset(new Notice::Recorder);
    m_win.reset(new PlotWin(m_comDis.get()));
    // Rows come from the tests, not from the timer.
    m_win->setRefreshTicks(false);
}

void TstPlotWin::cleanup()
{
    // startPlot toggles the run, so on a running window it stops it; this returns the shared
    // worker from ScopeLoop to ParaLoop before the next test, which would otherwise start with the
    // scope loop still set.
    if (m_win && m_win->isRunning())
        m_win->startPlot();
    // Teardown runs in reverse order of use: the window goes before the recorder it reports to,
    // and the line is closed last, after nothing can use it.
    m_win.reset();
    m_notices.reset();
    m_dir.reset();
    m_line.reset();
}

// START with Modbus-RTU on a line nobody answers: the run starts and the
// rows come from the tests.
void TstPlotWin::startRun()
{
    // A test calling startRun twice opens the line once; when open fails, the dispatcher's last
    // failure text becomes the failure message.
    if (!m_line) {
        m_line.reset(new SilentLink(m_comDis.get()));
        QVERIFY2(m_line->open(), qPrintable(m_comDis.get().LastFailure()));
    }
    m_win->startPlot();
    QVERIFY(m_win->isRunning());
}

// START without a working link says why and stays START, the recording kept;
// a new link (here: the settings' OK) ends a run, keeping what it recorded.
void TstPlotWin::startNeedsALinkAndEndsWithIt()
{
    m_notices.reset(); // the old recorder goes first, or it would take the new one's place
    m_notices.reset(new Notice::Recorder(Notice::Discard)); // START's question on the unsaved row
    // A row at 1 s leaves an unsaved recording, which makes START ask its question before checking
    // the link; Discard answers it.
    feed(1);
    // The port does not exist, so SetProtocal fails and no link is open when START is pressed.
    QVERIFY(!m_comDis.get().SetProtocal("ttyNOPE0", 19200, 'N', 8, 1, 5, ComDis::ModbusRtuProtocol, 5));
    // Only notices raised from here on are counted, so the two expected are the question and the
    // reason START refused.
    int seen = m_notices->messages().size();
    m_win->startPlot();
    QVERIFY(!m_win->isRunning());
    QCOMPARE(m_win->toolButton("START")->text(), QStringLiteral("START"));
    QCOMPARE(m_notices->messages().size(), seen + 2);
    QCOMPARE(m_notices->messages().at(seen).kind, Notice::Kind::Question);
    QVERIFY2(m_notices->messages().last().text.startsWith("The scope cannot start: the link is not open (port "),
             qPrintable(m_notices->messages().last().text));
    // The refused START leaves the one recorded row in place.
    QCOMPARE(m_win->plot()->samples().rows(), size_t(1));

    // This START asks about the unsaved row again, and Discard answers it; the row fed at 2 s is
    // the only one recorded in the run.
    startRun();
    feed(2);
    QCOMPARE(m_comDis.get().serialWorker().loopMode(), int(ComThread::ScopeLoop));
    seen = m_notices->messages().size();
    // Reconfiguring to KeyBus on the same open line counts as a new link: it ends the run, puts
    // the worker back in ParaLoop and raises exactly one notice.
    QVERIFY(m_comDis.get().SetProtocal(m_line->line().slaveName().toLocal8Bit(), 19200, 'N', 8, 1, 5, ComDis::KeyBusProtocol, 5));
    QVERIFY(!m_win->isRunning());
    QCOMPARE(m_comDis.get().serialWorker().loopMode(), int(ComThread::ParaLoop));
    QCOMPARE(m_notices->messages().size(), seen + 1);
    QVERIFY(m_notices->messages().last().text.startsWith("The link changed (KeyBus "));
    QCOMPARE(m_win->plot()->samples().rows(), size_t(1));
}

void TstPlotWin::feed(double seconds)
{
    // The fifth element is the sample time in milliseconds; feed(1.3) passes 1300, which the
    // window reports as currentTime 1.3 s. The four channel values are fixed at 1 to 4.
    const double row[5] = {1, 2, 3, 4, seconds * 1000};
    m_win->TakeRow(row);
}

void TstPlotWin::firstDialMoveCountsFromZero()
{
    // The spin box starts at 0.1 and the dial's last position is 0, so moving it to 30 counts 30
    // steps of 0.05, giving 0.1 + 1.5.
    QDoubleSpinBox *div = m_win->timePanel().dSBTimeDiv;
    m_win->timePanel().dialTimeDiv->setValue(30);
    QCOMPARE(div->value(), 0.1 + 1.5);
}

void TstPlotWin::construction()
{
    QCOMPARE(m_win->windowTitle(), QStringLiteral("KT Scope"));
    QVERIFY(m_win->isWindow());
    QStringList texts;
    // Qt's own tool-bar extension button is skipped, so the list holds only the window's buttons,
    // in the order findChildren returns them.
    for (QToolButton *b : m_win->findChildren<QToolButton *>())
        if (b->objectName() != "qt_toolbar_ext_button")
            texts << b->text();
    QCOMPARE(texts, (QStringList{"Load", "Save", "Print", "Export", "Export CSV", "Drag", "Default", "Zoom", "Measure",
                                 "START", "Hold", "Setting"}));
    QVERIFY(m_win->toolButton("Measure")->isCheckable());
    QVERIFY(!m_win->toolButton("Measure")->isChecked());
    QVERIFY(m_win->toolButton("Drag")->isCheckable());
    QVERIFY(m_win->toolButton("Zoom")->isCheckable());
    QCOMPARE(m_win->statusBar()->currentMessage(), QStringLiteral("Cursor Pos: Press left mouse button in plot region"));
    // Cursor mode: the picker on, zoomers and panner off.
    QVERIFY(m_win->picker()->isEnabled());
    QVERIFY(!m_win->zoomer(0)->isEnabled());
    QVERIFY(!m_win->panner()->isEnabled());
    // The worker samples every 10 ms from start-up on.
    QCOMPARE(m_win->timePanel().cBSampling->currentText(), QStringLiteral("10"));
    QCOMPARE(m_comDis.get().serialWorker().samplingTime(), 10);
    // Ten divisions of the default 0.1 s give an initial time axis of 0 to 1 s.
    const QwtScaleDiv x = m_win->plot()->axisScaleDiv(QwtPlot::xBottom);
    QCOMPARE(x.lowerBound(), 0.0);
    QCOMPARE(x.upperBound(), 1.0);
    const QwtScaleDiv y = m_win->plot()->axisScaleDiv(QwtPlot::yLeft);
    QCOMPARE(y.lowerBound(), -100.0);
    QCOMPARE(y.upperBound(), 100.0);
    QCOMPARE(m_win->plot()->axisTitle(QwtPlot::xBottom).text(), QStringLiteral("Time(seconds)"));
    // The panels sit in tool bars on either side.
    QCOMPARE(m_win->toolBarArea(qobject_cast<QToolBar *>(m_win->channelPanel().parentWidget())), Qt::RightToolBarArea);
    QCOMPARE(m_win->toolBarArea(qobject_cast<QToolBar *>(m_win->timePanel().parentWidget())), Qt::LeftToolBarArea);
}

void TstPlotWin::scrolling_data()
{
    // The view is ten divisions wide and ends at 10 × div or at the newest sample, whichever is
    // later: div 0.1 with newest 1.3 gives 0.3..1.3, and div 50 with newest 3600 gives 3100..3600.
    QTest::addColumn<double>("div");
    QTest::addColumn<double>("newest");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::newRow("still inside the first ten divisions") << 0.1 << 0.8 << 0.0 << 1.0;
    QTest::newRow("exactly at the edge") << 0.1 << 1.0 << 0.0 << 1.0;
    QTest::newRow("past the edge: window ends at the newest") << 0.1 << 1.3 << 0.3 << 1.3;
    QTest::newRow("long run, wide time base") << 50.0 << 3600.0 << 3100.0 << 3600.0;
}

void TstPlotWin::scrolling()
{
    QFETCH(double, div);
    QFETCH(double, newest);
    QFETCH(double, min);
    QFETCH(double, max);
    m_win->timePanel().dSBTimeDiv->setValue(div);
    startRun();
    // Eight rows at newest × i / 8 for i = 0..7, then the newest itself, give the nine rows
    // checked at the end.
    for (int i = 0; i < 8; ++i)
        feed(newest * i / 8);
    feed(newest);
    m_win->RefreshUI();
    QCOMPARE(m_win->currentTime(), newest);
    // qFuzzyCompare cannot compare against 0, so both sides are shifted by 1 wherever min may be
    // 0.
    QVERIFY(qFuzzyCompare(m_win->windowMin() + 1, min + 1));
    QVERIFY(qFuzzyCompare(m_win->windowMax(), max));
    const QwtScaleDiv x = m_win->plot()->axisScaleDiv(QwtPlot::xBottom);
    QVERIFY(qFuzzyCompare(x.lowerBound() + 1, min + 1));
    QVERIFY(qFuzzyCompare(x.upperBound(), max));
    QCOMPARE(m_win->plot()->samples().rows(), size_t(9));
}

void TstPlotWin::timeDivChangeKeepsNewestInView()
{
    startRun();
    feed(1.3);
    m_win->RefreshUI();
    // A 1.0 div makes the window 10 s wide, more than the 1.3 s recorded, so it starts at 0; back
    // at 0.1 the window is 1 s and ends at the newest, giving 0.3..1.3. The spin box change moves
    // the window at once, without a RefreshUI.
    m_win->timePanel().dSBTimeDiv->setValue(1.0);
    QCOMPARE(m_win->windowMin(), 0.0);
    QCOMPARE(m_win->windowMax(), 10.0);
    QCOMPARE(m_win->plot()->axisScaleDiv(QwtPlot::xBottom).upperBound(), 10.0);
    m_win->timePanel().dSBTimeDiv->setValue(0.1);
    QVERIFY(qFuzzyCompare(m_win->windowMin(), 0.3));
    QVERIFY(qFuzzyCompare(m_win->windowMax(), 1.3));
}

void TstPlotWin::timeDial_data()
{
    // The dial moves in steps of 0.05 and wraps: 95 to 3 is 8 steps forward (1.0 + 0.4 = 1.4), 3
    // to 95 is 8 steps back (0.6), and the result is clamped to 0.001..100000.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("expected");
    QTest::newRow("95 -> 3 passes 99 forwards") << 95 << 3 << 1.0 << 1.4;
    QTest::newRow("3 -> 95 passes 0 backwards") << 3 << 95 << 1.0 << 0.6;
    QTest::newRow("plain turn") << 40 << 50 << 1.0 << 1.5;
    QTest::newRow("never below 0.001") << 60 << 20 << 0.1 << 0.001;
    QTest::newRow("never above 100000") << 20 << 60 << 99999.5 << 100000.0;
}

void TstPlotWin::timeDial()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(double, start);
    QFETCH(double, expected);
    QDial *dial = m_win->timePanel().dialTimeDiv;
    QDoubleSpinBox *div = m_win->timePanel().dSBTimeDiv;
    // The dial is moved to `from` before the spin box is set, because that move itself changes the
    // spin box; only the final from-to move acts on `start`.
    dial->setValue(from);
    div->setValue(start);
    dial->setValue(to);
    QVERIFY2(qFuzzyCompare(div->value(), expected), qPrintable(QString::number(div->value())));
}

void TstPlotWin::samplingDial_data()
{
    // Dial positions 0..99 select among seven periods; the pairs 14/15 and 42/43 pin the exact
    // positions where the choice steps up.
    QTest::addColumn<int>("dial");
    QTest::addColumn<QString>("period");
    QTest::newRow("14") << 14 << "10";
    QTest::newRow("15") << 15 << "20";
    QTest::newRow("42") << 42 << "50";
    QTest::newRow("43") << 43 << "100";
    QTest::newRow("71") << 71 << "200";
    QTest::newRow("85") << 85 << "500";
    QTest::newRow("99") << 99 << "1000";
}

// Each index change reaches the worker.
void TstPlotWin::samplingDial()
{
    QFETCH(int, dial);
    QFETCH(QString, period);
    m_win->timePanel().dialSampling->setValue(dial);
    QCOMPARE(m_win->timePanel().cBSampling->currentText(), period);
    QCOMPARE(m_comDis.get().serialWorker().samplingTime(), period.toInt());
}

void TstPlotWin::channelText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("index");
    // The group is the number between P and the first colon, the index the number after it; text
    // without a number gives 0, so "P:4 - x" gives group 0 and index 4, and "P5" gives group 5 and
    // index 0.
    QTest::newRow("chosen parameter") << "P12:3 - Output Current" << 12 << 3;
    QTest::newRow("no leading zeros") << "P1:5 - Output Frequency" << 1 << 5;
    QTest::newRow("colon in the name") << "P7:2 - Speed: rpm" << 7 << 2;
    QTest::newRow("not configured") << "CH1 : Not Configured" << 0 << 0;
    QTest::newRow("group missing") << "P:4 - x" << 0 << 4;
    QTest::newRow("no colon") << "P5" << 5 << 0;
    QTest::newRow("empty") << "" << 0 << 0;
}

void TstPlotWin::channelText()
{
    QFETCH(QString, text);
    QFETCH(int, group);
    QFETCH(int, index);
    ScopeRightCtrlPanel &panel = m_win->channelPanel();
    // Only channel 3's text is set; channel 4 must still read group 0.
    panel.ChannelText[3] = text;
    QCOMPARE(panel.GetChannelGroup(3), group);
    QCOMPARE(panel.GetChannelIndex(3), index);
    QCOMPARE(panel.GetChannelGroup(4), 0);
}

void TstPlotWin::channelEditing()
{
    ScopeRightCtrlPanel &panel = m_win->channelPanel();
    // The flat button marks the channel being edited; the scale and offset boxes show and edit
    // that channel only.
    QVERIFY(panel.channelButton(0)->isFlat());
    QCOMPARE(panel.parameterLabel()->text(), QStringLiteral("  CH1 : Not Configured"));
    panel.channelButton(1)->click();
    QCOMPARE(panel.CurrentChannel, 1);
    QVERIFY(panel.channelButton(1)->isFlat());
    QVERIFY(!panel.channelButton(0)->isFlat());
    panel.scaleBox()->setValue(2.5);
    panel.offsetBox()->setValue(-30);
    // Switching channels stores the boxes' values for the channel left and loads the new one's, so
    // channel 0 shows its defaults of 1 and 0.
    panel.channelButton(0)->click();
    QCOMPARE(panel.scaleBox()->value(), 1.0);
    QCOMPARE(panel.offsetBox()->value(), 0.0);
    panel.channelButton(1)->click();
    QCOMPARE(panel.scaleBox()->value(), 2.5);
    QCOMPARE(panel.offsetBox()->value(), -30.0);
    QCOMPARE(panel.ChannelScale[0], 1.0);
    QCOMPARE(panel.ChannelScale[1], 2.5);
    QCOMPARE(panel.ChannelOffset[1], -30.0);

    // Scale and offset apply to samples taken after the change.
    startRun();
    const double row[5] = {10, 10, 10, 10, 100};
    m_win->TakeRow(row);
    // samples().value(channel, row): channel 1 stores 10 × 2.5 − 30 = −5, while channel 0 keeps
    // its raw 10 at scale 1, offset 0.
    QCOMPARE(m_win->plot()->samples().value(1, 0), 10 * 2.5 - 30);
    QCOMPARE(m_win->plot()->samples().value(0, 0), 10.0);
}

void TstPlotWin::channelDials()
{
    ScopeRightCtrlPanel &panel = m_win->channelPanel();
    // The scale dial wraps from 98 to 2 as 4 steps forward at 0.01 each: 1.0 becomes 1.04.
    panel.scaleDial()->setValue(98);
    panel.scaleBox()->setValue(1.0);
    panel.scaleDial()->setValue(2);
    QVERIFY(qFuzzyCompare(panel.scaleBox()->value(), 1.04));
    // The offset dial wraps from 2 to 98 as 4 steps back at 1 each: 0 becomes −4, stored for
    // channel 0, the one being edited.
    panel.offsetDial()->setValue(2);
    panel.offsetBox()->setValue(0);
    panel.offsetDial()->setValue(98);
    QCOMPARE(panel.offsetBox()->value(), -4.0);
    QCOMPARE(panel.ChannelOffset[0], -4.0);
}

void TstPlotWin::enableButtonAndBoxes()
{
    ScopeRightCtrlPanel &panel = m_win->channelPanel();
    panel.channelButton(1)->click();
    // With channel 1 being edited, the enable button mirrors its box, so unchecking the box
    // unchecks the button.
    panel.channelBox(1)->setChecked(false);
    QVERIFY(!panel.ChannelEnable[1]);
    QVERIFY(!panel.enabledButton()->isChecked());
    // Stopped, the scope does not tick: the curve follows the box at once.
    QVERIFY(!m_win->plot()->curve(1)->isVisible());
    panel.channelBox(1)->setChecked(true);
    QVERIFY(m_win->plot()->curve(1)->isVisible());
    panel.channelBox(1)->setChecked(false);
    // Another channel's box leaves the button alone.
    panel.channelButton(0)->click();
    QVERIFY(panel.enabledButton()->isChecked());
    panel.channelBox(2)->setChecked(false);
    QVERIFY(panel.enabledButton()->isChecked());
    QVERIFY(!panel.ChannelEnable[2]);
    // The button can only switch the edited channel on.
    panel.channelButton(2)->click();
    QVERIFY(!panel.enabledButton()->isChecked());
    panel.enabledButton()->click();
    QVERIFY(panel.ChannelEnable[2]);
    QVERIFY(panel.channelBox(2)->isChecked());
}

void TstPlotWin::chooser()
{
    // The demo catalogue is loaded without any link; the window is given a pointer into demo's
    // catalogue.
    DemoDrive demo(m_comDis.get()); // the demo catalogue through the settings dialog, no link
    QVERIFY(demo.loadCatalogue());
    m_win->setCatalogue(&demo.series().catalogue());
    ScopeRightCtrlPanel &panel = m_win->channelPanel();
    CParameter &chooser = panel.chooser();
    panel.channelButton(2)->click();
    panel.chooserButton()->click();
    QVERIFY(!chooser.isHidden());
    QCOMPARE(chooser.windowTitle(), QStringLiteral("Invert parameter"));
    QTreeWidget *tree = chooser.tree();
    QCOMPARE(tree->headerItem()->text(0), QStringLiteral("Parameter"));
    QStringList groups;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        groups << tree->topLevelItem(i)->text(0);
    QCOMPARE(groups.size(), 8); // F08 is not displayed
    QCOMPARE(groups.at(7), QStringLiteral("U07 Monitoring"));
    QTreeWidgetItem *monitor = tree->topLevelItem(7);
    // The monitoring group lists 17 parameters, each shown as "P<group>:<index> - name".
    QCOMPARE(monitor->childCount(), 17);
    QVERIFY(monitor->child(0)->text(0).startsWith("P7:0 - "));
    QTreeWidgetItem *motor = tree->topLevelItem(1);
    QVERIFY(motor->child(5)->text(0).startsWith("P1:5 - "));

    // A group item changes nothing and keeps the chooser open.
    emit tree->itemClicked(motor, 0);
    QVERIFY(!chooser.isHidden());
    QCOMPARE(panel.ChannelText[2], QStringLiteral("CH3 : Not Configured"));

    // "..." while open only brings it forward: the tree is not rebuilt.
    new QTreeWidgetItem(tree, QStringList{"marker"});
    panel.chooserButton()->click();
    QCOMPARE(tree->topLevelItemCount(), 9);

    const QString text = motor->child(5)->text(0);
    // A click on a parameter item sets channel 3's text, box caption and label, and closes the
    // chooser; group and index are then read back from that text.
    emit tree->itemClicked(motor->child(5), 0);
    QVERIFY(chooser.isHidden());
    QCOMPARE(panel.ChannelText[2], text);
    QCOMPARE(panel.channelBox(2)->text(), text);
    QCOMPARE(panel.parameterLabel()->text(), "  " + text);
    QCOMPARE(panel.GetChannelGroup(2), 1);
    QCOMPARE(panel.GetChannelIndex(2), 5);

    TestDir::clearLog();
    startRun();
    // The log numbers channels from 0, so the third channel appears as "En CH 2".
    QVERIFY(TestDir::logTexts().contains("En CH 2 Group is 1 Index is 5"));
    // The run is stopped and the catalogue pointer cleared because demo, which owns the catalogue,
    // is destroyed at the end of this test.
    m_win->startPlot();
    m_win->setCatalogue(nullptr);
}

void TstPlotWin::chooserWithoutCatalogue()
{
    // Without a catalogue the chooser stays hidden and a single notice is raised; the recorder is
    // fresh from init, so it must be the only message.
    m_win->channelPanel().chooserButton()->click();
    QVERIFY(m_win->channelPanel().chooser().isHidden());
    QCOMPARE(m_notices->messages().size(), 1);
    QCOMPARE(m_notices->messages().at(0).title, QStringLiteral("NO"));
    QCOMPARE(m_notices->messages().at(0).text, QStringLiteral("请选择变频器系列"));
}

// A line that stops answering is named in the window while the run goes
// on; a stopped run no longer promises to go on by itself.
void TstPlotWin::silentLineIsNamedWhileRunning()
{
    startRun();
    QLabel *link = m_win->findChild<QLabel *>("lbScopeLink");
    QVERIFY(link->isHidden());
    // The silent line never answers, so within 10 s the link label appears while the run keeps
    // going; stopping the run hides it again.
    QTRY_VERIFY_WITH_TIMEOUT(!link->isHidden(), 10000);
    QVERIFY2(link->text().startsWith("Link lost: ") && link->text().endsWith("when the drive answers."),
             qPrintable(link->text()));
    QVERIFY(m_win->isRunning());
    m_win->startPlot();
    QVERIFY(!m_win->isRunning());
    QVERIFY(link->isHidden());
}

void TstPlotWin::startHandsChannelsToWorker()
{
    TestDir::clearLog();
    // With channel 4's box unchecked, START hands the worker set-ups for channels 0 to 2 only,
    // each still unconfigured as group 0, index 0.
    m_win->channelPanel().channelBox(3)->setChecked(false);
    startRun();
    // The button is looked up under its running caption "STOP ", trailing space included; Save and
    // Load stay disabled while running.
    QCOMPARE(m_win->toolButton("STOP ")->text(), QStringLiteral("STOP "));
    QVERIFY(!m_win->toolButton("Save")->isEnabled());
    QVERIFY(!m_win->toolButton("Load")->isEnabled());
    QStringList setUps;
    for (const QString &text : TestDir::logTexts())
        if (text.startsWith("En CH"))
            setUps << text;
    QCOMPARE(setUps, (QStringList{"En CH 0 Group is 0 Index is 0", "En CH 1 Group is 0 Index is 0",
                                  "En CH 2 Group is 0 Index is 0"}));
    QVERIFY(TestDir::logTexts().contains("-----2"));
    QCOMPARE(m_comDis.get().serialWorker().loopMode(), int(ComThread::ScopeLoop));
    m_win->startPlot();
    QCOMPARE(m_win->toolButton("START")->text(), QStringLiteral("START"));
    QVERIFY(m_win->toolButton("Save")->isEnabled());
    QCOMPARE(m_comDis.get().serialWorker().loopMode(), int(ComThread::ParaLoop));
}

// Stopped: a tick without rows leaves the read-out alone, and unchecking a
// channel hides its curve without touching the recording.
void TstPlotWin::stoppedWindow()
{
    startRun();
    feed(0.1);
    feed(0.2);
    m_win->startPlot();
    // The read-out is set by hand so that an unchanged text after RefreshUI proves a tick without
    // new rows leaves it alone.
    m_win->readOut()->setText("kept");
    m_win->channelPanel().channelBox(1)->setChecked(false);
    m_win->RefreshUI();
    QCOMPARE(m_win->readOut()->text(), QStringLiteral("kept"));
    QVERIFY(!m_win->plot()->curve(1)->isVisible());
    QVERIFY(m_win->plot()->curve(0)->isVisible());
    // Hiding curve 1 keeps both recorded rows.
    QCOMPARE(m_win->plot()->samples().rows(), size_t(2));
    m_win->channelPanel().channelBox(1)->setChecked(true);
    m_win->RefreshUI();
    QVERIFY(m_win->plot()->curve(1)->isVisible());
}

void TstPlotWin::triggeredView_data()
{
    // pre is the share of the 1 s window shown before the trigger, in percent: 10 places the
    // window at 2.4..3.4 s, 50 at 2.0..3.0 s.
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("pre");
    QTest::addColumn<int>("edge");
    QTest::newRow("normal, a tenth before") << int(Trigger::Normal) << 10.0 << int(Trigger::Rising);
    QTest::newRow("normal, half before, falling") << int(Trigger::Normal) << 50.0 << int(Trigger::Falling);
    QTest::newRow("single ends the run") << int(Trigger::Single) << 25.0 << int(Trigger::Rising);
}

// CH2 sampled as 20 t and shown at scale 0.5 crosses the level 25 (in the
// shown unit) at 2.5 s: the view is the capture around it, with the marker
// there; before it the view waits where it was.
void TstPlotWin::triggeredView()
{
    QFETCH(int, mode);
    QFETCH(double, pre);
    QFETCH(int, edge);
    ScopeRightCtrlPanel &panel = m_win->channelPanel();
    panel.channelButton(1)->click();
    panel.scaleBox()->setValue(0.5);
    m_win->triggerMode()->setCurrentIndex(mode);
    m_win->triggerSource()->setCurrentIndex(1);
    m_win->triggerEdge()->setCurrentIndex(edge);
    // CH2 shown at scale 0.5 reads 10t, or −10t when falling, so levels 25 and −25 are both
    // crossed at t = 2.5 s.
    m_win->triggerLevel()->setValue(edge == Trigger::Rising ? 25 : -25);
    m_win->triggerPre()->setValue(pre);
    startRun();
    const double sign = edge == Trigger::Rising ? 1 : -1;
    // The loop stops early once a Single capture has ended the run; RefreshUI runs every 10 rows,
    // that is every 0.1 s of sample time.
    for (int i = 0; i <= 400 && m_win->isRunning(); ++i) {
        const double t = i * 0.01;
        const double row[5] = {1, sign * 20 * t, 3, 4, t * 1000};
        m_win->TakeRow(row);
        if (i % 10 == 0)
            m_win->RefreshUI();
        if (i == 200) {
            QCOMPARE(m_win->windowMin(), 0.0);
            QCOMPARE(m_win->windowMax(), 1.0);
            QVERIFY2(m_win->triggerState()->text().contains("Waiting for CH2"), qPrintable(m_win->triggerState()->text()));
            QVERIFY(!m_win->plot()->triggerMarker()->isVisible());
        }
    }
    m_win->RefreshUI();
    QCOMPARE(m_win->trigger().captures(), 1);
    QVERIFY(std::abs(m_win->trigger().triggerTime() - 2.5) < 1e-9);
    const double start = 2.5 - pre / 100;
    QVERIFY2(std::abs(m_win->windowMin() - start) < 1e-9, qPrintable(QString::number(m_win->windowMin())));
    QVERIFY(std::abs(m_win->windowMax() - (start + 1)) < 1e-9);
    QVERIFY(std::abs(m_win->plot()->axisScaleDiv(QwtPlot::xBottom).lowerBound() - start) < 1e-9);
    QVERIFY(m_win->plot()->triggerMarker()->isVisible());
    QVERIFY(std::abs(m_win->plot()->triggerMarker()->xValue() - 2.5) < 1e-9);
    if (mode == Trigger::Single) {
        // The run ended right after the capture; the rows are kept.
        QVERIFY(!m_win->isRunning());
        // A single capture ends the run once the window's end, start + 1, has been sampled, so
        // fewer than the full 401 rows are taken.
        QVERIFY(m_win->plot()->samples().rows() < 401);
        QVERIFY(m_win->plot()->samples().time(m_win->plot()->samples().rows() - 1) >= start + 1);
        QCOMPARE(m_win->triggerState()->text(), QStringLiteral("  Held: the capture at 2.500 s"));
        QVERIFY(TestDir::logTexts().contains("Scope run stopped: single capture taken"));
    } else {
        QVERIFY(m_win->isRunning());
        QCOMPARE(m_win->plot()->samples().rows(), size_t(401));
        QVERIFY2(m_win->triggerState()->text().startsWith("  Capture 1 at 2.500 s; waiting for CH2"),
                 qPrintable(m_win->triggerState()->text()));
    }
}

// Hold keeps the view while rows go on into the recording; let go, the view
// catches up.
void TstPlotWin::holdKeepsViewWhileRecording()
{
    startRun();
    // After the row at 0.5 s the view is 0..1 s; Hold freezes it there while 30 rows at 0.6..3.5 s
    // are recorded, 31 rows in all.
    feed(0.5);
    m_win->RefreshUI();
    m_win->toolButton("Hold")->click();
    QVERIFY(m_win->isHolding());
    for (int i = 1; i <= 30; ++i)
        feed(0.5 + i * 0.1);
    m_win->RefreshUI();
    QCOMPARE(m_win->windowMax(), 1.0);
    QCOMPARE(m_win->plot()->samples().rows(), size_t(31));
    m_win->toolButton("Hold")->click();
    QVERIFY(!m_win->isHolding());
    // Releasing Hold moves the view at once to end at the newest row, 3.5 s, one second wide.
    QCOMPARE(m_win->windowMax(), 3.5);
    QVERIFY(qFuzzyCompare(m_win->windowMin(), 2.5));
}

namespace {

// Rows of four very different channels: 0..10, 1000..1500, -1..1 and a flat 5.
void recordFour(PlotWin &win)
{
    // startPlot toggles, so the window must be stopped on entry; 101 rows at 10 ms steps cover
    // 0..1 s, and the run is stopped again on return.
    win.startPlot();
    for (int i = 0; i <= 100; ++i) {
        const double row[5] = {i * 0.1, 1000 + i * 5.0, std::sin(i * 0.3), 5, i * 10.0};
        win.TakeRow(row);
    }
    win.RefreshUI();
    win.startPlot();
}

// The left-axis height a value of `channel` is drawn at.
double drawnAt(const Plot &plot, int channel, double value)
{
    // Gain and shift are the window's mapping of a channel's own values onto the left axis in the
    // current value-axis mode.
    return value * plot.channelGain(channel) + plot.channelShift(channel);
}

} // namespace

void TstPlotWin::valueAxisModes()
{
    // startRun opens the line, then the run is stopped at once so that recordFour's first toggle
    // starts a new run.
    startRun();
    m_win->startPlot();
    recordFour(*m_win);
    m_win->toolButton("Default")->click(); // the whole second
    Plot &plot = *m_win->plot();
    ScopeLeftCtrlPanel &left = m_win->timePanel();
    // One axis: Autoscale fits every channel, with 5 % room.
    left.pBAutoscale->click();
    const SampleStore &s = plot.samples();
    // CH1's lowest is 0 and CH3's sine dips below it, so lo ends at about −1; with hi 1500, room
    // is 5 % of roughly 1501, about 75.
    double lo = 0; // CH3's lowest, the lowest of all
    for (size_t i = 0; i < s.rows(); ++i)
        lo = qMin(lo, s.value(2, i));
    const double hi = 1500;
    const double room = (hi - lo) * 0.05;
    // The padded top, out to the axis's round step.
    const double step = ScopeView::valueStep(lo - room, hi + room);
    QVERIFY(step > 0);
    QVERIFY2(qFuzzyCompare(left.dSBYMax->value(), std::ceil((hi + room) / step) * step),
             qPrintable(QString("%1 step %2").arg(left.dSBYMax->value()).arg(step)));
    QVERIFY(qFuzzyCompare(plot.axisScaleDiv(QwtPlot::yLeft).upperBound(), left.dSBYMax->value()));
    // In one-axis mode no channel is remapped: gain stays 1.
    QCOMPARE(plot.channelGain(0), 1.0);

    // Own scale: every channel spans most of 0..100.
    left.cBYMode->setCurrentIndex(ScopeLeftCtrlPanel::OwnScale);
    QCOMPARE(plot.axisScaleDiv(QwtPlot::yLeft).upperBound(), 100.0);
    const double lows[4] = {0, 1000, lo, 5};
    const double highs[4] = {10, 1500, 1, 5};
    for (int c = 0; c < 4; ++c) {
        const double a = drawnAt(plot, c, lows[c]);
        const double b = drawnAt(plot, c, highs[c]);
        if (c == 3) { // flat: in the middle
            QVERIFY(std::abs(a - 50) < 1e-9);
            continue;
        }
        // Each channel's range plus 5 % room on each side fills 0..100, so its low lands at 100 ×
        // 0.05 / 1.1 = 100/22 ≈ 4.5 and its high at about 95.5; a flat channel has no range and
        // sits at 50.
        QVERIFY2(std::abs(a - 100.0 / 22) < 0.5 && std::abs(b - (100 - 100.0 / 22)) < 0.5,
                 qPrintable(QString("CH%1 %2 %3").arg(c + 1).arg(a).arg(b)));
    }

    // Own band: CH1 on top, each in its quarter; CH3 off leaves three bands.
    left.cBYMode->setCurrentIndex(ScopeLeftCtrlPanel::OwnBand);
    for (int c = 0; c < 4; ++c) {
        // With four channels on, band c spans 100 − 25(c+1) to 100 − 25c, CH1 on top; with CH3 off
        // three bands remain, so CH4 falls in the bottom third, 0..33.3.
        const double top = 100 - 25.0 * c;
        for (double v : {lows[c], highs[c]}) {
            const double y = drawnAt(plot, c, v);
            QVERIFY2(y > top - 25 && y < top, qPrintable(QString("CH%1 %2").arg(c + 1).arg(y)));
        }
    }
    m_win->channelPanel().channelBox(2)->setChecked(false);
    m_win->RefreshUI();
    const double y4 = drawnAt(plot, 3, 5);
    QVERIFY2(y4 > 0 && y4 < 100.0 / 3, qPrintable(QString::number(y4)));
}

// The mapping reaches the picture: in bands, CH1's green is drawn only in
// the top quarter of the canvas.
void TstPlotWin::bandsDrawEachChannelInItsBand()
{
    m_win->resize(1200, 700);
    startRun();
    m_win->startPlot();
    recordFour(*m_win);
    m_win->toolButton("Default")->click();
    // Finds the topmost and bottommost canvas rows holding a strong green pixel and returns them
    // as fractions of the canvas height.
    const auto greenRows = [&]() {
        const QImage image = m_win->plot()->canvas()->grab().toImage();
        int top = image.height();
        int bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.green() > 200 && c.red() < 60 && c.blue() < 60) {
                    top = qMin(top, y);
                    bottom = qMax(bottom, y);
                }
            }
        return qMakePair(double(top) / image.height(), double(bottom) / image.height());
    };
    // One axis from -100 to 100: 0..10 is a thin line in the middle.
    const auto shared = greenRows();
    // On the shared −100..100 axis CH1's 0..10 sits just above the middle, inside 0.4..0.6 of the
    // height.
    QVERIFY2(shared.first > 0.4 && shared.second < 0.6, qPrintable(QString("%1 %2").arg(shared.first).arg(shared.second)));
    m_win->timePanel().cBYMode->setCurrentIndex(ScopeLeftCtrlPanel::OwnBand);
    const auto band = greenRows();
    // In bands CH1 must start near the top, end above the quarter line and span more than 0.15 of
    // the height, so it is drawn as more than a flat line.
    QVERIFY2(band.first < 0.05 && band.second < 0.26 && band.second - band.first > 0.15,
             qPrintable(QString("%1 %2").arg(band.first).arg(band.second)));
}

// "Auto" fits the axis to the window the same refresh scrolled to, not to
// the one before.
void TstPlotWin::autoscaleFollowsTheScrollingWindow()
{
    m_win->timePanel().ckAutoscale->setChecked(true);
    startRun();
    for (int i = 0; i <= 200; ++i) {
        // CH1 is 1000 for the first second and 1 after it; 201 rows at 10 ms end at 2 s, so the
        // refreshed window is 1..2 s.
        const double row[5] = {i < 100 ? 1000.0 : 1.0, 2, 3, 4, i * 10.0};
        m_win->TakeRow(row);
    }
    m_win->RefreshUI();
    QCOMPARE(m_win->windowMin(), 1.0);
    // 1 to 4 with room around, out to the axis's round step of 0.2.
    QVERIFY2(std::abs(m_win->timePanel().dSBYMax->value() - 4.2) < 1e-9,
             qPrintable(QString::number(m_win->timePanel().dSBYMax->value())));
    QVERIFY(std::abs(m_win->timePanel().dSBYMin->value() - 0.8) < 1e-9);
    m_win->plot()->replot();
    // After a replot every major tick must fall on a multiple of the 0.2 step, at least five of
    // them.
    const QList<double> ticks = m_win->plot()->axisScaleDiv(QwtPlot::yLeft).ticks(QwtScaleDiv::MajorTick);
    QVERIFY(ticks.size() >= 5);
    for (double tick : ticks)
        QVERIFY2(std::abs(tick / 0.2 - std::round(tick / 0.2)) < 1e-9, qPrintable(QString::number(tick)));
}

// The legend names each channel of the recording with its unit, scale and
// offset, as recorded; before any recording it follows the panel.
void TstPlotWin::legendDescribesRecording()
{
    DemoDrive demo(m_comDis.get());
    QVERIFY(demo.loadCatalogue());
    m_win->setCatalogue(&demo.series().catalogue());
    ScopeRightCtrlPanel &panel = m_win->channelPanel();
    panel.ChannelText[0] = QStringLiteral("P7:0 - Output frequency");
    panel.channelButton(0)->click();
    panel.scaleBox()->setValue(0.1);
    m_win->RefreshUI();
    const QString first = m_win->plot()->curve(0)->title().text();
    // The unit comes from the catalogue for P7:0; a channel without parameter text is named only
    // by CH number, scale and offset.
    QVERIFY2(first.startsWith("CH1 P7:0 - Output frequency (Hz), scale 0.1, offset 0"), qPrintable(first));
    QCOMPARE(m_win->plot()->curve(1)->title().text(), QStringLiteral("CH2, scale 1, offset 0"));
    startRun();
    feed(0.1);
    m_win->startPlot();
    // The panel moves on; the legend stays with the recording.
    panel.scaleBox()->setValue(2);
    m_win->RefreshUI();
    QCOMPARE(m_win->plot()->curve(0)->title().text(), first);
    QCOMPARE(m_win->recordingSetup().channels[0].unit, QStringLiteral("Hz"));
    m_win->timePanel().cBYMode->setCurrentIndex(ScopeLeftCtrlPanel::OwnScale);
    // In own-scale mode the title ends with the channel's range in its unit, closed by "]".
    QVERIFY2(m_win->plot()->curve(0)->title().text().endsWith(" Hz]"), qPrintable(m_win->plot()->curve(0)->title().text()));
    m_win->setCatalogue(nullptr);
}

// A keypad run samples CH1 alone; the next drive run has CH2..CH4 as the
// user had set them before it.
void TstPlotWin::keypadRunLeavesChannelsForTheNextDriveRun()
{
    m_notices.reset();
    m_notices.reset(new Notice::Recorder(Notice::Discard));
    m_line.reset(new SilentLink(m_comDis.get()));
    // KeyBus on the silent line makes the next START a keypad run, which samples CH1 only, so
    // boxes 2 to 4 are unchecked while it runs.
    QVERIFY(m_comDis.get().SetProtocal(m_line->line().slaveName().toLocal8Bit(), 19200, 'N', 8, 1, 5,
                                       ComDis::KeyBusProtocol, 5));
    ScopeRightCtrlPanel &panel = m_win->channelPanel();
    panel.channelBox(2)->setChecked(false); // the user's own choice
    m_win->startPlot();
    QVERIFY(m_win->isRunning());
    for (int c = 1; c < 4; ++c)
        QVERIFY(!panel.channelBox(c)->isChecked());
    // The keypad run is stopped, the line reopened and START pressed again; the boxes then show
    // the user's choice from before the keypad run, CH3 still off.
    m_win->startPlot();
    QVERIFY(m_line->open()); // Modbus-RTU now
    m_win->startPlot();
    QVERIFY(m_win->isRunning());
    QVERIFY(panel.channelBox(1)->isChecked());
    QVERIFY(!panel.channelBox(2)->isChecked());
    QVERIFY(panel.channelBox(3)->isChecked());
    QCOMPARE(QVector<bool>({panel.ChannelEnable[0], panel.ChannelEnable[1], panel.ChannelEnable[2], panel.ChannelEnable[3]}),
             QVector<bool>({true, true, false, true}));
}

// "Load" asks for a file to load under a title that says so.
void TstPlotWin::loadDialogSaysLoad()
{
    QString title;
    // The file dialog blocks inside the click, so this timer, firing 200 ms later, reads its title
    // and rejects it; if no modal file dialog is open by then, title stays empty and the check
    // below fails.
    QTimer::singleShot(200, [&title] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            title = dialog->windowTitle();
            dialog->reject();
        }
    });
    m_win->toolButton("Load")->click();
    QCOMPARE(title, QStringLiteral("Load Scope File"));
    // Rejecting the dialog loads nothing, so the recording stays empty.
    QCOMPARE(m_win->plot()->samples().rows(), size_t(0));
}

// A curve through the legend's corner is drawn over the legend.
void TstPlotWin::legendHidesNoCurve()
{
    m_win->resize(1200, 700);
    m_win->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_win.data()));
    startRun();
    // CH1 at the top of the axis, where the legend sits (top left).
    for (int i = 0; i <= 1000; ++i) { // at the run's 10 ms
        // CH1 sits at 92, near the axis top where the legend is; the other channels stay low. 1001
        // rows at 10 ms cover 0..10 s.
        const double row[5] = {92, -50, -60, -70, i * 10.0};
        m_win->TakeRow(row);
    }
    m_win->startPlot();
    m_win->toolButton("Default")->click();
    Plot *plot = m_win->plot();
    QVERIFY(plot->legend()->isVisible());
    const QImage image = plot->canvas()->grab().toImage();
    const QRect legend = plot->legend()->geometry(plot->canvas()->contentsRect());
    // The canvas row of the value 92 must cross the legend's box for the check below to mean
    // anything.
    const int y = qRound(plot->canvasMap(QwtPlot::yLeft).transform(92));
    QVERIFY2(legend.contains(legend.center().x(), y), "the curve passes through the legend");
    // Every column across the legend shows the green line.
    int green = 0;
    // x runs from two pixels inside each edge, width − 5 columns in all, each counting if any of
    // the three rows around y shows the green; the threshold of width − 6 allows one column to
    // miss.
    for (int x = legend.left() + 2; x < legend.right() - 2; ++x) {
        bool seen = false;
        for (int dy = -1; dy <= 1; ++dy) {
            const QColor c = image.pixelColor(x, y + dy);
            seen = seen || (c.green() > 110 && c.green() - std::max(c.red(), c.blue()) > 80);
        }
        green += seen ? 1 : 0;
    }
    QVERIFY2(green >= legend.width() - 6, qPrintable(QString("%1 of %2").arg(green).arg(legend.width() - 4)));
}

// The channels' set-up outlives the window: the next one (the program's
// next start in this working directory) shows it again.
void TstPlotWin::channelSetupKeptForTheNextStart()
{
    ScopeRightCtrlPanel &panel = m_win->channelPanel();
    panel.ChannelText[1] = QStringLiteral("P7:3 - Bus voltage");
    panel.channelButton(1)->click();
    panel.scaleBox()->setValue(0.1);
    panel.offsetBox()->setValue(-5);
    panel.channelBox(2)->setChecked(false);
    // The first window is destroyed before the second is built, so the second can only show what
    // outlived the first.
    m_win.reset();
    m_win.reset(new PlotWin(m_comDis.get()));
    ScopeRightCtrlPanel &again = m_win->channelPanel();
    QCOMPARE(again.ChannelText[1], QStringLiteral("P7:3 - Bus voltage"));
    QCOMPARE(again.ChannelText[0], QStringLiteral("CH1 : Not Configured"));
    QCOMPARE(again.ChannelScale[1], 0.1);
    QCOMPARE(again.ChannelOffset[1], -5.0);
    QCOMPARE(again.ChannelScale[0], 1.0);
    QVERIFY(!again.ChannelEnable[2]);
    QVERIFY(!again.channelBox(2)->isChecked());
    QVERIFY(again.channelBox(3)->isChecked());
    QCOMPARE(again.channelBox(1)->text(), QStringLiteral("P7:3 - Bus voltage"));
    // The restored text "P7:3 - Bus voltage" gives group 7, index 3, just as text set by the
    // chooser does.
    QCOMPARE(again.GetChannelGroup(1), 7);
    QCOMPARE(again.GetChannelIndex(1), 3);
}

// Builds the application and runs every private slot once, in declaration order, with init before
// and cleanup after each.
QTEST_MAIN(TstPlotWin)
#include "tst_plotwin.moc"
