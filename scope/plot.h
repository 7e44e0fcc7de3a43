#pragma once
// The oscilloscope's drawing surface: a black canvas, a dotted grid, one
// curve per channel, a legend inside the canvas and a trigger marker, and
// the recording itself.  The curves read the recording in place, so handing
// them new rows costs nothing; a refresh is one replot whatever the length of
// the run.  Each curve may be drawn through a straight-line mapping of its
// own (value * gain + shift on the left axis), so channels of very different
// sizes each fill a scale or band of their own.

#include "samplestore.h"

#include <qwt_plot.h>

class ScopeCurve;
class QwtPlotGrid;
class QwtPlotLegendItem;
class QwtPlotMarker;

class Plot : public QwtPlot
{
    Q_OBJECT

public:
    static constexpr int Channels = SampleStore::Channels;

    // Draws `recording`, which outlives the plot and belongs to whoever
    // records or loads it.
    explicit Plot(const SampleStore &recording, QWidget *parent = nullptr);

    // Shows the recording as it now stands on that channel's curve and
    // replots; a channel outside 0..3 only replots.
    void updateCurve(int channel);
    // All four at once: one replot.
    void updateCurves();
    void showCurve(int channel, bool visible);
    // The bottom axis from `min` to `max` in about ten steps
    // (ScopeView::timeStep), without a replot of its own.
    void setTimeWindow(double min, double max);
    // The left axis from `min` to `max`, its ticks on multiples of
    // ScopeView::valueStep.
    void setValueAxis(double min, double max);

    // A channel's values are drawn at value * gain + shift on the left axis;
    // gain 1, shift 0 draws them as they are.
    void setChannelMapping(int channel, double gain, double shift);
    double channelGain(int channel) const { return m_gain[channel]; }
    double channelShift(int channel) const { return m_shift[channel]; }

    // Dark screen colours, or colours that read on white paper.
    void setPaperLook(bool paper);
    bool paperLook() const { return m_paper; }
    static QColor channelColour(int channel, bool paper);

    QwtPlotLegendItem *legend() const { return m_legend; }
    QwtPlotMarker *triggerMarker() const { return m_trigger; }

    const SampleStore &samples() const { return m_samples; }
    ScopeCurve *curve(int channel) const { return m_curves[channel]; }

private:
    const SampleStore &m_samples;
    ScopeCurve *m_curves[Channels] = {};
    double m_gain[Channels] = {1, 1, 1, 1};
    double m_shift[Channels] = {};
    QwtPlotGrid *m_grid = nullptr;
    QwtPlotLegendItem *m_legend = nullptr;
    QwtPlotMarker *m_trigger = nullptr;
    bool m_paper = false;
};
