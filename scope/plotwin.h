#pragma once
// The four-channel oscilloscope window.  START starts a run (ScopeRun) with
// the panel's channels and period; every 100 ms the run's rows, scaled and
// offset, are appended to the recording and the plot is drawn once.  What
// is shown (the time window, hold, the value axis) is a ScopeView: in the
// trigger's Auto mode the ten-division window scrolls to the newest sample;
// in Normal and Single it shows the latest capture around the trigger,
// Single ending the run after one.  Hold or a zoom keeps the view still
// while recording goes on.  The recording keeps the set-up it was made or
// loaded with, and everything written from it (files, CSV, print, export,
// the legend) describes that set-up, not the panel's.

#include "acquisition.h"
#include "basefun.h"
#include "measuretool.h"
#include "scopeleftctrlpanel.h"
#include "scoperightctrlpanel.h"
#include "scopeloader.h"
#include "scoperun.h"
#include "samplestore.h"
#include "scopesetup.h"
#include "scopeview.h"
#include "trigger.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class Plot;
class Zoomer;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPrinter;
class QTimer;
class QwtPlotMarker;
class QToolButton;
class QwtPlotPanner;
class QwtPlotPicker;
class QDragEnterEvent;
class QDropEvent;
class Catalogue;
class TriggerBar;
class ComDis;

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

    // Samples over `dispatcher`, which outlives the window.
    explicit PlotWin(ComDis &dispatcher, QWidget *parent = nullptr);
    ~PlotWin() override;

    // The catalogue the channel chooser offers and the units come from;
    // none: no choice and no units.  It outlives the window.
    void setCatalogue(const Catalogue *catalogue);
    ScopeRun &run() { return m_run; }

    Plot *plot() const { return m_plot; }
    ScopeLeftCtrlPanel &timePanel() { return m_leftPanel; }
    ScopeRightCtrlPanel &channelPanel() { return m_rightPanel; }
    QToolButton *toolButton(const QString &text) const;
    QLabel *readOut() const { return m_readOut; }
    // Ticks every RefreshMs while a run is on, and only then: a stopped
    // scope changes on the user's actions alone.
    QTimer *refreshTimer() const { return m_timer; }
    // Off: no tick starts, not even with a run; whoever turns them off calls
    // RefreshUI (tests that take the rows themselves).
    void setRefreshTicks(bool on);
    Zoomer *zoomer(int i) const { return m_zoomer[i]; }
    QwtPlotPanner *panner() const { return m_panner; }
    QwtPlotPicker *picker() const { return m_picker; }

    bool isRunning() const { return m_running == 1; }
    // What is shown: the time window, hold, the value axis and ranges.
    const ScopeView &view() const { return m_view; }
    double currentTime() const { return m_view.newest(); }
    double windowMin() const { return m_view.windowMin(); }
    double windowMax() const { return m_view.windowMax(); }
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
    // A file is being loaded, saved or written as CSV in the background.
    bool isLoading() const { return m_files.isBusy(); }
    // The set-up of the recording shown (of the panel before any recording).
    const ScopeSetup &recordingSetup() const { return m_setup; }
    // Rows recorded by a run and not yet saved.
    bool hasUnsavedRecording() const;
    // Before the program closes: a recording not saved (a run going on
    // included) is saved or dropped as the user answers; true when the
    // program may close, false when the user went back (Cancel, or no file
    // was written).  A run the user lets go is stopped.
    bool confirmClose();
    // On the program's way out, asking nothing: a run ends without a word
    // and a recording not saved is kept in a file of its own in the working
    // directory, named in the run log.  Answers that file's path, or an
    // empty text when nothing needed keeping (or it could not be written;
    // the log says why).
    QString endForExit();
    // A file name for what is made from the recording: the loaded or saved
    // file's name, or one from the recording's start, with `suffix`.
    QString proposedName(const QString &suffix) const;
    // The title of printed and exported pages: the recording's time and
    // length, then its channels with their units.
    QString pageTitle() const;

    const Trigger &trigger() const { return m_run.trigger(); }
    TriggerBar *triggerBar() const { return m_triggerBar; }
    QComboBox *triggerMode() const;
    QComboBox *triggerSource() const;
    QComboBox *triggerEdge() const;
    QDoubleSpinBox *triggerLevel() const;
    QDoubleSpinBox *triggerPre() const;
    QLabel *triggerState() const;
    bool isHolding() const { return m_view.holding(); }
    // A channel's value range in the Own scale and Own band modes.
    double channelLow(int c) const { return m_view.channelLow(c); }
    double channelHigh(int c) const { return m_view.channelHigh(c); }
    // Renders the plot for printing: a grey-scale printer gets no canvas
    // background; the screen's canvas is black again afterwards.
    void printTo(QPrinter *printer);
    // The export filters offered: PDF, SVG and the image formats this Qt
    // writes.  Qt 5 has no PostScript output, so none is offered.
    static QStringList ExportFilters();
    bool isMeasuring() const { return m_measure; }
    // Measure cursors: seconds, or NaN when not placed.
    double cursorTime(int i) const { return m_measureTool->cursorTime(i); }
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
    // Fits the value axis (or each channel's range) to the time window shown.
    void autoscale();
    void YModeChanged(int mode);
    void triggerSettingsChanged();
    void holdView(bool on);

signals:
    // "Setting": the user asks for the communication settings.
    void settingsWanted();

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
    // Asks for the name to save the recording under; empty: cancelled.
    // The file is tried for writing, and a box says when it cannot be.
    QString askSaveName();
    // Writes the recording to `name` at once, on this thread; false with
    // `error` set when the file is not whole.
    bool writeRecording(const QString &name, QString *error);
    // Before the result of a background file job: the buttons it held back
    // come back, the status bar drops its progress.
    void endFileJob();
    void takeLoaded(const ScopeFile::ReadResult &result);
    void takeWritten(bool ok, const QString &error);
    void showFileProgress(int percent);
    // The Load, Save, CSV and START buttons stay off while a file job runs.
    void holdButtonsForFileJob();
    class PageLook;
    friend class PageLook;
    void updateMeasure();
    void createTriggerBar();
    // The set-up the panel would record with now.
    ScopeSetup panelSetup() const;
    Trigger::Settings triggerSettings() const;
    // The time window shown from `min` to `max`, with Time/DIV telling its
    // scale.
    void setWindow(double min, double max);
    void showWholeRecording();
    bool viewIsZoomed() const;
    // Each curve's mapping onto the left axis for the value-axis mode.
    void applyChannelMappings();
    ScopeView::Shown shownChannels() const;
    void updateLegend();
    // The newest row in the tool bar's read-out.
    void showNewest();
    // Where the channel set-up is kept between starts: ScopeChannels.ini in
    // the working directory.
    static QString channelSetupFile();
    void updateTriggerView();
    // Ends a run, taking in what is still queued.
    void stopRun();
    // The view after `taken` rows came in; `ending`: the run's last rows,
    // which stops no run.
    void showRows(int taken, bool ending);
    // A run starts a recording: the panel's set-up, a new trigger.
    void startRecording();
    bool refuseWhileBusy(const QString &name);
    static bool isScopeFile(const QString &name);

    // Starts a run over the link in use; false (and a box saying why)
    // when the link cannot.
    bool startSampling();
    // The panel's channels, as a run takes them.
    ScopeRun::Channels4 panelChannels() const;
    // The link's state and the run's figures, in the status bar.
    void showAcquisition();
    void linkReplaced(int taken);
    // A loaded recording's figures in the status bar, in place of a run's.
    void showFileFigures();
    // One row of the run into the recording.
    void record(double seconds, const double *values);

    ScopeRun m_run;
    // The recording shown: made by the runs, or loaded from a file.  It
    // outlives the file jobs that read it and the plot that draws it.
    SampleStore m_recording;
    const Catalogue *m_catalogue = nullptr;
    QLabel *m_acquisitionLabel = nullptr;
    QLabel *m_linkLabel = nullptr;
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
    bool m_ticks = true;
    int m_running = 0;
    ScopeView m_view;
    int m_dragState = 0;
    bool m_dragMode = false;

    FileNameAsker m_askFileName;
    PrintAsker m_askPrint;
    QToolButton *m_measureButton = nullptr;
    QToolButton *m_zoomButton = nullptr;
    QLabel *m_measureLabel = nullptr;
    QToolBar *m_measureBar = nullptr;
    QwtPlotMarker *m_cursor[2] = {};
    std::unique_ptr<MeasureTool> m_measureTool; // over the plot's recording
    bool m_measure = false;

    // Loads, saves and CSV on a worker.  A member, so that it waits for its
    // worker before the recording, which a save reads, is gone.
    ScopeLoader m_files;

    ScopeSetup m_setup;
    QString m_fileName; // the file the recording was loaded from or saved to
    bool m_unsaved = false;
    // START's question was answered Save: the run starts once it is saved.
    bool m_startAfterSave = false;
    // A keypad run switched CH2..CH4 off; what they were before.
    bool m_keypadTookChannels = false;
    bool m_channelsBeforeKeypad[Channels] = {true, true, true, true};

    TriggerBar *m_triggerBar = nullptr;
    QToolButton *m_holdButton = nullptr;

    double m_lastX = 0; // the pointer's last x in pixels on this window's canvas
};
