#pragma once
// A channel's curve over the recording, read where it lies.  The series-data
// adapter hands Qwt the store's rows without a copy.  On rising time the curve
// draws only what can be seen: per pixel column the first, lowest, highest
// and last sample, plus the samples just outside the view so the line enters
// and leaves the canvas as it would.  Lines inside one pixel column cover the
// span from its lowest to its highest sample either way, so the picture is
// that of every sample, at a cost of the canvas width instead of the
// recording's length.

#include <qwt_plot_curve.h>
#include <qwt_series_data.h>

#include <vector>

class SampleStore;

class ChannelSeries : public QwtSeriesData<QPointF>
{
public:
    ChannelSeries(const SampleStore *store, int channel);

    size_t size() const override;
    QPointF sample(size_t i) const override;
    QRectF boundingRect() const override;

    // While a view is set, the series is those points only.
    void setView(const std::vector<QPointF> *points) { m_view = points; }

private:
    const SampleStore *m_store;
    int m_channel;
    const std::vector<QPointF> *m_view = nullptr;
};

class ScopeCurve : public QwtPlotCurve
{
public:
    ScopeCurve(const QString &title, const SampleStore *store, int channel);

    // Off: every sample is drawn (what the reduction is compared against).
    void setReduced(bool on) { m_reduced = on; }
    bool isReduced() const { return m_reduced; }

    // The rows the curve draws for this linear view on rising time, and their
    // points (time, value).
    static void reduce(const SampleStore &store, int channel, const QwtScaleMap &xMap, std::vector<size_t> *rows,
                       std::vector<QPointF> *points);

protected:
    void drawSeries(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect,
                    int from, int to) const override;

private:
    const SampleStore *m_store;
    int m_channel;
    ChannelSeries *m_series;
    bool m_reduced = true;
    mutable std::vector<size_t> m_rows; // reused between paints
    mutable std::vector<QPointF> m_points;
};
