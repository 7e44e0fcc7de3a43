#pragma once
// A channel's curve over the recording, read where it lies.  The series-data
// adapter hands Qwt the store's rows without a copy.  On rising time the curve
// draws only what can be seen: per pixel column the first, lowest, highest
// and last sample, plus the samples just outside the view so the line enters
// and leaves the canvas as it would.  Lines inside one pixel column cover the
// span from its lowest to its highest sample either way, so the picture is
// that of every sample, at a cost of the canvas width instead of the
// recording's length.
//
// On a raster canvas a column whose samples span a few pixels or more is
// filled as one solid run of pixels from its lowest to its highest sample,
// which is what its overdrawn lines come to, and only the lines that join it
// to its neighbours are drawn, anti-aliased, where they leave the runs they
// join.  A rough signal, where nearly every column is a tall band, then
// costs the pixels of its bands instead of thousands of long anti-aliased
// lines.  Short columns, sparse views and painters that are not a pixel
// grid (print, PDF, SVG) get the lines themselves.

#include <qwt_plot_curve.h>
#include <qwt_series_data.h>

#include <utility>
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
    // Rows further apart in time than this (seconds) are not joined: the
    // line stops at a gap in the recording.  0: every row is joined.
    void setGapThreshold(double seconds) { m_gapThreshold = seconds; }
    double gapThreshold() const { return m_gapThreshold; }
    bool isReduced() const { return m_reduced; }

    // A pixel column of many rows: its points in the reduced series and the
    // extreme values among all its rows.
    struct Band {
        size_t first; // index of its first point
        size_t count; // its points, 2 to 4
        double low;
        double high;
        double column; // its pixel column, as the view cut it
    };

    // The rows the curve draws for this linear view on rising time, and their
    // points (time, value); with `bands`, the columns of many rows.
    static void reduce(const SampleStore &store, int channel, const QwtScaleMap &xMap, std::vector<size_t> *rows,
                       std::vector<QPointF> *points, std::vector<Band> *bands = nullptr);

protected:
    void drawSeries(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect,
                    int from, int to) const override;

private:
    // Draws the reduced points as runs and joins; false when this painter
    // or pen asks for plain lines.
    bool drawFilled(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                    const QRectF &canvasRect) const;
    // m_columns, side by side from pixel x0 on, as rectangles in m_rects
    // that run across: the raster engine fills row by row, so a band of
    // one-pixel columns would cost a fill per pixel.
    void addColumns(int x0) const;

    const SampleStore *m_store;
    int m_channel;
    ChannelSeries *m_series;
    bool m_reduced = true;
    double m_gapThreshold = 0;
    // Marks where the line stops between two points of the view: rows next
    // to each other in the recording, further apart than the threshold.
    void findGaps() const;
    // Draws the points of the view as Qwt's lines, in runs that stop at
    // gaps; a row alone between two gaps as a dot.
    void drawRuns(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                  const QRectF &canvasRect) const;
    mutable std::vector<size_t> m_rows; // reused between paints
    mutable std::vector<QPointF> m_points;
    mutable std::vector<Band> m_bands;
    mutable std::vector<char> m_gapAfter; // per point: no line to the next
    mutable bool m_hasGaps = false;
    mutable std::vector<QPointF> m_dots;
    // Of the filled drawing, reused between paints.
    mutable std::vector<QPointF> m_pixels;
    mutable std::vector<int> m_owner; // per point: its filled column, or -1
    mutable std::vector<QRect> m_rects;
    struct Run {
        int x; // its pixel column
        double top;
        double bottom;
    };
    mutable std::vector<Run> m_runs;
    struct ColumnRows {
        int top; // first and last pixel row
        int bottom;
    };
    mutable std::vector<ColumnRows> m_columns;
    mutable std::vector<int> m_heights;
    mutable std::vector<std::pair<int, int>> m_stack;
};
