#include "scopecurve.h"
#include "samplestore.h"

#include <qwt_scale_map.h>

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
// A column whose samples span this many pixels or more is filled as a run;
// a shorter one keeps its anti-aliased lines, so a smooth signal looks as
// smooth as it is.
constexpr double FillFrom = 3.0;

// Bars of heights h[0..count) standing side by side from x0 on, as
// rectangles as wide as they go.  `row(level)` is the pixel row of a bar's
// level-th pixel, level from 1; rising levels go up or down.
template <typename Row>
void addBars(const int *h, int count, int x0, const Row &row, std::vector<std::pair<int, int>> *stack,
             std::vector<QRect> *out)
{
    stack->clear(); // (first bar, height), heights rising
    for (int i = 0; i <= count; ++i) {
        const int height = i < count ? h[i] : 0;
        int start = i;
        while (!stack->empty() && stack->back().second > height) {
            const std::pair<int, int> bar = stack->back();
            stack->pop_back();
            const int below = std::max(height, stack->empty() ? 0 : stack->back().second);
            const int a = row(below + 1);
            const int b = row(bar.second);
            out->push_back(QRect(QPoint(x0 + bar.first, std::min(a, b)), QPoint(x0 + i - 1, std::max(a, b))));
            start = bar.first;
        }
        if (height > 0 && (stack->empty() || stack->back().second < height))
            stack->push_back({start, height});
    }
}
} // namespace

ChannelSeries::ChannelSeries(const SampleStore *store, int channel)
    : m_store(store)
    , m_channel(channel)
{
}

size_t ChannelSeries::size() const
{
    return m_view ? m_view->size() : m_store->rows();
}

QPointF ChannelSeries::sample(size_t i) const
{
    if (m_view)
        return (*m_view)[i];
    return QPointF(m_store->time(i), m_store->value(m_channel, i));
}

QRectF ChannelSeries::boundingRect() const
{
    const size_t n = m_store->rows();
    double low = 0;
    double high = 0;
    if (n == 0 || !m_store->range(m_channel, &low, &high))
        return QRectF(1.0, 1.0, -2.0, -2.0); // Qwt's "no data"
    double t0 = m_store->time(0);
    double t1 = m_store->time(n - 1);
    if (!m_store->timeRises()) {
        for (size_t i = 0; i < n; ++i) {
            t0 = std::min(t0, m_store->time(i));
            t1 = std::max(t1, m_store->time(i));
        }
    }
    return QRectF(t0, low, t1 - t0, high - low);
}

ScopeCurve::ScopeCurve(const QString &title, const SampleStore *store, int channel)
    : QwtPlotCurve(title)
    , m_store(store)
    , m_channel(channel)
    , m_series(new ChannelSeries(store, channel))
{
    setData(m_series);
}

void ScopeCurve::reduce(const SampleStore &store, int channel, const QwtScaleMap &xMap, std::vector<size_t> *rows,
                        std::vector<QPointF> *points, std::vector<Band> *bands)
{
    rows->clear();
    points->clear();
    if (bands)
        bands->clear();
    const size_t n = store.rows();
    if (n == 0 || xMap.s1() == xMap.s2())
        return;
    const std::vector<size_t> &starts = store.pixelColumns(xMap.s1(), xMap.s2(), xMap.p1(), xMap.p2());
    const std::vector<double> &columns = store.pixelColumnNumbers();
    const size_t first = starts.front();
    const size_t end = starts.back();
    // First the rows and their values, column by column; a column's extremes
    // come with their values, so only their times are left to fetch.
    const auto take = [&](size_t row, double value) {
        rows->push_back(row);
        points->emplace_back(0.0, value);
    };
    const auto takeRow = [&](size_t row) { take(row, store.value(channel, row)); };
    // The neighbours outside the view carry the line to the canvas edges.
    if (first > 0)
        takeRow(first - 1);
    constexpr size_t Ahead = 4; // columns fetched ahead
    for (size_t k = 1; k < starts.size() && k <= Ahead; ++k)
        store.prefetch(channel, starts[k]);
    for (size_t k = 0; k + 1 < starts.size(); ++k) {
        if (k + 1 + Ahead < starts.size())
            store.prefetch(channel, starts[k + 1 + Ahead]);
        const size_t i = starts[k];
        const size_t j = starts[k + 1];
        if (j - i <= 4) {
            for (size_t r = i; r < j; ++r)
                takeRow(r);
            continue;
        }
        const SampleStore::Extremes e = store.extremes(channel, i, j);
        const size_t firstPoint = points->size();
        takeRow(i);
        // In the order they were recorded.
        const bool lowFirst = e.lowRow <= e.highRow;
        const size_t a = lowFirst ? e.lowRow : e.highRow;
        const size_t b = lowFirst ? e.highRow : e.lowRow;
        if (a != i)
            take(a, lowFirst ? e.low : e.high);
        if (b != a && b != j - 1)
            take(b, lowFirst ? e.high : e.low);
        takeRow(j - 1);
        if (bands)
            bands->push_back({firstPoint, points->size() - firstPoint, e.low, e.high, columns[k]});
    }
    if (end < n)
        takeRow(end);
    // Then the times.  The rows lie scattered over the recording; this tight
    // pass lets the processor fetch ahead instead of waiting on each.
    constexpr size_t TimesAhead = 16;
    const size_t count = rows->size();
    for (size_t k = 0; k < count; ++k) {
        if (k + TimesAhead < count)
            store.prefetchTime((*rows)[k + TimesAhead]);
        (*points)[k].setX(store.time((*rows)[k]));
    }
}

void ScopeCurve::drawSeries(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                            const QRectF &canvasRect, int from, int to) const
{
    // A loaded file whose time goes back somewhere cannot be cut into pixel
    // columns: it is drawn point by point (as is an inverted or non-linear
    // time axis, which the scope never sets up).
    if (!m_reduced || !m_store->timeRises() || style() != Lines || xMap.transformation() || xMap.s2() < xMap.s1()
        || xMap.p2() < xMap.p1()) {
        QwtPlotCurve::drawSeries(painter, xMap, yMap, canvasRect, from, to);
        return;
    }
    // The canvas shows a few pixels beyond the ends of the scale: the rows
    // there are drawn as well, so the line reaches the canvas's edges as it
    // would with every sample.
    QwtScaleMap view = xMap;
    const double left = std::min(xMap.p1(), canvasRect.left());
    const double right = std::max(xMap.p2(), canvasRect.right());
    view.setPaintInterval(left, right);
    view.setScaleInterval(xMap.invTransform(left), xMap.invTransform(right));
    reduce(*m_store, m_channel, view, &m_rows, &m_points, &m_bands);
    if (m_points.empty())
        return;
    findGaps();
    if (drawFilled(painter, xMap, yMap, canvasRect))
        return;
    drawRuns(painter, xMap, yMap, canvasRect);
}

void ScopeCurve::findGaps() const
{
    // A gap lies between two rows that follow each other in the recording:
    // the points of one column of many rows are rows far apart, with every
    // row between them in that column, and a hole that could be seen would
    // leave a column without rows.
    const size_t n = m_points.size();
    m_gapAfter.assign(n, 0);
    m_hasGaps = false;
    if (m_gapThreshold <= 0)
        return;
    for (size_t k = 0; k + 1 < n; ++k) {
        if (m_rows[k + 1] == m_rows[k] + 1 && m_points[k + 1].x() - m_points[k].x() > m_gapThreshold) {
            m_gapAfter[k] = 1;
            m_hasGaps = true;
        }
    }
}

void ScopeCurve::drawRuns(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                          const QRectF &canvasRect) const
{
    m_series->setView(&m_points);
    const size_t n = m_points.size();
    size_t from = 0;
    for (size_t k = 0; k < n; ++k) {
        if (k + 1 < n && !m_gapAfter[k])
            continue;
        if (from == k) {
            // A lone row between two gaps shows as a dot.
            painter->save();
            painter->setPen(pen());
            painter->drawPoint(QPointF(xMap.transform(m_points[k].x()), yMap.transform(m_points[k].y())));
            painter->restore();
        } else {
            QwtPlotCurve::drawSeries(painter, xMap, yMap, canvasRect, int(from), int(k));
        }
        from = k + 1;
    }
    m_series->setView(nullptr);
}

bool ScopeCurve::drawFilled(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                            const QRectF &canvasRect) const
{
    const QPen pen = this->pen();
    const QPaintEngine *engine = painter->paintEngine();
    // Pixels are those of the device: the painter may scale (an image
    // rendered at another resolution), but not turn.
    const QTransform device = painter->transform();
    if (!engine || engine->type() != QPaintEngine::Raster || device.type() > QTransform::TxScale
        || pen.style() != Qt::SolidLine || pen.widthF() > 1.0 || brush().style() != Qt::NoBrush || symbol()
        || yMap.transformation())
        return false;
    const auto deviceX = [&](double x) { return device.m11() * x + device.dx(); };
    const auto deviceY = [&](double y) { return device.m22() * y + device.dy(); };

    const size_t n = m_points.size();
    m_pixels.resize(n);
    for (size_t k = 0; k < n; ++k)
        m_pixels[k] = QPointF(deviceX(xMap.transform(m_points[k].x())), deviceY(yMap.transform(m_points[k].y())));

    // The filled columns: their runs of pixels, and which points lie in them.
    std::vector<Run> &runs = m_runs;
    runs.clear();
    m_owner.assign(n, -1);
    m_rects.clear();
    // The runs stop a pixel beyond the canvas, whatever the values.
    const QRect pixels = device.mapRect(canvasRect).toAlignedRect().adjusted(-1, -1, 1, 1);
    // Neighbouring columns one pixel wide each are filled together.
    m_columns.clear();
    int stretchFrom = 0;
    const auto endStretch = [&] {
        if (!m_columns.empty())
            addColumns(stretchFrom);
        m_columns.clear();
    };
    for (const Band &band : m_bands) {
        const double a = deviceY(yMap.transform(band.high));
        const double b = deviceY(yMap.transform(band.low));
        const double top = std::min(a, b);
        const double bottom = std::max(a, b);
        if (bottom - top < FillFrom)
            continue;
        // The view's pixel column, as the reduction cut it, and the device
        // pixels it covers.
        const double column = band.column;
        const double x0 = std::min(deviceX(column), deviceX(column + 1));
        const double x1 = std::max(deviceX(column), deviceX(column + 1));
        const int left = int(std::floor(x0));
        const int width = std::max(1, int(std::ceil(x1)) - left);
        for (size_t k = band.first; k < band.first + band.count; ++k)
            m_owner[k] = int(runs.size());
        runs.push_back({int(column), top, bottom});
        const int y0 = int(std::floor(std::max(top, double(pixels.top()))));
        const int y1 = int(std::floor(std::min(bottom, double(pixels.bottom()))));
        const QRect run = QRect(QPoint(left, y0), QPoint(left + width - 1, y1)).intersected(pixels);
        if (run.isEmpty())
            continue;
        if (run.width() > 1) { // the device has more pixels than the view
            endStretch();
            m_rects.push_back(run);
            continue;
        }
        if (!m_columns.empty()) {
            ColumnRows &last = m_columns.back();
            const int lastX = stretchFrom + int(m_columns.size()) - 1;
            if (left == lastX && run.top() <= last.bottom + 1 && run.bottom() >= last.top - 1) {
                // Two columns of the view on one of the device.
                last.top = std::min(last.top, run.top());
                last.bottom = std::max(last.bottom, run.bottom());
                continue;
            }
            if (left != lastX + 1)
                endStretch();
        }
        if (m_columns.empty())
            stretchFrom = left;
        m_columns.push_back({run.top(), run.bottom()});
    }
    endStretch();
    // The lines: all of them outside the filled columns; of a line that joins
    // two neighbouring filled columns, only what lies outside the rows both
    // runs cover.
    QPainterPath path;
    const auto line = [&](const QPointF &a, const QPointF &b) {
        if (path.elementCount() == 0 || path.currentPosition() != a)
            path.moveTo(a);
        path.lineTo(b);
    };
    m_dots.clear();
    for (size_t k = 0; k < n; ++k) {
        // A row alone between two gaps, outside any run, is a dot.
        if (m_hasGaps && m_owner[k] < 0 && (k == 0 || m_gapAfter[k - 1]) && (k + 1 == n || m_gapAfter[k]))
            m_dots.push_back(m_pixels[k]);
    }
    for (size_t k = 0; k + 1 < n; ++k) {
        if (m_gapAfter[k])
            continue;
        const int ra = m_owner[k];
        const int rb = m_owner[k + 1];
        if (ra >= 0 && ra == rb)
            continue; // inside its column's run
        const QPointF &p = m_pixels[k];
        const QPointF &q = m_pixels[k + 1];
        if (ra < 0 || rb < 0 || runs[size_t(rb)].x - runs[size_t(ra)].x > 1) {
            line(p, q);
            continue;
        }
        const double lo = std::max(runs[size_t(ra)].top, runs[size_t(rb)].top);
        const double hi = std::min(runs[size_t(ra)].bottom, runs[size_t(rb)].bottom);
        if (lo >= hi || std::max(p.y(), q.y()) <= lo || std::min(p.y(), q.y()) >= hi) {
            line(p, q);
            continue;
        }
        // From here the line crosses lo or hi (or both) between p and q.
        const auto at = [&](double y) {
            return QPointF(p.x() + (q.x() - p.x()) * (y - p.y()) / (q.y() - p.y()), y);
        };
        if (p.y() < lo)
            line(p, at(lo));
        else if (p.y() > hi)
            line(p, at(hi));
        if (q.y() < lo)
            line(at(lo), q);
        else if (q.y() > hi)
            line(at(hi), q);
    }

    if (!m_rects.empty()) {
        painter->save();
        painter->resetTransform();
        // Every hint off: the canvas may ask for the older high-quality
        // anti-aliasing as well, which the raster engine honours too.
        painter->setRenderHints(painter->renderHints(), false);
        painter->setPen(Qt::NoPen);
        painter->setBrush(pen.brush());
        painter->drawRects(m_rects.data(), int(m_rects.size()));
        painter->restore();
    }
    if (!path.isEmpty()) {
        painter->save();
        painter->resetTransform();
        // Cut lines end where they are cut, not half a pixel beyond.
        QPen joins = pen;
        joins.setCapStyle(Qt::FlatCap);
        painter->setPen(joins);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(path);
        painter->restore();
    }
    if (!m_dots.empty()) {
        painter->save();
        painter->resetTransform();
        painter->setPen(pen);
        painter->drawPoints(m_dots.data(), int(m_dots.size()));
        painter->restore();
    }
    return true;
}

void ScopeCurve::addColumns(int x0) const
{
    const ColumnRows *c = m_columns.data();
    int start = 0;
    const int n = int(m_columns.size());
    while (start < n) {
        // The longest stretch from `start` whose columns share rows: those
        // rows are one rectangle, and what stands above and below them bars.
        int top = c[start].top;
        int bottom = c[start].bottom;
        int end = start + 1;
        while (end < n && std::max(top, c[end].top) <= std::min(bottom, c[end].bottom)) {
            top = std::max(top, c[end].top);
            bottom = std::min(bottom, c[end].bottom);
            ++end;
        }
        m_rects.push_back(QRect(QPoint(x0 + start, top), QPoint(x0 + end - 1, bottom)));
        m_heights.resize(size_t(end - start));
        for (int i = start; i < end; ++i)
            m_heights[size_t(i - start)] = top - c[i].top;
        addBars(m_heights.data(), end - start, x0 + start, [top](int level) { return top - level; }, &m_stack,
                &m_rects);
        for (int i = start; i < end; ++i)
            m_heights[size_t(i - start)] = c[i].bottom - bottom;
        addBars(m_heights.data(), end - start, x0 + start, [bottom](int level) { return bottom + level; }, &m_stack,
                &m_rects);
        start = end;
    }
}
