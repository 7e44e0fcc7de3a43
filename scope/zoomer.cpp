/*
 * Sets up a Qwt zoomer that replots at once, shows no tracker text and draws no rubber band. The
 * right button steps back, and Ctrl with the right button returns to the base.
 */
#include "zoomer.h"

#include <qwt_picker_machine.h>

Zoomer::Zoomer(int xAxis, int yAxis, QWidget *canvas)
    : QwtPlotZoomer(xAxis, yAxis, canvas, true)
{
    setTrackerMode(QwtPicker::AlwaysOff);
    setRubberBand(QwtPicker::NoRubberBand);
    setMousePattern(QwtEventPattern::MouseSelect2, Qt::RightButton, Qt::ControlModifier);
    setMousePattern(QwtEventPattern::MouseSelect3, Qt::RightButton);
}

Zoomer::~Zoomer() = default;
