// What the scope shows, without a widget: the time window's rules, the
// ranges autoscale fits and where each channel lands on the left axis.

#include "samplestore.h"
#include "scopeview.h"

#include <QtTest>

class TstScopeView : public QObject
{
    Q_OBJECT

private slots:
    void windowFollowsTheNewestUnlessHeldOrZoomed();
    void divisionKeepsTheNewestInView();
    void wholeRecordingInAnyTimeOrder_data();
    void wholeRecordingInAnyTimeOrder();
    void autoscaleFitsTheWindowShown();
    void sharedRangeLeavesHiddenChannelsOut();
    void bandsFollowTheShownChannels();
    void twoViewsShareNothing();
};

namespace {

// A ramp on CH1 (value = 10 * t), a constant on CH2, a spike on CH3 at
// t = 9 s only, CH4 negative; one row every 0.5 s from 0 to 10 s.
void fill(SampleStore &store)
{
    for (int i = 0; i <= 20; ++i) {
        const double t = i * 0.5;
        const double row[4] = {10 * t, 7, i == 18 ? 500.0 : 0.0, -t};
        store.appendRow(t, row);
    }
}

} // namespace

void TstScopeView::windowFollowsTheNewestUnlessHeldOrZoomed()
{
    ScopeView view;
    view.startRun(0.1); // ten divisions of 0.1 s
    QCOMPARE(view.windowMin(), 0.0);
    QCOMPARE(view.windowMax(), 1.0);

    view.setNewest(0.8);
    QVERIFY(!view.follow(0.1)); // still inside
    view.setNewest(1.5);
    QVERIFY(view.follow(0.1));
    QCOMPARE(view.windowMax(), 1.5);
    QCOMPARE(view.windowMin(), 0.5);

    view.setHold(true);
    view.setNewest(3);
    QVERIFY(!view.follow(0.1));
    QCOMPARE(view.windowMax(), 1.5);
    view.setHold(false);
    view.setZoomed(true);
    QVERIFY(!view.follow(0.1));
    QCOMPARE(view.windowMax(), 1.5);
    view.setZoomed(false);
    QVERIFY(view.follow(0.1));
    QCOMPARE(view.windowMax(), 3.0);

    // A new run starts from 0 again, whatever the last one reached.
    view.startRun(0.2);
    QCOMPARE(view.newest(), 0.0);
    QCOMPARE(view.windowMin(), 0.0);
    QCOMPARE(view.windowMax(), 2.0);
}

void TstScopeView::divisionKeepsTheNewestInView()
{
    ScopeView view;
    view.startRun(0.1);
    view.setDivision(0.5);
    QCOMPARE(view.windowMin(), 0.0);
    QCOMPARE(view.windowMax(), 5.0);
    QCOMPARE(view.division(), 0.5);
    view.setNewest(12);
    view.setDivision(0.5);
    QCOMPARE(view.windowMin(), 7.0);
    QCOMPARE(view.windowMax(), 12.0);
    // An empty or reversed window is no window.
    QVERIFY(!view.setWindow(3, 3));
    QVERIFY(!view.setWindow(4, 3));
    QCOMPARE(view.windowMax(), 12.0);
}

void TstScopeView::wholeRecordingInAnyTimeOrder_data()
{
    QTest::addColumn<QVector<double>>("times");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::newRow("rising") << QVector<double>{0.5, 1, 4} << 0.5 << 4.0;
    QTest::newRow("edited by hand") << QVector<double>{3, -2, 8, 1} << -2.0 << 8.0;
    QTest::newRow("one instant") << QVector<double>{5, 5} << 4.5 << 5.5;
}

void TstScopeView::wholeRecordingInAnyTimeOrder()
{
    QFETCH(QVector<double>, times);
    QFETCH(double, min);
    QFETCH(double, max);
    SampleStore store;
    const double row[4] = {1, 2, 3, 4};
    for (double t : times)
        store.appendRow(t, row);
    ScopeView view;
    QVERIFY(view.showWhole(store));
    QCOMPARE(view.windowMin(), min);
    QCOMPARE(view.windowMax(), max);

    ScopeView empty;
    QVERIFY(!empty.showWhole(SampleStore()));
}

void TstScopeView::autoscaleFitsTheWindowShown()
{
    SampleStore store;
    fill(store);
    ScopeView view;
    view.setAxisMode(ScopeView::OwnScale);
    QVERIFY(view.setWindow(0, 4));
    const ScopeView::Shown all{true, true, true, true};
    QVERIFY(view.autoscale(store, all));
    // CH1 rose from 0 to 40 in the window: 5 % room either side.
    QCOMPARE(view.channelLow(0), -2.0);
    QCOMPARE(view.channelHigh(0), 42.0);
    // A flat line gets a tenth of its size around it, at least 1.
    QCOMPARE(view.channelLow(1), 6.0);
    QCOMPARE(view.channelHigh(1), 8.0);
    // The spike at 9 s is outside the window and does not count; a flat 0
    // gets at least 1 either side.
    QCOMPARE(view.channelLow(2), -1.0);
    QCOMPARE(view.channelHigh(2), 1.0);
    // The shared range is only fitted in the shared mode.
    QCOMPARE(view.sharedLow(), -100.0);

    // A window with no rows in it: the whole recording counts.
    QVERIFY(view.setWindow(50, 60));
    QVERIFY(view.autoscale(store, all));
    QCOMPARE(view.channelHigh(2), 500 + 25.0);

    ScopeView nothing;
    QVERIFY(!nothing.autoscale(SampleStore(), all));
    QCOMPARE(nothing.channelHigh(0), 100.0);
}

void TstScopeView::sharedRangeLeavesHiddenChannelsOut()
{
    SampleStore store;
    fill(store);
    ScopeView view;
    QVERIFY(view.setWindow(0, 10));
    // CH1 0..100 and CH4 -10..0 shown, the spike of CH3 hidden: -10..100
    // with room is -15.5..105.5, on steps of 10 that is -20..110.
    QVERIFY(view.autoscale(store, {true, false, false, true}));
    QCOMPARE(view.sharedLow(), -20.0);
    QCOMPARE(view.sharedHigh(), 110.0);
    // Drawn as they are on the shared axis.
    const ScopeView::Mapping m = view.mapping(0, {true, false, false, true});
    QCOMPARE(m.gain, 1.0);
    QCOMPARE(m.offset, 0.0);
}

void TstScopeView::bandsFollowTheShownChannels()
{
    SampleStore store;
    fill(store);
    ScopeView view;
    QVERIFY(view.setWindow(0, 10));
    view.setAxisMode(ScopeView::OwnBand);
    const ScopeView::Shown two{false, true, false, true};
    QVERIFY(view.autoscale(store, two));
    auto at = [&](int c, double value) {
        const ScopeView::Mapping m = view.mapping(c, two);
        return value * m.gain + m.offset;
    };
    // CH2 (first shown) fills the upper half less 5 % of it at each edge,
    // CH4 the lower half.
    QCOMPARE(at(1, view.channelLow(1)), 52.5);
    QCOMPARE(at(1, view.channelHigh(1)), 97.5);
    QCOMPARE(at(3, view.channelLow(3)), 2.5);
    QCOMPARE(at(3, view.channelHigh(3)), 47.5);
    // Own scale: every channel fills 0..100.
    view.setAxisMode(ScopeView::OwnScale);
    QCOMPARE(at(0, view.channelLow(0)), 0.0);
    QCOMPARE(at(0, view.channelHigh(0)), 100.0);
}

void TstScopeView::twoViewsShareNothing()
{
    ScopeView a;
    ScopeView b;
    a.startRun(0.1);
    b.startRun(1);
    a.setNewest(5);
    a.setHold(true);
    QVERIFY(!a.follow(0.1));
    QVERIFY(b.follows());
    QCOMPARE(b.newest(), 0.0);
    QCOMPARE(b.windowMax(), 10.0);
}

QTEST_APPLESS_MAIN(TstScopeView)
#include "tst_scopeview.moc"
