#pragma once
// The four-channel oscilloscope window.  START hands the channel set-up and
// the sampling period to the serial worker; every 100 ms the rows it queued
// are scaled, offset and appended to the recording, the ten-division time
// window scrolls to the newest sample, and the plot is drawn once.

#include "basefun.h"
#include "scopeleftctrlpanel.h"
#include "scoperightctrlpanel.h"

#include <QMainWindow>

class Plot;
class Zoomer;
class QLabel;
class QTimer;
class QToolButton;
class QwtPlotPanner;
class QwtPlotPicker;

class PlotWin : public QMainWindow, public basefun
{
    Q_OBJECT

public:
    static constexpr int Channels = 4;
    static constexpr int RefreshMs = 100;
    static constexpr int Divisions = 10;

    explicit PlotWin(QWidget *parent = nullptr);
    ~PlotWin() override;

    Plot *plot() const { return m_plot; }
    ScopeLeftCtrlPanel &timePanel() { return m_leftPanel; }
    ScopeRightCtrlPanel &channelPanel() { return m_rightPanel; }
    QToolButton *toolButton(const QString &text) const;
    QLabel *readOut() const { return m_readOut; }
    QTimer *refreshTimer() const { return m_timer; }
    Zoomer *zoomer(int i) const { return m_zoomer[i]; }
    QwtPlotPanner *panner() const { return m_panner; }
    QwtPlotPicker *picker() const { return m_picker; }

    bool isRunning() const { return m_running == 1; }
    double currentTime() const { return m_currentTime; }
    double windowMin() const { return m_windowMin; }
    double windowMax() const { return m_windowMax; }
    int dragState() const { return m_dragState; }

    // One queued row (CH1..CH4 as sampled, then milliseconds) into the
    // recording: scaled and offset per channel.
    void TakeRow(const double *row);

    void showStatusText(const QString &text);

public slots:
    void startPlot();
    void RefreshUI();
    void TimeDivValueChanged(double div);
    void SampleRateChanged(int);
    void showComCfg();
    void YScaleChanged(double);
    void defaultZomm();
    void enableZoomMode(bool on);
    void enableDragWave(bool on);
    void moved(const QPoint &pos);
    void selected(const QPolygon &);
    void dickeractivated(bool on);
    void loadData();
    void saveData();
    void print();
    void exportDocument();

private:
    void createToolBar();
    void createPanelToolBars();
    void setRunning(bool running);
    // The bottom axis shows the time window; drawn with the next replot.
    void applyTimeWindow();

    double m_sampleRow[Channels + 1] = {};
    ScopeRightCtrlPanel m_rightPanel;
    ScopeLeftCtrlPanel m_leftPanel;
    Plot *m_plot = nullptr;
    Zoomer *m_zoomer[2] = {};
    QwtPlotPicker *m_picker = nullptr;
    QwtPlotPanner *m_panner = nullptr;
    QLabel *m_readOut = nullptr;
    QToolButton *m_startButton = nullptr;
    QToolButton *m_saveButton = nullptr;
    QToolButton *m_loadButton = nullptr;
    QTimer *m_timer = nullptr;
    int m_running = 0;
    double m_currentTime = 0;
    double m_windowMax = 0;
    double m_windowMin = 0;
    int m_dragState = 0;
    bool m_dragMode = false;

    static double s_lastX; // pointer's last x in pixels, shared by every scope window
};
