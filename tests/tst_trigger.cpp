// Trigger and capture over rows: edges, levels, the pre-trigger share, the
// modes, and rows that cannot cross.

#include "trigger.h"

#include <QtTest>
#include <cmath>
#include <limits>

using Times = QVector<double>;

// Each test builds a Trigger from Settings, feeds rows through run and checks the trigger times it
// reports, the count of completed captures and the state left after the last row.
class TstTrigger : public QObject
{
    Q_OBJECT

private slots:
    void captures_data();
    void captures();
    void captureHoldsThePreTriggerShare_data();
    void captureHoldsThePreTriggerShare();
    void otherChannelsDoNotTrigger();
    void newSettingsRearm();
};

namespace {

// Stands for a missing sample, so that a row without a value can be shown to be skipped rather
// than to break the crossing.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Feeds `source` on channel `channel` at `step` seconds per row, the other
// channels holding the row number; returns the trigger times of the
// captures in the order they completed.
Times run(Trigger &trigger, const QVector<double> &source, double step, int channel = 0)
{
    Times times;
    // Row i is stamped i * step seconds, and every channel but the source holds i, so a kept row's
    // other channels tell which row it was.
    for (int i = 0; i < source.size(); ++i) {
        double values[Trigger::Channels] = {double(i), double(i), double(i), double(i)};
        values[channel] = source[i];
        // The trigger time is read as soon as feed reports a finished capture, before a later row
        // could start another one.
        if (trigger.feed(i * step, values))
            times << trigger.triggerTime();
    }
    return times;
}

// The 1e-9 tolerance absorbs rounding in interpolated times such as 1.25; sizes are compared
// first, so an extra or missing capture fails outright.
bool near(const Times &got, const Times &want)
{
    if (got.size() != want.size())
        return false;
    for (int i = 0; i < got.size(); ++i)
        if (std::abs(got[i] - want[i]) > 1e-9)
            return false;
    return true;
}

// Joins the times with spaces so that QVERIFY2 can print what was actually found when a row fails.
QString text(const Times &t)
{
    QStringList parts;
    for (double v : t)
        parts << QString::number(v);
    return parts.join(' ');
}

} // namespace

void TstTrigger::captures_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("edge");
    QTest::addColumn<double>("level");
    QTest::addColumn<double>("pre");    // percent
    QTest::addColumn<double>("window"); // seconds; rows are 1 s apart
    QTest::addColumn<QVector<double>>("source");
    // Expected trigger times, in the order the captures completed.
    QTest::addColumn<Times>("triggers");
    QTest::addColumn<int>("state");

    const QVector<double> square{0, 0, 10, 10, 0, 0, 10, 10, 0, 0, 10, 10, 0, 0};
    // Level 2.5 lies between row 1 (0) and row 2 (10), so the time is 1 + 2.5/10 = 1.25; the 2 s
    // window ends at 3.25, before the last row at 5.
    QTest::newRow("rising, interpolated between rows")
        << int(Trigger::Normal) << int(Trigger::Rising) << 2.5 << 0.0 << 2.0 << QVector<double>{0, 0, 10, 10, 10, 10}
        << Times{1.25} << int(Trigger::Armed);
    // The 10-to-0 steps cross 5 halfway between rows 3 and 4, 7 and 8, and 11 and 12.
    QTest::newRow("falling ignores the rising edges")
        << int(Trigger::Normal) << int(Trigger::Falling) << 5.0 << 0.0 << 1.0 << square << Times{3.5, 7.5, 11.5}
        << int(Trigger::Armed);
    QTest::newRow("normal re-arms after each capture")
        << int(Trigger::Normal) << int(Trigger::Rising) << 5.0 << 0.0 << 1.0 << square << Times{1.5, 5.5, 9.5}
        << int(Trigger::Armed);
    // The 6 s capture from 1.5 ends at 7.5, so 5.5 falls inside it; the one started at 9.5 would
    // end at 15.5, past the last row at 13, so it stays Triggered with one capture.
    QTest::newRow("a crossing inside a capture under way is not another")
        << int(Trigger::Normal) << int(Trigger::Rising) << 5.0 << 0.0 << 6.0 << square << Times{1.5} << int(Trigger::Triggered);
    QTest::newRow("single holds the first capture")
        << int(Trigger::Single) << int(Trigger::Rising) << 5.0 << 0.0 << 1.0 << square << Times{1.5} << int(Trigger::Holding);
    QTest::newRow("auto never captures")
        << int(Trigger::Auto) << int(Trigger::Rising) << 5.0 << 0.0 << 1.0 << square << Times{} << int(Trigger::FreeRunning);
    // 0 to 5 between rows 0 and 1 meets the level exactly at row 1 (t = 1), and 0 to 5 again at
    // row 4 gives 4.
    QTest::newRow("reaching the level from below is a rising crossing")
        << int(Trigger::Normal) << int(Trigger::Rising) << 5.0 << 0.0 << 1.0 << QVector<double>{0, 5, 5, 0, 5, 5, 5}
        << Times{1, 4} << int(Trigger::Armed);
    QTest::newRow("staying on the level is no crossing")
        << int(Trigger::Normal) << int(Trigger::Rising) << 5.0 << 0.0 << 1.0 << QVector<double>{5, 5, 5, 5}
        << Times{} << int(Trigger::Armed);
    QTest::newRow("never reaching the level")
        << int(Trigger::Normal) << int(Trigger::Rising) << 10.5 << 0.0 << 1.0 << square << Times{} << int(Trigger::Armed);
    // Half of a 4 s window needs 2 s of rows before the trigger; 1.5 has only 1.5 s behind it,
    // while 5.5 and 9.5 have enough.
    QTest::newRow("a crossing before the pre-trigger part is filled is ignored")
        << int(Trigger::Normal) << int(Trigger::Rising) << 5.0 << 50.0 << 4.0 << square << Times{5.5, 9.5}
        << int(Trigger::Armed);
    // Row 1 is skipped, so the crossing is interpolated between row 0 (0) and row 2 (10): 0 + 2 *
    // 5/10 = 1.0.
    QTest::newRow("not a number is passed over, the crossing found around it")
        << int(Trigger::Normal) << int(Trigger::Rising) << 5.0 << 0.0 << 1.0 << QVector<double>{0, NaN, 10, 10, 10}
        << Times{1.0} << int(Trigger::Armed);
    QTest::newRow("infinity never crosses")
        << int(Trigger::Normal) << int(Trigger::Rising) << 5.0 << 0.0 << 1.0
        << QVector<double>{0, std::numeric_limits<double>::infinity(), 0, 0} << Times{} << int(Trigger::Armed);
    // The capture from 1.5 would need rows up to 101.5 s, so it never completes and none is
    // counted.
    QTest::newRow("too few rows to end the capture")
        << int(Trigger::Single) << int(Trigger::Rising) << 5.0 << 0.0 << 100.0 << square << Times{}
        << int(Trigger::Triggered);
}

void TstTrigger::captures()
{
    QFETCH(int, mode);
    QFETCH(int, edge);
    QFETCH(double, level);
    QFETCH(double, pre);
    QFETCH(double, window);
    QFETCH(QVector<double>, source);
    QFETCH(Times, triggers);
    QFETCH(int, state);
    Trigger::Settings s;
    s.mode = Trigger::Mode(mode);
    s.edge = Trigger::Edge(edge);
    s.level = level;
    s.prePercent = pre;
    s.windowSeconds = window;
    Trigger trigger(s);
    // A step of 1.0 makes each row's time its index, which is what the expected times above
    // assume.
    const Times got = run(trigger, source, 1.0);
    QVERIFY2(near(got, triggers), qPrintable(text(got)));
    QCOMPARE(trigger.captures(), triggers.size());
    QCOMPARE(int(trigger.state()), state);
}

void TstTrigger::captureHoldsThePreTriggerShare_data()
{
    QTest::addColumn<double>("pre");
    QTest::addColumn<int>("edge");
    // The last two rows rely on the share being clamped to 0–100, as the qBound below reproduces.
    QTest::newRow("none before") << 0.0 << int(Trigger::Rising);
    QTest::newRow("a fifth before") << 20.0 << int(Trigger::Rising);
    QTest::newRow("half, falling") << 50.0 << int(Trigger::Falling);
    QTest::newRow("all before") << 100.0 << int(Trigger::Rising);
    QTest::newRow("over 100 is 100") << 250.0 << int(Trigger::Rising);
    QTest::newRow("below 0 is 0") << -5.0 << int(Trigger::Falling);
}

// A ramp at 10 ms, through the level at 2.505 s: the capture is the rows of
// the one-second window with the trigger at the asked share, every one of
// them.
void TstTrigger::captureHoldsThePreTriggerShare()
{
    QFETCH(double, pre);
    QFETCH(int, edge);
    Trigger::Settings s;
    s.mode = Trigger::Single;
    s.edge = Trigger::Edge(edge);
    s.level = edge == Trigger::Rising ? 25.05 : -25.05;
    s.prePercent = pre;
    s.windowSeconds = 1.0;
    Trigger trigger(s);
    QVector<double> ramp;
    for (int i = 0; i < 600; ++i)
        ramp << (edge == Trigger::Rising ? i * 0.1 : -i * 0.1);
    QCOMPARE(run(trigger, ramp, 0.01, 0).size(), 1);
    // For 20 %, the capture is expected to run from 2.305 to 3.305 s.
    const double share = qBound(0.0, pre, 100.0) / 100.0;
    QVERIFY(std::abs(trigger.triggerTime() - 2.505) < 1e-9);
    QVERIFY(std::abs(trigger.captureStart() - (2.505 - share)) < 1e-9);
    QVERIFY(std::abs(trigger.captureEnd() - (3.505 - share)) < 1e-9);
    const auto &rows = trigger.capture();
    // Both ends lie halfway between rows, so exactly the 100 rows from start + 0.005 to end −
    // 0.005 fall inside.
    QCOMPARE(int(rows.size()), 100); // 10 ms rows in one second, none at the ends
    QVERIFY(rows.front().seconds >= trigger.captureStart());
    QVERIFY(rows.front().seconds - 0.01 < trigger.captureStart());
    QVERIFY(rows.back().seconds <= trigger.captureEnd());
    for (size_t i = 1; i < rows.size(); ++i)
        QVERIFY(std::abs(rows[i].seconds - rows[i - 1].seconds - 0.01) < 1e-9);
    // The rows before the trigger are the asked share of the capture.
    int before = 0;
    for (const Trigger::Row &r : rows)
        before += r.seconds < trigger.triggerTime() ? 1 : 0;
    // With a 20 % share, the rows 2.31 through 2.50 make 20 before the trigger.
    QCOMPARE(before, int(std::lround(share * 100)));
    // Every channel of a row is kept.
    QCOMPARE(rows.front().values[2], std::round(rows.front().seconds / 0.01));
    // Held: the rest of the ramp changes nothing.
    QCOMPARE(int(trigger.state()), int(Trigger::Holding));
}

void TstTrigger::otherChannelsDoNotTrigger()
{
    Trigger::Settings s;
    s.mode = Trigger::Normal;
    s.source = 2;
    // Channel 2 is the source, and run writes each feed's values on that channel.
    s.level = 100.5; // the row number on every other channel crosses it at row 101
    s.windowSeconds = 0.5;
    Trigger trigger(s);
    QVector<double> quiet(300, 0.0);
    // The other channels pass 100.5 at row 101, yet nothing is captured, because only the source
    // channel is watched.
    QVERIFY(run(trigger, quiet, 0.01, 2).isEmpty());
    QVector<double> rising(300, 0.0);
    for (int i = 150; i < 300; ++i)
        rising[i] = 200;
    // reset forgets the earlier run's rows and captures, so the second run starts from an empty
    // history.
    trigger.reset();
    const Times t = run(trigger, rising, 0.01, 2);
    // Row 149 (1.49 s) holds 0 and row 150 holds 200, so 100.5 is crossed at 1.49 + 0.01 *
    // 100.5/200.
    QVERIFY2(near(t, {1.49 + 0.01 * (100.5 / 200)}), qPrintable(text(t)));
}

// Changing the settings re-arms a held trigger; reset forgets the rows, so
// the pre-trigger part has to fill again.
void TstTrigger::newSettingsRearm()
{
    Trigger::Settings s;
    s.mode = Trigger::Single;
    s.level = 5;
    s.windowSeconds = 1;
    Trigger trigger(s);
    const QVector<double> square{0, 0, 10, 10, 0, 0, 10, 10, 0, 0};
    // Single mode: the crossing at 1.5 s is captured by 2.5 s, and the trigger then holds.
    QCOMPARE(run(trigger, square, 1.0).size(), 1);
    QCOMPARE(int(trigger.state()), int(Trigger::Holding));
    // Applying the same settings again is enough to re-arm, and it leaves the count of captures as
    // it was.
    trigger.setSettings(s);
    QCOMPARE(int(trigger.state()), int(Trigger::Armed));
    QCOMPARE(trigger.captures(), 1);
    trigger.reset();
    QCOMPARE(trigger.captures(), 0);
    s.prePercent = 100;
    s.windowSeconds = 3;
    // A 100 % share of 3 s needs 3 s of rows, none of which are left after reset, so it waits in
    // Filling.
    trigger.setSettings(s);
    QCOMPARE(int(trigger.state()), int(Trigger::Filling));
    // The first rising edge at 1.5 s has 1.5 s behind it, 3 s are asked.
    const Times t = run(trigger, square, 1.0);
    QVERIFY2(near(t, {5.5}), qPrintable(text(t)));
}

QTEST_MAIN(TstTrigger)
#include "tst_trigger.moc"
