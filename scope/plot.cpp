#include "plot.h"
#include "scopecurve.h"

#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_scale_engine.h>

Plot::Plot(QWidget *parent)
    : QwtPlot(parent)
{
    setAutoReplot(false);
    setCanvasBackground(QBrush(Qt::black, Qt::SolidPattern));
    setAxisScaleEngine(xBottom, new QwtLinearScaleEngine);

    m_grid = new QwtPlotGrid;
    m_grid->setMajorPen(QPen(QBrush(Qt::white), 0, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
    m_grid->setMinorPen(QPen(QBrush(Qt::gray), 0, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
    m_grid->attach(this);

    static const Qt::GlobalColor colours[Channels] = {Qt::green, Qt::red, Qt::blue, Qt::yellow};
    for (int c = 0; c < Channels; ++c) {
        auto *curve = new ScopeCurve(QStringLiteral("CH%1").arg(c + 1), &m_samples, c);
        curve->setRenderHint(QwtPlotItem::RenderAntialiased, true);
        curve->setPen(QPen(QBrush(colours[c]), 0, Qt::SolidLine));
        curve->setLegendAttribute(QwtPlotCurve::LegendShowLine, true);
        curve->setYAxis(yLeft);
        curve->attach(this);
        m_curves[c] = curve;
    }
    setAutoReplot(true);
}

void Plot::clearData()
{
    m_samples.clear();
}

void Plot::appendValue(double value, quint8 channel)
{
    m_samples.appendValue(channel, value);
}

void Plot::appendTime(double seconds)
{
    m_samples.appendTime(seconds);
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
    m_curves[channel]->setVisible(visible); // replots when auto-replot is on
}

void Plot::setTimeWindow(double min, double max)
{
    const bool autoReplot = this->autoReplot();
    setAutoReplot(false);
    setAxisScale(xBottom, min, max, (max - min) / 10);
    setAutoReplot(autoReplot);
}
