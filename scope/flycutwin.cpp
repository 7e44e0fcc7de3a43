#include "flycutwin.h"

#include <QTableWidget>

flycutwin::flycutwin(ComDis &dispatcher, QWidget *parent)
    : PlotWin(dispatcher, parent)
{
    // Held in a child widget that no layout manages, as the window was drawn.
    auto *holder = new QWidget(this);
    m_table = new QTableWidget(holder);
    holder->hide();
}
