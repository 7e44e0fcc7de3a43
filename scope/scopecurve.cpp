#include "scopecurve.h"
#include "samplestore.h"

#include <qwt_scale_map.h>

#include <cmath>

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
                        std::vector<QPointF> *points)
{
    rows->clear();
    points->clear();
    const size_t n = store.rows();
    if (n == 0 || xMap.s1() == xMap.s2())
        return;
    const std::vector<size_t> &starts = store.pixelColumns(xMap.s1(), xMap.s2(), xMap.p1(), xMap.p2());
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
    reduce(*m_store, m_channel, xMap, &m_rows, &m_points);
    if (m_points.empty())
        return;
    m_series->setView(&m_points);
    QwtPlotCurve::drawSeries(painter, xMap, yMap, canvasRect, 0, int(m_points.size()) - 1);
    m_series->setView(nullptr);
}
