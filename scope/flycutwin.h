#pragma once
// A scope window with an empty table beside it.  One is built at start-up and
// never shown; it has no behaviour of its own.

#include "plotwin.h"

class QTableWidget;

class flycutwin : public PlotWin
{
    Q_OBJECT

public:
    flycutwin(ComDis &dispatcher, QWidget *parent = nullptr);

private:
    QTableWidget *m_table;
};
