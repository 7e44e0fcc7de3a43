/*
 * Draws a recording held in a SampleStore as one curve per channel, over a grid, with an in-canvas
 * legend and a hidden trigger marker. Each curve holds pointers into the plot's own gain and shift
 * arrays and reads them at every draw, so setChannelMapping only stores numbers and the next
 * replot shows them. The constructor builds every item with auto-replot off and turns it back on
 * only at the end. setPaperLook and setTimeWindow suspend auto-replot and then restore it, so
 * their changes appear at the caller's next replot. updateCurve and updateCurves only replot,
 * because the curves read the store in place.
 */
#include "plot.h"

#include "scopecurve.h"
#include "scopeview.h"

#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_legenditem.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_engine.h>
#include <qwt_scale_map.h>

#include <cmath>

namespace {

// A channel's curve drawn through its own mapping onto the left axis.
class MappedCurve : public ScopeCurve
{
public:
    // gain and shift point at this channel's slots in the plot's arrays; they are read on every
    // draw, so a new mapping needs no call on the curve.
    MappedCurve(const QString &title, const SampleStore *store, int channel, const double *gain, const double *shift)
        : ScopeCurve(title, store, channel)
        , m_gain(gain)
        , m_shift(shift)
    {
    }

protected:
    void drawSeries(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect,
                    int from, int to) const override
    {
        // Identity mapping: the axis map is used as it is.
        if (*m_gain == 1 && *m_shift == 0) {
            ScopeCurve::drawSeries(painter, xMap, yMap, canvasRect, from, to);
            return;
        }
        // Gain 0 would squeeze every value onto the shift and make the inverse below divide by
        // zero, so nothing is drawn.
        if (*m_gain == 0)
            return;
        // value * gain + shift on the axis is the value itself on a map
        // whose scale ends are the axis ends taken back through the mapping.
        QwtScaleMap mapped = yMap;
        // Example: axis 0..100, gain 10, shift 50 gives a scale of (0-50)/10 = -5 to (100-50)/10 =
        // 5, and a value of 2 lands where the axis reads 70 = 2*10+50. A negative gain gives a
        // reversed interval, which draws the channel upside down.
        mapped.setScaleInterval((yMap.s1() - *m_shift) / *m_gain, (yMap.s2() - *m_shift) / *m_gain);
        ScopeCurve::drawSeries(painter, xMap, mapped, canvasRect, from, to);
    }

private:
    const double *m_gain;
    const double *m_shift;
};

} // namespace

Plot::Plot(const SampleStore &recording, QWidget *parent)
    : QwtPlot(parent)
    , m_samples(recording)
{
    // Attaching each item would otherwise replot once per item; auto-replot comes back on at the
    // end of the constructor.
    setAutoReplot(false);
    setAxisScaleEngine(xBottom, new QwtLinearScaleEngine);

    m_grid = new QwtPlotGrid;
    m_grid->attach(this);

    // One curve per channel, titled CH1 to CH4. Every curve is on the left axis, and its mapping
    // starts at the array defaults (gain 1, shift 0).
    for (int c = 0; c < Channels; ++c) {
        auto *curve = new MappedCurve(QStringLiteral("CH%1").arg(c + 1), &m_samples, c, &m_gain[c], &m_shift[c]);
        curve->setRenderHint(QwtPlotItem::RenderAntialiased, true);
        curve->setLegendAttribute(QwtPlotCurve::LegendShowLine, true);
        curve->setYAxis(yLeft);
        curve->attach(this);
        m_curves[c] = curve;
    }

    // Hidden and kept out of the legend until trigger code places it and shows it.
    m_trigger = new QwtPlotMarker(QStringLiteral("Trigger"));
    m_trigger->setLineStyle(QwtPlotMarker::VLine);
    m_trigger->setLabelAlignment(Qt::AlignRight | Qt::AlignBottom);
    m_trigger->setVisible(false);
    m_trigger->setItemAttribute(QwtPlotItem::Legend, false);
    m_trigger->attach(this);

    m_legend = new QwtPlotLegendItem;
    m_legend->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_legend->setMaxColumns(1);
    m_legend->setBorderRadius(4);
    m_legend->setMargin(4);
    m_legend->setSpacing(2);
    m_legend->setItemMargin(0);
    // The legend text is 90% of its default size.
    QFont font = m_legend->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    m_legend->setFont(font);
    // Under the curves, above the grid: a curve is never hidden behind it.
    m_legend->setZ(m_grid->z() + 1);
    m_legend->attach(this);

    // Sets the screen colours while auto-replot is still off, so no replot happens before the plot
    // is shown.
    setPaperLook(false);
    setAutoReplot(true);
}

// channel must lie in 0..Channels-1, because it indexes the tables directly; paper picks the print
// table.
QColor Plot::channelColour(int channel, bool paper)
{
    // On paper: darker green and an amber in place of yellow, which is faint
    // on white; red and blue stay.
    static const QColor screen[Channels] = {Qt::green, Qt::red, QColor(40, 120, 255), Qt::yellow};
    static const QColor print[Channels] = {QColor(0, 128, 0), QColor(200, 0, 0), QColor(0, 0, 200), QColor(190, 110, 0)};
    return (paper ? print : screen)[channel];
}

void Plot::setPaperLook(bool paper)
{
    // The previous auto-replot state is restored at the end and no replot is made here, so the new
    // look shows at the caller's next replot.
    const bool autoReplot = this->autoReplot();
    setAutoReplot(false);
    m_paper = paper;
    setCanvasBackground(QBrush(paper ? Qt::white : Qt::black, Qt::SolidPattern));
    const QColor major = paper ? QColor(150, 150, 150) : QColor(Qt::white);
    const QColor minor = paper ? QColor(210, 210, 210) : QColor(Qt::gray);
    m_grid->setMajorPen(QPen(QBrush(major), 0, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
    m_grid->setMinorPen(QPen(QBrush(minor), 0, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
    for (int c = 0; c < Channels; ++c)
        m_curves[c]->setPen(QPen(QBrush(channelColour(c, paper)), paper ? 1.2 : 0, Qt::SolidLine));
    m_legend->setTextPen(QPen(paper ? Qt::black : Qt::white));
    m_legend->setBorderPen(QPen(paper ? QColor(150, 150, 150) : QColor(110, 110, 110)));
    m_legend->setBackgroundBrush(paper ? QColor(255, 255, 255, 170) : QColor(30, 30, 30, 150));
    m_trigger->setLinePen(QPen(paper ? QColor(120, 0, 160) : QColor(255, 80, 255), 0, Qt::DashDotLine));
    QwtText label = m_trigger->label();
    label.setColor(paper ? QColor(120, 0, 160) : QColor(255, 80, 255));
    m_trigger->setLabel(label);
    setAutoReplot(autoReplot);
}

// Out-of-range channels are ignored. Nothing is redrawn here: the curve picks up the numbers at
// its next draw.
void Plot::setChannelMapping(int channel, double gain, double shift)
{
    if (channel < 0 || channel >= Channels)
        return;
    m_gain[channel] = gain;
    m_shift[channel] = shift;
}

void Plot::updateCurve(int channel)
{
    // The curves read the recording in place: there is nothing to hand over,
    // only the picture to renew.
    Q_UNUSED(channel);
    replot();
}

void Plot::updateCurves()
{
    replot();
}

void Plot::showCurve(int channel, bool visible)
{
    if (channel < 0 || channel >= Channels)
        return;
    // The legend entry follows visibility, so a hidden channel also leaves the legend.
    m_curves[channel]->setItemAttribute(QwtPlotItem::Legend, visible);
    m_curves[channel]->setVisible(visible); // replots when auto-replot is on
}

void Plot::setTimeWindow(double min, double max)
{
    const bool autoReplot = this->autoReplot();
    setAutoReplot(false);
    // The tick step comes from ScopeView::timeStep for this span. Auto-replot is held off so that
    // this axis change does not replot by itself.
    setAxisScale(xBottom, min, max, ScopeView::timeStep(min, max));
    setAutoReplot(autoReplot);
}

void Plot::setValueAxis(double min, double max)
{
    // This replots at once when auto-replot is on; callers that batch changes turn it off around
    // the call.
    setAxisScale(yLeft, min, max, ScopeView::valueStep(min, max));
}
