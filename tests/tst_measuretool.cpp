// The measure cursors over a small recording: the nearest sample on either
// side of a cursor, beyond the ends and in rows whose time goes back; the
// far-sample note with the set-up's period and with the rows' own spacing;
// the reading with one cursor, none, and no rows.

#include "measuretool.h"

#include <QtTest>
#include <cmath>
#include <limits>

class TstMeasureTool : public QObject
{
    Q_OBJECT

private slots:
    void nearestRow_data();
    void nearestRow();
    void clicksAlternate();
    void farSampleNote_data();
    void farSampleNote();
    void readingWithMissingParts();
};

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const bool AllShown[ScopeSetup::Channels] = {true, true, true, true};

// One row per time; CH1 holds the row's number, CH2 ten times it, CH3 and
// CH4 minus it.
void fill(SampleStore *store, const QVector<double> &times)
{
    for (int i = 0; i < times.size(); ++i) {
        const double values[SampleStore::Channels] = {double(i), 10.0 * i, -double(i), -double(i)};
        store->appendRow(times[i], values);
    }
}

} // namespace

void TstMeasureTool::nearestRow_data()
{
    QTest::addColumn<QVector<double>>("times");
    QTest::addColumn<double>("at");
    QTest::addColumn<int>("row"); // -1: none
    const QVector<double> rising{0, 0.1, 0.2, 0.5};
    QTest::newRow("on a sample") << rising << 0.2 << 2;
    QTest::newRow("nearer the earlier") << rising << 0.14 << 1;
    QTest::newRow("nearer the later") << rising << 0.16 << 2;
    QTest::newRow("in a gap, nearer the later") << rising << 0.36 << 3;
    QTest::newRow("before the first") << rising << -3.0 << 0;
    QTest::newRow("after the last") << rising << 9.0 << 3;
    QTest::newRow("not placed") << rising << NaN << -1;
    QTest::newRow("no rows") << QVector<double>{} << 0.0 << -1;
    // Time going back: every row is looked at, not a search.
    const QVector<double> back{0, 1, 2, 0.5, 0.6};
    QTest::newRow("time goes back") << back << 0.58 << 4;
    QTest::newRow("time goes back, early row") << back << 0.9 << 1;
}

void TstMeasureTool::nearestRow()
{
    QFETCH(QVector<double>, times);
    QFETCH(double, at);
    QFETCH(int, row);
    SampleStore samples;
    fill(&samples, times);
    const ScopeSetup setup;
    const MeasureTool tool(samples, setup);
    size_t found = 999;
    QCOMPARE(tool.nearestRow(at, &found), row >= 0);
    if (row >= 0)
        QCOMPARE(int(found), row);
}

void TstMeasureTool::clicksAlternate()
{
    SampleStore samples;
    fill(&samples, {0, 1, 2});
    const ScopeSetup setup;
    MeasureTool tool(samples, setup);
    QVERIFY(std::isnan(tool.cursorTime(0)) && std::isnan(tool.cursorTime(1)));
    QCOMPARE(tool.click(0.5), 0);
    QCOMPARE(tool.click(1.5), 1);
    QCOMPARE(tool.click(2.0), 0);
    QCOMPARE(tool.cursorTime(0), 2.0);
    QCOMPARE(tool.cursorTime(1), 1.5);
    // Placing by hand leaves the turn where it was.
    tool.place(1, 0.25);
    QCOMPARE(tool.click(1.0), 1);
    QCOMPARE(tool.cursorTime(1), 1.0);
}

void TstMeasureTool::farSampleNote_data()
{
    QTest::addColumn<int>("periodMs"); // the set-up's; 0: not known
    QTest::addColumn<double>("at");
    QTest::addColumn<QString>("note"); // after "A <at> s"
    // Rows 0.1 s apart, then a gap to 1.0: the mean spacing is 1/3 s, so
    // without a period a sample up to 0.5 s away is said nothing of.
    QTest::newRow("period, within 1.5 periods") << 100 << 0.34 << "";
    QTest::newRow("period, past 1.5 periods") << 100 << 0.45 << " (nearest sample 0.25 s away)";
    QTest::newRow("spacing of the rows, within") << 0 << 0.45 << "";
    QTest::newRow("spacing of the rows, past") << 0 << 1.6 << " (nearest sample 0.6 s away)";
    QTest::newRow("before the first row") << 100 << -1.0 << " (nearest sample 1 s away)";
}

void TstMeasureTool::farSampleNote()
{
    QFETCH(int, periodMs);
    QFETCH(double, at);
    QFETCH(QString, note);
    SampleStore samples;
    fill(&samples, {0, 0.1, 0.2, 1.0});
    ScopeSetup setup;
    setup.periodMs = periodMs;
    MeasureTool tool(samples, setup);
    tool.place(0, at);
    const QString times = tool.text(AllShown).section(QLatin1Char('\n'), 0, 0);
    QCOMPARE(times, QStringLiteral("A %1 s%2  |  B - s").arg(at).arg(note));
}

void TstMeasureTool::readingWithMissingParts()
{
    SampleStore samples;
    fill(&samples, {0, 0.1, 0.2});
    ScopeSetup setup;
    setup.periodMs = 100;
    MeasureTool tool(samples, setup);
    QCOMPARE(tool.text(AllShown), QStringLiteral("Measure: left button places cursor A, then B"));

    // B alone: A's values are dashes and there is no difference.
    tool.place(1, 0.19);
    const bool someShown[ScopeSetup::Channels] = {false, true, false, true};
    QCOMPARE(tool.text(someShown), QStringLiteral("A - s  |  B 0.19 s\nCH2: A -, B 20  |  CH4: A -, B -2"));

    // Both placed on a recording without rows: times, no values.
    SampleStore empty;
    MeasureTool none(empty, setup);
    none.place(0, 1);
    none.place(1, 3);
    QCOMPARE(none.text(someShown), QStringLiteral("A 1 s  |  B 3 s  |  B-A 2 s\nCH2: A -, B -  |  CH4: A -, B -"));

    // The recording the tool reads is the one it was given, as it changes.
    samples.appendRow(0.3, std::array<double, 4>{7, 8, 9, 10}.data());
    tool.place(0, 0.3);
    QCOMPARE(tool.text(someShown),
             QStringLiteral("A 0.3 s  |  B 0.19 s  |  B-A -0.11 s\nCH2: A 8, B 20, B-A 12  |  CH4: A 10, B -2, B-A -12"));
}

QTEST_GUILESS_MAIN(TstMeasureTool)
#include "tst_measuretool.moc"
