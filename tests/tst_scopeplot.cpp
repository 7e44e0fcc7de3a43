// The recording and its curves: the reduced drawing must give the picture of
// every sample, the block summaries must find the same extremes as a scan,
// and the plot's operations must keep the recording as it is.

#include "plot.h"
#include "samplestore.h"
#include "scopecurve.h"
#include "scopeview.h"

#include <QImage>
#include <QPainter>
#include <QtTest>
#include <qwt_plot_renderer.h>
#include <qwt_scale_map.h>

#include <cmath>
#include <random>

class TstScopePlot : public QObject
{
    Q_OBJECT

private slots:
    void timeStep_data();
    void timeStep();
    void extremesMatchScan();
    void reducedPictureIsEveryPoint_data();
    void reducedPictureIsEveryPoint();
    void comparisonSeesAMissingSpike();
    void gapIsDrawnAsGap();
    void clearAndShow();
    void storageGrowsInChunks();
    void memoryPerSample();
};

namespace {

const QSize Canvas(1200, 700);

enum Shape { Spikes, NoisySine, Flat, TimeGoesBack, Rough, ColumnSteps };

// Rows 1 ms apart; single-sample spikes every 997 rows, up and down in turn.
// Rough: a 50 Hz sine with +-2.5 % of noise, as a motor current, and a
// single-sample spike every 40,000 rows or so, so every column is a band.
// Column steps: bands of noise that jump up or down where one pixel column
// of the view `columns` ends and the next begins, so the lines joining
// neighbouring columns are long.
void fill(SampleStore &store, int rows, Shape shape, int withoutSpikeAt = -1, const QwtScaleMap *columns = nullptr)
{
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 4.0);
    std::uniform_real_distribution<double> ripple(-0.025, 0.025);
    std::uniform_int_distribution<int> spike(0, 39999);
    for (int i = 0; i < rows; ++i) {
        double t = i * 0.001;
        if (shape == TimeGoesBack && i % 500 == 499)
            t -= 0.2;
        for (int c = 0; c < Plot::Channels; ++c) {
            double v = 0;
            switch (shape) {
            case Spikes:
                v = 10.0 * c - 15.0;
                if ((i + 131 * c) % 997 == 0 && i != withoutSpikeAt)
                    v += (i / 997) % 2 ? 80.0 : -80.0;
                break;
            case NoisySine:
            case TimeGoesBack:
                v = 50.0 * std::sin(t * (c + 1) * 0.7) + noise(random);
                break;
            case Flat:
                v = 20.0 * c - 30.0;
                break;
            case Rough:
                v = 30.0 * (1.0 + ripple(random)) * std::sin(2 * M_PI * 50.0 * t + c) + 15.0 * c - 25.0;
                if (spike(random) == 0)
                    v += c % 2 ? 45.0 : -45.0;
                break;
            case ColumnSteps: {
                const int column = int(std::floor(columns->transform(t)));
                v = ((column / (3 + c)) % 2 ? 35.0 : -35.0) + 2.5 * ripple(random) / 0.025 + 5.0 * c;
                break;
            }
            }
            store.appendValue(c, v);
        }
        store.appendTime(t);
    }
}

// Rendered: as printed or exported to an image, through a painter that
// scales to the image's resolution.  OnScreen: the canvas paints itself, one
// pixel to a pixel, as in the window.
enum Picture { Rendered, OnScreen };

QImage render(Plot &plot, bool reduced, Picture picture = Rendered)
{
    // Every sample is drawn as it is: Qwt's own clipping of a long polyline
    // to the canvas would lay what lies beyond an edge along that edge.
    for (int c = 0; c < Plot::Channels; ++c) {
        plot.curve(c)->setReduced(reduced);
        plot.curve(c)->setPaintAttribute(QwtPlotCurve::ClipPolygons, reduced);
    }
    if (picture == OnScreen) {
        plot.replot();
        return plot.canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    QImage image(plot.canvas()->size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    QwtPlotRenderer renderer;
    renderer.render(&plot, &painter, QRectF(QPointF(0, 0), QSizeF(plot.size())));
    return image;
}

// Anti-aliasing makes a line's edge pixels depend on how often the line was
// drawn over itself: every sample overdraws a pixel column thousands of
// times, at sub-pixel offsets, and saturates the edges and the neighbouring
// column; the reduced path draws it three times.  The stated tolerance: a
// pixel clearly lit (Lit) in one picture matches when the other picture has
// a pixel that is not dark (Dark) within one pixel of it.  A missing or extra
// line or spike has no such neighbour.
constexpr int Lit = 96;
constexpr int Dark = 24;

// Where curves cross, a saturated line hides more of the one below than a
// fainter one: each curve is therefore compared on its own.
int differing(const QImage &a, const QImage &b)
{
    const auto level = [](const QImage &image, int x, int y) {
        const QRgb p = image.pixel(x, y);
        return std::max({qRed(p), qGreen(p), qBlue(p)});
    };
    const auto nearLit = [&](const QImage &image, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (image.rect().contains(x + dx, y + dy) && level(image, x + dx, y + dy) >= Dark)
                    return true;
        return false;
    };
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if ((level(a, x, y) >= Lit && !nearLit(b, x, y)) || (level(b, x, y) >= Lit && !nearLit(a, x, y)))
                ++count;
        }
    }
    return count;
}

// Pixels that differ between the two ways of drawing, curve by curve.
int differingCurves(Plot &a, bool aReduced, Plot &b, bool bReduced, Picture picture = Rendered,
                    QImage *worstA = nullptr, QImage *worstB = nullptr)
{
    int total = 0;
    int worst = -1;
    for (int shown = 0; shown < Plot::Channels; ++shown) {
        for (int c = 0; c < Plot::Channels; ++c) {
            a.curve(c)->setVisible(c == shown);
            b.curve(c)->setVisible(c == shown);
        }
        const QImage ia = render(a, aReduced, picture);
        const QImage ib = render(b, bReduced, picture);
        const int n = differing(ia, ib);
        total += n;
        if (n > worst && worstA) {
            worst = n;
            *worstA = ia;
            *worstB = ib;
        }
    }
    for (int c = 0; c < Plot::Channels; ++c) {
        a.curve(c)->setVisible(true);
        b.curve(c)->setVisible(true);
    }
    return total;
}

void setUp(Plot &plot)
{
    plot.resize(Canvas);
    plot.enableAxis(QwtPlot::xBottom, false);
    plot.enableAxis(QwtPlot::yLeft, false);
    plot.setAxisScale(QwtPlot::yLeft, -100, 100);
    plot.setAutoReplot(false);
}

} // namespace

void TstScopePlot::extremesMatchScan()
{
    SampleStore store;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> value(-1000, 1000);
    const size_t rows = 80000; // past the widest summary (32768 rows) twice
    for (size_t i = 0; i < rows; ++i) {
        const double v[SampleStore::Channels] = {value(random), double(i % 7), -double(i), 5.0};
        store.appendRow(i * 0.01, v);
    }
    std::uniform_int_distribution<size_t> pick(0, rows - 1);
    for (int k = 0; k < 2000; ++k) {
        size_t from = pick(random);
        size_t to = pick(random);
        if (from > to)
            std::swap(from, to);
        ++to;
        if (k < 40) { // short ranges and block edges
            from = (k * 61) % rows;
            to = std::min(rows, from + size_t(k) + 1);
        }
        for (int c = 0; c < SampleStore::Channels; ++c) {
            size_t minRow = 0;
            size_t maxRow = 0;
            store.extremes(c, from, to, &minRow, &maxRow);
            size_t wantMin = from;
            size_t wantMax = from;
            for (size_t i = from; i < to; ++i) {
                if (store.value(c, i) < store.value(c, wantMin))
                    wantMin = i;
                if (store.value(c, i) > store.value(c, wantMax))
                    wantMax = i;
            }
            QCOMPARE(minRow, wantMin);
            QCOMPARE(maxRow, wantMax);
        }
    }
}

void TstScopePlot::reducedPictureIsEveryPoint_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::newRow("spikes, whole run") << int(Spikes) << 200000 << 0.0 << 200.0;
    QTest::newRow("spikes, 1 % zoom") << int(Spikes) << 200000 << 120.0 << 122.0;
    QTest::newRow("spikes, fewer rows than pixels") << int(Spikes) << 900 << 0.0 << 1.0;
    QTest::newRow("noise, whole run") << int(NoisySine) << 200000 << 0.0 << 200.0;
    QTest::newRow("noise, view past both ends") << int(NoisySine) << 50000 << -10.0 << 60.0;
    QTest::newRow("noise, view between two rows") << int(NoisySine) << 5000 << 2.0001 << 2.0009;
    QTest::newRow("flat lines") << int(Flat) << 100000 << 0.0 << 100.0;
    QTest::newRow("time goes back") << int(TimeGoesBack) << 20000 << 0.0 << 20.0;
    QTest::newRow("rough, whole run") << int(Rough) << 200000 << 0.0 << 200.0;
    QTest::newRow("rough, 1 % zoom") << int(Rough) << 200000 << 37.0 << 39.0;
    QTest::newRow("rough, a few rows per column") << int(Rough) << 7000 << 0.0 << 7.0;
    QTest::newRow("bands that jump between columns") << int(ColumnSteps) << 8000 << 0.0 << 8.0;
}

void TstScopePlot::reducedPictureIsEveryPoint()
{
    QFETCH(int, shape);
    QFETCH(int, rows);
    QFETCH(double, from);
    QFETCH(double, to);
    SampleStore store;
    Plot plot(store);
    setUp(plot);
    plot.setTimeWindow(from, to);
    plot.replot();
    const QwtScaleMap columns = plot.canvasMap(QwtPlot::xBottom);
    fill(store, rows, Shape(shape), -1, &columns);
    plot.replot();
    QCOMPARE(plot.canvas()->size(), Canvas);

    for (Picture picture : {Rendered, OnScreen}) {
        QImage every;
        QImage reduced;
        const int bad = differingCurves(plot, false, plot, true, picture, &every, &reduced);
        if (bad > 0) {
            every.save(QDir::temp().filePath("scopeplot-every.png"));
            reduced.save(QDir::temp().filePath("scopeplot-reduced.png"));
        }
        QVERIFY2(bad == 0, qPrintable(QStringLiteral("%1 pixels differ %2; pictures in %3")
                                          .arg(bad)
                                          .arg(picture == OnScreen ? "on screen" : "rendered")
                                          .arg(QDir::tempPath())));
        // Lines were drawn at all.
        QImage black(every.size(), every.format());
        black.fill(Qt::black);
        QVERIFY(differing(render(plot, false, picture), black) > Canvas.width());
    }
}

// A hole in a run (the drive did not answer for two seconds) is drawn as a
// hole once the curves know the period: only the columns of the hole lose
// their line, and they lose all of it.
void TstScopePlot::gapIsDrawnAsGap()
{
    SampleStore store;
    Plot plot(store);
    setUp(plot);
    for (int i = 0; i < 500; ++i) {
        const double t = i < 100 ? i * 0.01 : 2.0 + i * 0.01; // nothing from 1 s to 3 s
        for (int c = 0; c < Plot::Channels; ++c)
            store.appendValue(c, 10.0 * c + 5 * std::sin(t));
        store.appendTime(t);
    }
    plot.setTimeWindow(0, 7);
    plot.replot();
    const QImage joined = render(plot, true, OnScreen);
    for (int c = 0; c < Plot::Channels; ++c)
        plot.curve(c)->setGapThreshold(0.02);
    const QImage broken = render(plot, true, OnScreen);
    for (int c = 0; c < Plot::Channels; ++c)
        plot.curve(c)->setVisible(false);
    const QImage empty = render(plot, true, OnScreen);
    const QwtScaleMap x = plot.canvasMap(QwtPlot::xBottom);
    const int holeFrom = int(std::ceil(x.transform(1.0))) + 1;
    const int holeTo = int(std::floor(x.transform(3.0))) - 1;
    QVERIFY(holeTo - holeFrom > 100);
    const auto linesIn = [&](const QImage &image, int px) {
        int lit = 0;
        for (int py = 0; py < image.height(); ++py)
            lit += image.pixel(px, py) != empty.pixel(px, py) ? 1 : 0;
        return lit;
    };
    for (int px = holeFrom; px <= holeTo; ++px) {
        QVERIFY2(linesIn(broken, px) == 0, qPrintable(QStringLiteral("column %1").arg(px)));
        QVERIFY2(linesIn(joined, px) >= 4, qPrintable(QStringLiteral("column %1").arg(px)));
    }
    // On both sides of the hole the lines are there.
    for (double t : {0.5, 4.0, 6.5})
        QVERIFY(linesIn(broken, int(x.transform(t))) >= 4);
}

// The comparison is strict enough to see one lost spike.
void TstScopePlot::comparisonSeesAMissingSpike()
{
    SampleStore all;
    SampleStore lessOne;
    Plot with(all);
    Plot without(lessOne);
    fill(all, 200000, Spikes);
    fill(lessOne, 200000, Spikes, 997 * 41);
    for (Plot *p : {&with, &without}) {
        setUp(*p);
        p->setTimeWindow(0, 200);
        p->replot();
    }
    const int bad = differingCurves(with, false, without, false);
    // The spike is 80 of 200 units high on a 700-pixel canvas: 280 pixels.
    QVERIFY2(bad >= 200, qPrintable(QString::number(bad)));
}

void TstScopePlot::clearAndShow()
{
    SampleStore store;
    Plot plot(store);
    setUp(plot);
    fill(store, 1000, NoisySine);
    plot.updateCurves();
    QCOMPARE(plot.curve(2)->dataSize(), size_t(1000));
    plot.showCurve(2, false);
    QVERIFY(!plot.curve(2)->isVisible());
    QCOMPARE(plot.samples().rows(), size_t(1000));
    plot.showCurve(2, true);
    QVERIFY(plot.curve(2)->isVisible());
    QCOMPARE(plot.curve(2)->sample(999), QPointF(0.999, plot.samples().value(2, 999)));
    plot.showCurve(7, false); // no such channel: nothing happens

    store.clear();
    for (int column = 0; column <= Plot::Channels; ++column)
        QCOMPARE(plot.samples().columnSize(column), size_t(0));
    plot.updateCurves();
    for (int c = 0; c < Plot::Channels; ++c)
        QCOMPARE(plot.curve(c)->dataSize(), size_t(0));
    // An empty recording draws nothing and does not fail.
    const QImage empty = render(plot, true);
    QCOMPARE(empty.size(), Canvas);
}

// A value already recorded never moves while the recording grows; time
// going back anywhere is noticed.
namespace {
template <typename Array>
void checkGrowth(Array &array)
{
    array.append(1.5);
    const double *first = &array[0];
    for (int i = 0; i < 1000; ++i)
        array.append(i);
    const double *last = &array[1000];
    for (int i = 0; i < 5000; ++i)
        array.append(-i);
    QCOMPARE(&array[0], first);
    QCOMPARE(&array[1000], last);
    QCOMPARE(array[0], 1.5);
    QCOMPARE(array[1000], 999.0);
    QCOMPARE(array[6000], -4999.0);
    size_t count = 0;
    QCOMPARE(*array.run(100, &count), 99.0);
    QVERIFY(count >= 1);
    array.clear();
    QCOMPARE(array.size(), size_t(0));
    array.append(2.5);
    QCOMPARE(array[0], 2.5);
}
} // namespace

void TstScopePlot::storageGrowsInChunks()
{
    ChunkedArray<double, 4> plain;
    checkGrowth(plain);
    // Past 64 elements the chunks come from huge-page slabs.
    ChunkedArray<double, 4, 64> slabbed;
    checkGrowth(slabbed);

    SampleStore store;
    const double v[SampleStore::Channels] = {1, 2, 3, 4};
    store.appendRow(1.0, v);
    store.appendRow(1.0, v);
    QVERIFY(store.timeRises());
    store.appendRow(0.5, v);
    QVERIFY(!store.timeRises());
    store.clear();
    QVERIFY(store.timeRises());
}

// A long recording with its summaries stays within 12 bytes per
// channel-sample, also just past the point where columns start to grow in
// 2 MiB slabs (a slab then is taken almost empty).
void TstScopePlot::memoryPerSample()
{
    SampleStore store;
    const size_t checks[] = {100000, (size_t(1) << 21) + 1, (size_t(1) << 21) + (size_t(1) << 18) + 1};
    size_t rows = 0;
    for (size_t check : checks) {
        for (; rows < check; ++rows) {
            const double v[SampleStore::Channels] = {double(rows), 1, 2, 3};
            store.appendRow(rows * 0.001, v);
        }
        const double perSample = double(store.bytes()) / double(rows * SampleStore::Channels);
        qInfo("%zu rows: %.2f bytes per channel-sample", rows, perSample);
        QVERIFY2(perSample <= 12.0, qPrintable(QString::number(perSample)));
    }
    QCOMPARE(store.value(0, rows - 1), double(rows - 1));
}

void TstScopePlot::timeStep_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("step");
    QTest::newRow("ten divisions of 0.1 s") << 0.0 << 1.0 << 0.1;
    QTest::newRow("0.15 s per division is kept") << 2.0 << 3.5 << 0.15;
    QTest::newRow("a capture window off the grid") << 3.031 << 13.031 << 1.0;
    QTest::newRow("a loaded file's 12.232 s") << 0.0 << 12.232 << 1.0;
    QTest::newRow("a zoom of a third of a second") << 45.0 << 45.333 << 0.02;
    QTest::newRow("a day") << 0.0 << 86400.0 << 10000.0;
    QTest::newRow("73.1 s") << -10.0 << 63.1 << 5.0;
    QTest::newRow("empty") << 1.0 << 1.0 << 0.0;
}

void TstScopePlot::timeStep()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, step);
    QVERIFY2(std::abs(ScopeView::timeStep(min, max) - step) <= 1e-12 * qMax(1.0, step),
             qPrintable(QString::number(ScopeView::timeStep(min, max), 'g', 17)));
}

QTEST_MAIN(TstScopePlot)
#include "tst_scopeplot.moc"
