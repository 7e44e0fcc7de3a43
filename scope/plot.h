#pragma once
// The oscilloscope's drawing surface: a black canvas, a dotted grid and one
// curve per channel, and the recording itself.  The curves read the
// recording in place, so handing them new rows costs nothing; a refresh is
// one replot whatever the length of the run.

#include "samplestore.h"

#include <qwt_plot.h>

class ScopeCurve;
class QwtPlotGrid;

class Plot : public QwtPlot
{
    Q_OBJECT

public:
    static constexpr int Channels = SampleStore::Channels;

    explicit Plot(QWidget *parent = nullptr);

    void clearData();
    void appendValue(double value, quint8 channel);
    void appendTime(double seconds);
    // Shows the recording as it now stands on that channel's curve and
    // replots; a channel outside 0..3 only replots.
    void updateCurve(int channel);
    // All four at once: one replot.
    void updateCurves();
    void showCurve(int channel, bool visible);
    // The bottom axis from `min` to `max` in ten steps, without a replot of
    // its own.
    void setTimeWindow(double min, double max);

    const SampleStore &samples() const { return m_samples; }
    SampleStore &samples() { return m_samples; }
    ScopeCurve *curve(int channel) const { return m_curves[channel]; }

private:
    SampleStore m_samples;
    ScopeCurve *m_curves[Channels] = {};
    QwtPlotGrid *m_grid = nullptr;
};
