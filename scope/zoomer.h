#pragma once
// Zoom on a pair of axes: a left-button rectangle zooms in, the right button
// steps back, Ctrl + right button returns to the base.

#include <qwt_plot_zoomer.h>

class Zoomer : public QwtPlotZoomer
{
public:
    Zoomer(int xAxis, int yAxis, QWidget *canvas);
    ~Zoomer() override;
};
