#pragma once
// The four-channel oscilloscope window.  START hands the channel set-up and
// the sampling period to the serial worker; every 100 ms the rows it queued
// are scaled, offset and appended to the recording, the ten-division time
// window scrolls to the newest sample, and the plot is drawn once.

#include "acquisition.h"
#include "basefun.h"
#include "scopeleftctrlpanel.h"
#include "scoperightctrlpanel.h"

#include <QMainWindow>
#include <atomic>
#include <functional>
#include <memory>

class Plot;
class Zoomer;
class QLabel;
class QPrinter;
class QThread;
class QTimer;
class QwtPlotMarker;
class SampleStore;
class QToolButton;
class QwtPlotPanner;
class QwtPlotPicker;
class QDragEnterEvent;
class QDropEvent;

class PlotWin : public QMainWindow, public basefun
{
    Q_OBJECT

public:
    static constexpr int Channels = 4;
    static constexpr int RefreshMs = 100;
    static constexpr int Divisions = 10;

    // Asks for a file name: for saving (save true) with `proposed` offered,
    // or for opening; `filter` as the file dialog takes it.  Empty means
    // cancelled.  Tests install their own so that no dialog blocks.
    using FileNameAsker = std::function<QString(bool save, const QString &filter, const QString &proposed)>;
    // Shows the print dialog for `printer`; true when the user accepted.
    using PrintAsker = std::function<bool(QPrinter *printer)>;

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

    void setFileNameAsker(FileNameAsker asker) { m_askFileName = std::move(asker); }
    void setPrintAsker(PrintAsker asker) { m_askPrint = std::move(asker); }
    // Loads a scope data file as "Load" does after its dialog, in the
    // background; refused during a run.
    void LoadFile(const QString &name);
    bool isLoading() const { return m_loader != nullptr; }
    // Renders the plot for printing: a grey-scale printer gets no canvas
    // background; the screen's canvas is black again afterwards.
    void printTo(QPrinter *printer);
    // The export filters offered: PDF, SVG and the image formats this Qt
    // writes.  Qt 5 has no PostScript output, so none is offered.
    static QStringList ExportFilters();
    bool isMeasuring() const { return m_measure; }
    // Measure cursors: seconds, or NaN when not placed.
    double cursorTime(int i) const { return m_cursorTime[i]; }
    void placeCursor(int i, double seconds);
    QString measureText() const;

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
    void exportCsv();
    void enableMeasure(bool on);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createToolBar();
    void createPanelToolBars();
    void setRunning(bool running);
    // The bottom axis shows the time window; drawn with the next replot.
    void applyTimeWindow();
    // Refuses file work during a run with the "Please stop scope" box.
    bool refuseWhileRunning();
    void finishLoad();
    void showLoadProgress();
    void updateMeasure();
    // The value of `channel` at the sample nearest to `seconds`.
    bool valueAt(int channel, double seconds, double *value) const;
    static bool isScopeFile(const QString &name);

    // Starts sampling over the link in use; false (and a box saying why)
    // when the link cannot.
    bool startSampling(int mode);
    // The link's state and the run's figures, in the status bar.
    void showAcquisition();
    void linkReplaced();

    double m_sampleRow[Channels + 1] = {};
    Acquisition m_acquisition;
    QLabel *m_acquisitionLabel = nullptr;
    QLabel *m_linkLabel = nullptr;
    int m_askedPeriod = 0; // what the user chose, when the line carries no faster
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
    bool m_draining = false; // the stop path empties the queue whole

    FileNameAsker m_askFileName;
    PrintAsker m_askPrint;
    QToolButton *m_measureButton = nullptr;
    QToolButton *m_zoomButton = nullptr;
    QLabel *m_measureLabel = nullptr;
    QToolBar *m_measureBar = nullptr;
    QwtPlotMarker *m_cursor[2] = {};
    double m_cursorTime[2];
    int m_nextCursor = 0;
    bool m_measure = false;

    // A file being loaded: the worker fills m_loaded, the GUI swaps it in.
    QThread *m_loader = nullptr;
    QString m_loadName;
    std::unique_ptr<SampleStore> m_loaded;
    std::atomic<qint64> m_loadBytes{0};
    qint64 m_loadSize = 0;
    struct LoadOutcome;
    std::unique_ptr<LoadOutcome> m_loadOutcome;
    QTimer *m_progressTimer = nullptr;

    static double s_lastX; // pointer's last x in pixels, shared by every scope window
};
