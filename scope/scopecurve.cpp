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
    const size_t row = m_view ? (*m_view)[i] : i;
    return QPointF(m_store->time(row), m_store->value(m_channel, row));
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

void ScopeCurve::reduce(const SampleStore &store, int channel, const QwtScaleMap &xMap, std::vector<size_t> *rows)
{
    rows->clear();
    const size_t n = store.rows();
    if (n == 0 || xMap.s1() == xMap.s2())
        return;
    const std::vector<size_t> &starts = store.pixelColumns(xMap.s1(), xMap.s2(), xMap.p1(), xMap.p2());
    const size_t first = starts.front();
    const size_t end = starts.back();
    // The neighbours outside the view carry the line to the canvas edges.
    if (first > 0)
        rows->push_back(first - 1);
    for (size_t k = 0; k + 1 < starts.size(); ++k) {
        const size_t i = starts[k];
        const size_t j = starts[k + 1];
        if (j - i <= 4) {
            for (size_t r = i; r < j; ++r)
                rows->push_back(r);
            continue;
        }
        size_t minRow = i;
        size_t maxRow = i;
        store.extremes(channel, i, j, &minRow, &maxRow);
        const size_t a = std::min(minRow, maxRow);
        const size_t b = std::max(minRow, maxRow);
        rows->push_back(i);
        if (a != i)
            rows->push_back(a);
        if (b != a && b != j - 1)
            rows->push_back(b);
        rows->push_back(j - 1);
    }
    if (end < n)
        rows->push_back(end);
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
    reduce(*m_store, m_channel, xMap, &m_rows);
    if (m_rows.empty())
        return;
    m_series->setView(&m_rows);
    QwtPlotCurve::drawSeries(painter, xMap, yMap, canvasRect, 0, int(m_rows.size()) - 1);
    m_series->setView(nullptr);
}
