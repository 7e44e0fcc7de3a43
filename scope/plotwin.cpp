/*
 * The oscilloscope's main window binds a Plot over its own recording to the left and right control
 * panels, the trigger bar, the toolbar and a ScopeRun. The run hands each row to record(), which
 * appends it to m_recording. A timer calls RefreshUI, and showRows then takes the queued rows,
 * moves the time window through ScopeView, refreshes the trigger marker, autoscale and measure
 * cursors, and replots once. m_running is 1 during a run, m_setup describes the recording shown,
 * and m_unsaved marks rows not yet in a file. Loading, saving and CSV export go through
 * ScopeLoader on a worker; the buttons stay held until its loaded or written signal returns.
 */
#include "plotwin.h"
#include "triggerbar.h"
#include "iconfile.h"
#include "comdis.h"
#include "notice.h"
#include "plot.h"
#include "scopefile.h"
#include "scopecurve.h"
#include "catalogue.h"
#include "zoomer.h"

#include <QCheckBox>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QPrintDialog>
#include <QPrinter>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QTemporaryFile>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <qwt_picker_machine.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_legenditem.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_picker.h>
#include <qwt_plot_renderer.h>
#include <qwt_scale_div.h>
#include <qwt_scale_map.h>

#include <cmath>
#include <cstdio>
#include <sys/stat.h>


namespace {

// The save dialog offers .scope and .txt; LoadFilter extends this list with .csv.
const QString ScopeFilter = QStringLiteral("Scope Documents (*.scope);;Txt Documents (*.txt)");
// Load also takes the CSV that Export CSV writes.
const QString LoadFilter = ScopeFilter + QStringLiteral(";;CSV Documents (*.csv)");
const QString Creator = QStringLiteral("Kt Smart");

// YModeChanged casts the mode box index to ScopeView::AxisMode, and other code compares modes with
// ScopeLeftCtrlPanel's constants. Both enumerations must therefore have the same numbers, or the
// build stops here.
static_assert(int(ScopeView::SharedAxis) == int(ScopeLeftCtrlPanel::SharedAxis)
                  && int(ScopeView::OwnScale) == int(ScopeLeftCtrlPanel::OwnScale)
                  && int(ScopeView::OwnBand) == int(ScopeLeftCtrlPanel::OwnBand),
              "the Y mode box lists the view's axis modes in their order");

} // namespace

// The order matters below: the plot exists before the zoomers and picker on its canvas, the
// trigger bar exists before triggerSettingsChanged reads it, and m_setup is taken from the panel
// last.
PlotWin::PlotWin(ComDis &dispatcher, QWidget *parent)
    : QMainWindow(parent)
    , m_run(dispatcher)
{
    // Every file dialog goes through this member. The save form skips Qt's overwrite question, and
    // askSaveName then checks that the name can be written.
    m_askFileName = [this](bool save, const QString &filter, const QString &proposed) {
        return save ? QFileDialog::getSaveFileName(this, QStringLiteral("Export File Name"), proposed, filter, nullptr,
                                                   QFileDialog::DontConfirmOverwrite)
                    : QFileDialog::getOpenFileName(this, tr("Load Scope File"), proposed, filter);
    };
    // Printing goes on only when the dialog is accepted.
    m_askPrint = [](QPrinter *printer) {
        QPrintDialog dialog(printer);
        return dialog.exec() == QDialog::Accepted;
    };
    setWindowTitle(tr("KT Scope"));
    // Without a window manager maximising is only a hint; start at the
    // screen's size so the window fills it either way.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowState(Qt::WindowMaximized);

    m_plot = new Plot(m_recording, this);
    m_measureTool.reset(new MeasureTool(m_recording, m_setup));
    m_plot->setContentsMargins(5, 5, 5, 0);
    setContextMenuPolicy(Qt::NoContextMenu);

    QWidget *canvas = m_plot->canvas();
    // The first zoomer works on the bottom and left axes that the curves use, and the second on
    // the top and right axes. Only the first one's zoomed signal moves the time window.
    m_zoomer[0] = new Zoomer(QwtPlot::xBottom, QwtPlot::yLeft, canvas);
    m_zoomer[0]->setRubberBand(QwtPicker::RectRubberBand);
    m_zoomer[0]->setRubberBandPen(QColor(Qt::green));
    m_zoomer[0]->setTrackerMode(QwtPicker::ActiveOnly);
    m_zoomer[0]->setTrackerPen(QColor(Qt::white));
    m_zoomer[1] = new Zoomer(QwtPlot::xTop, QwtPlot::yRight, canvas);
    // A zoom is the time window now shown: Time/DIV tells its scale and a
    // drag goes on from it.
    connect(m_zoomer[0], &QwtPlotZoomer::zoomed, this, [this](const QRectF &rect) {
        // Only while zoom mode is on. The zoom(0) that enableZoomMode makes when switching the
        // mode off then leaves the window as it is.
        if (m_zoomer[0]->isEnabled())
            setWindow(rect.left(), rect.right());
    });
    // Middle-button panning, switched on and off together with zoom mode.
    m_panner = new QwtPlotPanner(canvas);
    m_panner->setMouseButton(Qt::MiddleButton);
    // The picker shows time and value under the pointer and reports presses for dragging. It is
    // disabled while zoom or measure mode holds the left button.
    m_picker = new QwtPlotPicker(QwtPlot::xBottom, QwtPlot::yLeft, QwtPlotPicker::CrossRubberBand,
                                 QwtPicker::AlwaysOn, canvas);
    m_picker->setStateMachine(new QwtPickerDragPointMachine);
    m_picker->setRubberBandPen(QColor(Qt::green));
    m_picker->setTrackerPen(QColor(Qt::white));

    setCentralWidget(m_plot);
    createToolBar();
    createTriggerBar();

    m_timer = new QTimer(this);
    m_timer->setInterval(RefreshMs);
    // A tick only has work to do during a run; setRunning and setRefreshTicks start and stop the
    // timer.
    connect(m_timer, &QTimer::timeout, this, &PlotWin::RefreshUI);
    // Stopped, the curves and the legend follow the panel when it changes;
    // a run's ticks take the change with its rows.
    // The channels as the last session left them; every change is kept.
    m_rightPanel.restoreSetup(channelSetupFile());
    connect(&m_rightPanel, &ScopeRightCtrlPanel::setupChanged, this, [this] {
        m_rightPanel.storeSetup(channelSetupFile());
        // Running, nothing is redrawn here: the next timer tick applies the change along with its
        // rows.
        if (m_running != 1)
            RefreshUI();
    });

    createPanelToolBars();
    enableZoomMode(false);
    showStatusText(QString());
    m_linkLabel = new QLabel(this);
    m_linkLabel->setObjectName(QStringLiteral("lbScopeLink"));
    m_linkLabel->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold"));
    m_linkLabel->hide();
    statusBar()->addPermanentWidget(m_linkLabel);
    m_acquisitionLabel = new QLabel(this);
    m_acquisitionLabel->setObjectName(QStringLiteral("lbAcquisition"));
    m_acquisitionLabel->setToolTip(
        tr("Rows per second achieved; samples lost (periods without a row); gaps (more than two periods "
           "without a row, drawn as gaps)"));
    statusBar()->addPermanentWidget(m_acquisitionLabel);
    // Each row the run delivers is appended to the recording by record().
    m_run.setSink([this](double seconds, const double *values) { record(seconds, values); });
    connect(&m_run, &ScopeRun::endedByLink, this, &PlotWin::linkReplaced);
    connect(&m_run, &ScopeRun::linkStateChanged, this, &PlotWin::showAcquisition);

    connect(m_picker, qOverload<const QPoint &>(&QwtPicker::moved), this, &PlotWin::moved);
    connect(m_picker, qOverload<const QPolygon &>(&QwtPicker::selected), this, &PlotWin::selected);
    connect(m_picker, &QwtPicker::activated, this, &PlotWin::dickeractivated);
    m_running = 0;

    // The first time window spans all divisions from 0, with a tick at each division.
    const double div = m_leftPanel.dSBTimeDiv->value();
    m_plot->setAxisTitle(QwtPlot::xBottom, tr("Time(seconds)"));
    m_plot->setAxisMaxMajor(QwtPlot::xBottom, 6);
    m_plot->setAxisMaxMinor(QwtPlot::xBottom, 10);
    m_view.setSharedRange(m_leftPanel.dSBYMin->value(), m_leftPanel.dSBYMax->value());
    m_plot->setValueAxis(m_view.sharedLow(), m_view.sharedHigh());
    m_plot->setAxisScale(QwtPlot::xBottom, 0, Divisions * div, div);

    // Set before the currentIndexChanged connection below, so it starts nothing. The later switch
    // to index 0 comes after the connection and so reaches SampleRateChanged.
    m_leftPanel.cBSampling->setCurrentIndex(2);
    connect(m_leftPanel.dSBTimeDiv, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &PlotWin::TimeDivValueChanged);
    connect(m_leftPanel.cBSampling, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &PlotWin::SampleRateChanged);
    connect(m_leftPanel.dSBYMax, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &PlotWin::YScaleChanged);
    connect(m_leftPanel.dSBYMin, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &PlotWin::YScaleChanged);
    connect(m_leftPanel.cBYMode, qOverload<int>(&QComboBox::currentIndexChanged), this, &PlotWin::YModeChanged);
    connect(m_leftPanel.pBAutoscale, &QPushButton::clicked, this, &PlotWin::autoscale);

    m_view.startRun(div);
    m_dragState = 0;
    m_dragMode = false;

    // The worker samples every 10 ms from start-up on.
    m_leftPanel.cBSampling->setCurrentIndex(0);

    // Measure cursors A and B, drawn as dashed vertical lines.
    for (int i = 0; i < 2; ++i) {
        // Cursors titled A and B, shown only once MeasureTool gives them a time (see
        // updateMeasure).
        m_cursor[i] = new QwtPlotMarker(QStringLiteral("%1").arg(QLatin1Char(char('A' + i))));
        m_cursor[i]->setLineStyle(QwtPlotMarker::VLine);
        m_cursor[i]->setLinePen(QColor(Qt::white), 0, Qt::DashLine);
        m_cursor[i]->setLabel(QwtText(m_cursor[i]->title()));
        m_cursor[i]->setLabelAlignment(Qt::AlignRight | Qt::AlignTop);
        m_cursor[i]->setVisible(false);
        m_cursor[i]->attach(m_plot);
    }
    m_measureBar = new QToolBar(this);
    m_measureLabel = new QLabel(m_measureBar);
    m_measureLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // However long the read-out, it wraps within the window's width and
    // never asks the window to grow.
    m_measureLabel->setWordWrap(true);
    // The label expands along the bar but never gets narrower than 200 pixels.
    m_measureLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_measureLabel->setMinimumWidth(200);

    m_measureBar->addWidget(m_measureLabel);
    addToolBar(Qt::BottomToolBarArea, m_measureBar);
    m_measureBar->hide();
    // The filter sees canvas presses before the picker does: it records where a drag starts and
    // turns measure clicks into cursor positions.
    canvas->installEventFilter(this);

    setAcceptDrops(true);
    connect(&m_files, &ScopeLoader::progress, this, &PlotWin::showFileProgress);
    connect(&m_files, &ScopeLoader::loaded, this, &PlotWin::takeLoaded);
    connect(&m_files, &ScopeLoader::written, this, &PlotWin::takeWritten);
    // Until a run or a load, the recording is described by the panel. This gives the trigger unit
    // and the legend something to show.
    m_setup = panelSetup();
    triggerSettingsChanged();
    updateLegend();
}

PlotWin::~PlotWin()
{
    // The plot draws the recording: it goes first, no longer watched by
    // this window (its pickers still touch the canvas as they go).
    Plot *plot = m_plot;
    // Cleared before the delete, so eventFilter, which passes everything on while m_plot is null,
    // ignores events sent while the canvas is torn down.
    m_plot = nullptr;
    plot->canvas()->removeEventFilter(this);
    delete plot;
}

void PlotWin::createToolBar()
{
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(Qt::TopToolBarArea, bar);
    // Builds a button with a translated label (QT_TR_NOOP only marks the text; tr translates it)
    // and an icon from IconFile. toolButton() later finds buttons by this text.
    const auto add = [&](const char *text, const char *icon, bool checkable) {
        auto *button = new QToolButton(bar);
        button->setText(tr(text));
        button->setIcon(QIcon(IconFile(QString::fromLatin1(icon))));
        button->setCheckable(checkable);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        bar->addWidget(button);
        return button;
    };
    m_loadButton = add(QT_TR_NOOP("Load"), "qrc/paraupload.png", false);
    connect(m_loadButton, &QToolButton::clicked, this, &PlotWin::loadData);
    m_saveButton = add(QT_TR_NOOP("Save"), "qrc/paradownload.ico", false);
    connect(m_saveButton, &QToolButton::clicked, this, &PlotWin::saveData);
    connect(add(QT_TR_NOOP("Print"), "qrc/printer.ico", false), &QToolButton::clicked, this, &PlotWin::print);
    connect(add(QT_TR_NOOP("Export"), "qrc/save.ico", false), &QToolButton::clicked, this, &PlotWin::exportDocument);
    connect(add(QT_TR_NOOP("Export CSV"), "qrc/document_save_as.ico", false), &QToolButton::clicked, this, &PlotWin::exportCsv);
    bar->addSeparator();
    // Drag mode only sets a flag; the picker's presses and moves do the dragging.
    connect(add(QT_TR_NOOP("Drag"), "qrc/handtool.png", true), &QToolButton::toggled, this, &PlotWin::enableDragWave);
    bar->addSeparator();
    connect(add(QT_TR_NOOP("Default"), "qrc/zoom.ico", false), &QToolButton::clicked, this, &PlotWin::defaultZomm);
    m_zoomButton = add(QT_TR_NOOP("Zoom"), "qrc/zoom.ico", true);
    connect(m_zoomButton, &QToolButton::toggled, this, &PlotWin::enableZoomMode);
    m_measureButton = add(QT_TR_NOOP("Measure"), "qrc/measure.png", true);
    connect(m_measureButton, &QToolButton::toggled, this, &PlotWin::enableMeasure);
    bar->addSeparator();
    // setRunning switches this text between START and STOP and swaps the icon.
    m_startButton = add(QT_TR_NOOP("START"), "qrc/crazyeye_run.ico", false);
    connect(m_startButton, &QToolButton::clicked, this, &PlotWin::startPlot);
    m_holdButton = add(QT_TR_NOOP("Hold"), "qrc/hold.png", true);
    m_holdButton->setToolTip(tr("Keep the view still; recording goes on"));
    connect(m_holdButton, &QToolButton::toggled, this, &PlotWin::holdView);
    bar->addSeparator();
    connect(add(QT_TR_NOOP("Setting"), "qrc/com.ico", false), &QToolButton::clicked, this, &PlotWin::showComCfg);
    bar->addSeparator();
    // Filled by showNewest with the time and values of the newest row.
    m_readOut = new QLabel(bar);
    bar->addWidget(m_readOut);
}

void PlotWin::createPanelToolBars()
{
    auto *right = new QToolBar(this);
    right->addWidget(&m_rightPanel);
    addToolBar(Qt::RightToolBarArea, right);
    auto *left = new QToolBar(this);
    left->addWidget(&m_leftPanel);
    addToolBar(Qt::LeftToolBarArea, left);
}

void PlotWin::createTriggerBar()
{
    // The trigger bar goes on its own row below the main toolbar.
    addToolBarBreak(Qt::TopToolBarArea);
    m_triggerBar = new TriggerBar(Channels, this);
    addToolBar(Qt::TopToolBarArea, m_triggerBar);
    connect(m_triggerBar, &TriggerBar::changed, this, &PlotWin::triggerSettingsChanged);
}

Trigger::Settings PlotWin::triggerSettings() const
{
    // The capture window is all divisions at the current Time/DIV; for example, 10 divisions at
    // 0.5 s give 5 s.
    return m_triggerBar->settings(Divisions * m_leftPanel.dSBTimeDiv->value());
}

QComboBox *PlotWin::triggerMode() const { return m_triggerBar->mode(); }
QComboBox *PlotWin::triggerSource() const { return m_triggerBar->sourceBox(); }
QComboBox *PlotWin::triggerEdge() const { return m_triggerBar->edge(); }
QDoubleSpinBox *PlotWin::triggerLevel() const { return m_triggerBar->level(); }
QDoubleSpinBox *PlotWin::triggerPre() const { return m_triggerBar->pre(); }
QLabel *PlotWin::triggerState() const { return m_triggerBar->state(); }

void PlotWin::triggerSettingsChanged()
{
    // Returns until the trigger bar exists.
    if (!m_triggerBar)
        return;
    // While a single capture is held after its run, it stays as it is.
    if (m_running == 1 || m_run.trigger().state() != Trigger::Holding)
        m_run.trigger().setSettings(triggerSettings());
    // The level is in the unit of the trigger source channel: the run's setup during a run,
    // otherwise the panel's.
    m_triggerBar->setLevelUnit((m_running == 1 ? m_setup : panelSetup()).channels[m_triggerBar->source()].unit);
    updateTriggerView();
}

void PlotWin::holdView(bool on)
{
    m_view.setHold(on);
    // Leaving hold redraws at once, so the view catches up with what was recorded meanwhile.
    if (!on)
        RefreshUI();
}

void PlotWin::updateTriggerView()
{
    const Trigger &trigger = m_run.trigger();
    const Trigger::Settings &t = trigger.settings();
    const QString unit = m_setup.channels[t.source].unit;
    m_triggerBar->showState(trigger, unit, m_view.holding());

    QwtPlotMarker *marker = m_plot->triggerMarker();
    // The marker is shown only in a triggered mode with at least one capture. It sits at the
    // trigger time, labelled "T" with the crossing.
    const bool shown = t.mode != Trigger::Auto && trigger.captures() > 0;
    if (shown) {
        marker->setXValue(trigger.triggerTime());
        QwtText label = marker->label();
        label.setText(QStringLiteral("T  ") + TriggerBar::crossingText(t, unit));
        marker->setLabel(label);
    }
    marker->setVisible(shown);
}

ScopeSetup PlotWin::panelSetup() const
{
    ScopeSetup setup;
    setup.known = true;
    const Catalogue *cat = m_catalogue;
    for (int c = 0; c < Channels; ++c) {
        ScopeChannelSetup &ch = setup.channels[c];
        const QString text = m_rightPanel.ChannelText[c];
        // A chosen parameter reads "P7:0 - name"; the panel's placeholder
        // names no parameter.
        const bool chosen = text.contains(QLatin1String(" - "));
        ch.enabled = m_rightPanel.ChannelEnable[c];
        ch.parameter = chosen ? text : QString();
        // A unit is looked up only when a catalogue is set and the channel names a parameter;
        // otherwise it is empty.
        ch.unit = cat && chosen ? cat->GetParaUnit(m_rightPanel.GetChannelGroup(c), m_rightPanel.GetChannelIndex(c)).trimmed()
                                : QString();
        ch.scale = m_rightPanel.ChannelScale[c];
        ch.offset = m_rightPanel.ChannelOffset[c];
    }
    return setup;
}

bool PlotWin::hasUnsavedRecording() const
{
    // A run that recorded nothing leaves nothing to lose.
    return m_unsaved && m_recording.rows() > 0;
}

QString PlotWin::proposedName(const QString &suffix) const
{
    // A file loaded or saved gives its own base name; otherwise the setup's base name is used.
    const QString base = m_fileName.isEmpty() ? m_setup.baseName() : QFileInfo(m_fileName).completeBaseName();
    return base + suffix;
}

QString PlotWin::pageTitle() const
{
    const SampleStore &samples = m_recording;
    QStringList head{tr("Scope recording")};
    if (m_setup.started.isValid())
        head << m_setup.started.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!m_fileName.isEmpty())
        head << QFileInfo(m_fileName).fileName();
    // The span is the last time minus the first; for example, rows at 0.0 s and 12.5 s give "12.5
    // s".
    if (samples.rows() > 1)
        head << tr("%1 s, %2 rows").arg(QString::number(samples.time(samples.rows() - 1) - samples.time(0), 'g', 6))
                    .arg(samples.rows());
    if (m_setup.periodMs > 0)
        head << tr("period %1 ms").arg(m_setup.periodMs);
    QStringList channels;
    // Only the channels whose curves are visible are named on the page.
    for (int c = 0; c < Channels; ++c)
        if (m_plot->curve(c)->isVisible())
            channels << m_setup.label(c);
    return head.join(QStringLiteral(" · ")) + QLatin1Char('\n') + channels.join(QStringLiteral(" · "));
}

void PlotWin::updateLegend()
{
    const int mode = m_view.axisMode();
    // Once a run or load has described the recording, the legend shows it; before that it follows
    // the panel.
    const bool described = m_running == 1 || m_recording.rows() > 0;
    const ScopeSetup setup = described ? m_setup : panelSetup();
    for (int c = 0; c < Channels; ++c) {
        QString text = setup.csvHeader(c);
        // Outside the shared axis, each entry names the range its band or scale covers, for
        // example "[0 … 1500 rpm]".
        if (mode != ScopeLeftCtrlPanel::SharedAxis) {
            const QString unit = setup.channels[c].unit;
            text += QStringLiteral("  [%1 … %2%3]")
                        .arg(QString::number(m_view.channelLow(c), 'g', 4), QString::number(m_view.channelHigh(c), 'g', 4),
                             unit.isEmpty() ? QString() : QLatin1Char(' ') + unit);
        }
        // A title is replaced only when its text differs.
        if (m_plot->curve(c)->title().text() != text)
            m_plot->curve(c)->setTitle(text);
    }
}

void PlotWin::YModeChanged(int mode)
{
    m_view.setAxisMode(static_cast<ScopeView::AxisMode>(mode));
    // A shared axis needs only the mappings and the axis values. The other modes get their ranges
    // from autoscale, which also applies the mappings and replots.
    if (mode == ScopeView::SharedAxis) {
        applyChannelMappings();
        updateLegend();
        m_plot->replot();
    } else {
        autoscale();
    }
}

void PlotWin::applyChannelMappings()
{
    // All mappings and the axis change end in one replot by the caller, not one replot per setter.
    const bool autoReplot = m_plot->autoReplot();
    m_plot->setAutoReplot(false);
    const ScopeView::Shown shown = shownChannels();
    for (int c = 0; c < Channels; ++c) {
        // The view works out each channel's gain and offset from the enabled channels, so a band
        // layout can depend on which channels are shown.
        const ScopeView::Mapping m = m_view.mapping(c, shown);
        m_plot->setChannelMapping(c, m.gain, m.offset);
    }
    if (m_view.axisMode() == ScopeView::SharedAxis) {
        m_plot->setAxisTitle(QwtPlot::yLeft, QString());
        m_plot->setValueAxis(m_view.sharedLow(), m_view.sharedHigh());
    } else {
        m_plot->setAxisTitle(QwtPlot::yLeft, tr("% of each channel's range"));
        // The own-scale and own-band modes draw on a fixed 0..100 axis, marked every 10.
        m_plot->setAxisScale(QwtPlot::yLeft, 0, 100, 10);
    }
    m_plot->setAutoReplot(autoReplot);
}

ScopeView::Shown PlotWin::shownChannels() const
{
    ScopeView::Shown shown{};
    for (int c = 0; c < Channels; ++c)
        shown[c] = m_rightPanel.ChannelEnable[c];
    return shown;
}

void PlotWin::autoscale()
{
    // (The window as set: the axis takes it over only at the next replot.)
    if (m_view.autoscale(m_recording, shownChannels()) && m_view.axisMode() == ScopeView::SharedAxis) {
        // The blockers keep these writes from running YScaleChanged, since the view already holds
        // the new range.
        const QSignalBlocker a(m_leftPanel.dSBYMin);
        const QSignalBlocker b(m_leftPanel.dSBYMax);
        m_leftPanel.dSBYMin->setValue(m_view.sharedLow());
        m_leftPanel.dSBYMax->setValue(m_view.sharedHigh());
    }
    applyChannelMappings();
    updateLegend();
    m_plot->replot();
}

QToolButton *PlotWin::toolButton(const QString &text) const
{
    // Returns the first button whose text matches, or nullptr. The START button is found as "STOP
    // " during a run.
    const auto buttons = findChildren<QToolButton *>();
    for (QToolButton *b : buttons)
        if (b->text() == text)
            return b;
    return nullptr;
}

void PlotWin::setRunning(bool running)
{
    m_startButton->setText(running ? tr("STOP ") : tr("START"));
    m_startButton->setIcon(QIcon(IconFile(running ? QStringLiteral("qrc/crazyeye.ico") : QStringLiteral("qrc/crazyeye_run.ico"))));
    m_running = running ? 1 : 0;
    // The timer runs only when a run is on and ticks are wanted.
    if (running && m_ticks)
        m_timer->start();
    else
        m_timer->stop();
    // Save and Load stay disabled for the length of a run.
    m_saveButton->setEnabled(!running);
    m_loadButton->setEnabled(!running);
    m_rightPanel.setRunning(running);
}

void PlotWin::setRefreshTicks(bool on)
{
    m_ticks = on;
    // Switching ticks on starts the timer only during a run; switching them off always stops it.
    if (on && m_running == 1)
        m_timer->start();
    else if (!on)
        m_timer->stop();
}

void PlotWin::stopRun()
{
    // Whatever was still queued reaches the curves before the run ends,
    // also when the worker held the queue at the first try.
    showRows(m_run.stop(), true);
    setRunning(false);
    updateTriggerView();
}

void PlotWin::startPlot()
{
    if (m_running == 1) {
        stopRun();
        return;
    }
    // No run starts while a file job is at work on the recording.
    if (refuseWhileBusy(QString()))
        return;
    if (hasUnsavedRecording()) {
        const int answer = Notice::question(
            this, tr("Scope"),
            tr("The recording of %1 rows is not saved; a new run replaces it. Save it first?")
                .arg(m_recording.rows()),
            Notice::Save | Notice::Discard | Notice::Cancel);
        if (answer == Notice::Save) {
            // The run starts once the recording is saved.
            m_startAfterSave = true;
            saveData();
            // A job that did not start has nothing to report back, so the pending start is dropped
            // here.
            if (!m_files.isBusy())
                m_startAfterSave = false; // no file was chosen, or it cannot be written
            return;
        }
        if (answer != Notice::Discard)
            return;
    }
    const double div = m_leftPanel.dSBTimeDiv->value();
    // The sampling period in the box reaches the run before it starts.
    SampleRateChanged(0);
    // A keypad run switched CH2 to CH4 off; a drive run has them back as
    // they were, unless the user has set them since.
    bool keypadLeft = m_keypadTookChannels;
    // keypadLeft stays true only if a keypad run took the channels and CH2 to CH4 are all still
    // off. Checking any of them again counts as the user's own choice, and the saved states are
    // then not restored.
    for (int c = 1; c < Channels; ++c)
        keypadLeft = keypadLeft && !m_rightPanel.channelBox(c)->isChecked();
    if (m_run.kind() == ScopeRun::ModbusScope && keypadLeft)
        for (int c = 1; c < Channels; ++c)
            m_rightPanel.channelBox(c)->setChecked(m_channelsBeforeKeypad[c]);
    // On failure, nothing else has changed: the recording is cleared only after the run has
    // started.
    if (!startSampling())
        return;
    m_recording.clear();
    m_view.setNewest(0);
    if (m_run.kind() == ScopeRun::ModbusScope) {
        m_keypadTookChannels = false;
        // A drive run shows the ten divisions again at the Time/DIV it started with.
        TimeDivValueChanged(div);
    } else {
        m_leftPanel.dSBYMax->setValue(1000);
        // The states are saved only when they were not already taken away; otherwise a second
        // keypad run would save all-off states over them.
        if (!keypadLeft) {
            for (int c = 1; c < Channels; ++c)
                m_channelsBeforeKeypad[c] = m_rightPanel.channelBox(c)->isChecked();
        }
        m_keypadTookChannels = true;
        for (int c = 1; c < Channels; ++c)
            m_rightPanel.channelBox(c)->setChecked(false);
    }
    m_view.startRun(div);
    // The recording's description is taken only now, with the channels the run actually uses.
    startRecording();
    setRunning(true);
}

ScopeRun::Channels4 PlotWin::panelChannels() const
{
    ScopeRun::Channels4 channels;
    for (int c = 0; c < Channels; ++c) {
        ScopeRun::Channel &ch = channels[c];
        ch.on = m_rightPanel.ChannelEnable[c];
        ch.group = m_rightPanel.GetChannelGroup(c);
        ch.index = m_rightPanel.GetChannelIndex(c);
        ch.scale = m_rightPanel.ChannelScale[c];
        ch.offset = m_rightPanel.ChannelOffset[c];
    }
    return channels;
}

QString PlotWin::channelSetupFile()
{
    // The channel setup lives in the working directory, so each directory keeps its own.
    return QDir::current().absoluteFilePath(QStringLiteral("ScopeChannels.ini"));
}

void PlotWin::startRecording()
{
    m_rightPanel.storeSetup(channelSetupFile());
    m_setup = panelSetup();
    // The period is taken from the run after it started, so a slowed link is recorded as the
    // period actually used.
    m_setup.periodMs = m_run.acquisition().periodMs;
    m_setup.started = QDateTime::currentDateTime();
    // A new recording has no file and nothing unsaved yet; m_unsaved becomes true with the first
    // row in record().
    m_fileName.clear();
    m_unsaved = false;
    triggerSettingsChanged();
    updateLegend();
}

bool PlotWin::startSampling()
{
    QString why;
    if (!m_run.start(panelChannels(), triggerSettings(), m_leftPanel.ckSimulation->isChecked(), &why)) {
        // A run of NoScope kind means the link is CAN. The user is told which links work, while
        // other failures give the run's own reason.
        if (m_run.kind() == ScopeRun::NoScope) // CAN: the buttons stay as they are
            Notice::information(this, tr("Scope"),
                                tr("The scope samples over Modbus-RTU or the keypad bus; the link in use is CAN."));
        else
            Notice::warning(this, tr("Scope"), tr("The scope cannot start: %1.").arg(why));
        return false;
    }
    // A gap in the run is drawn as a gap, not bridged by a line.
    const double gap = Acquisition::GapPeriods * m_run.acquisition().periodMs / 1000.0;
    // The threshold is GapPeriods periods in seconds; for example, a 10 ms period gives GapPeriods
    // × 0.01 s.
    for (int c = 0; c < Channels; ++c)
        m_plot->curve(c)->setGapThreshold(gap);
    showAcquisition();
    return true;
}

void PlotWin::showAcquisition()
{
    // Returns until the label exists.
    if (!m_acquisitionLabel)
        return;
    const Acquisition &a = m_run.acquisition();
    QString text;
    // A known period gives the full figures. Without one, only rows per second and gaps are shown,
    // and only once there are any.
    if (a.periodMs > 0) {
        text = tr("Period %1 ms").arg(a.periodMs);
        if (m_run.slowedFrom() > 0)
            text += tr(" (the line carries no faster; %1 ms was asked)").arg(m_run.slowedFrom());
        text += tr(" · %1 rows/s · %2 lost · %3 gaps").arg(a.rowsPerSecond(), 0, 'f', 1).arg(a.lost).arg(a.gaps);
        if (a.gaps > 0)
            text += tr(" (longest %1 s)").arg(a.longestGapMs / 1000.0, 0, 'f', 2);
    } else if (a.rows > 0 || a.gaps > 0) {
        text = tr("%1 rows/s").arg(a.rowsPerSecond(), 0, 'f', 1);
        // Keypad displays that showed no number.
        if (a.gaps > 0)
            text += tr(" · %1 gaps").arg(a.gaps);
    }
    m_acquisitionLabel->setText(text);

    QString link;
    // Trouble is shown only during a run; stopped, the label is hidden.
    const QString trouble = m_running == 1 ? m_run.linkTrouble() : QString();
    if (!trouble.isEmpty())
        link = tr("Link lost: %1. Sampling goes on by itself when the drive answers.").arg(trouble);
    m_linkLabel->setText(link);
    m_linkLabel->setVisible(!link.isEmpty());
}

void PlotWin::showFileFigures()
{
    // The figures of the recording shown, not of the run before it.
    const SampleStore &samples = m_recording;
    const size_t n = samples.rows();
    QString text = tr("File: %1 rows").arg(n);
    // Figures that need time to rise are skipped when it does not. For example, 1001 rows over 10
    // s give (1001-1)/10 = 100 rows/s.
    if (n > 1 && samples.timeRises()) {
        const double seconds = samples.time(n - 1) - samples.time(0);
        if (seconds > 0)
            text += tr(" · %1 rows/s").arg(double(n - 1) / seconds, 0, 'f', 1);
        if (m_setup.periodMs > 0) {
            size_t gaps = 0;
            for (size_t i = 1; i < n; ++i)
                gaps += Acquisition::isGap((samples.time(i) - samples.time(i - 1)) * 1000.0, m_setup.periodMs) ? 1 : 0;
            text += tr(" · period %1 ms · %2 gaps").arg(m_setup.periodMs).arg(gaps);
        }
    }
    m_acquisitionLabel->setText(text);
    // A loaded file has no link to report.
    m_linkLabel->hide();
}

void PlotWin::linkReplaced(int taken)
{
    // Only a run under way is ended here; anything else is ignored.
    if (m_running != 1)
        return;
    showRows(taken, true);
    setRunning(false);
    Notice::information(this, tr("Scope"),
                        tr("The link changed (%1): the scope run was stopped; what it recorded is kept.")
                            .arg(m_run.linkStatusText()));
}

void PlotWin::TakeRow(const double *row)
{
    // Outside a run the panel's scaling applies; a run keeps its own.
    if (!m_run.isRunning())
        m_run.setScaling(panelChannels());
    m_run.takeRow(row);
}

void PlotWin::record(double seconds, const double *values)
{
    m_recording.appendRow(seconds, values);
    m_view.setNewest(seconds);
    // Every appended row marks the recording as unsaved.
    m_unsaved = true;
}

void PlotWin::RefreshUI()
{
    // Stopped, no rows are taken, but channel visibility and the legend still follow the panel.
    showRows(m_running == 1 ? m_run.take(false) : 0, false);
}

void PlotWin::showRows(int taken, bool ending)
{
    // Everything below is drawn by one replot at the end.
    const bool autoReplot = m_plot->autoReplot();
    m_plot->setAutoReplot(false);
    bool changed = false;
    if (m_running == 1) {
        // The read-out changes only when rows arrived.
        if (taken > 0)
            showNewest();
        // During an outage the figures move on without rows.
        showAcquisition();
        // Held or zoomed, the view stays where it is.
        m_view.setZoomed(viewIsZoomed());
        // Auto mode scrolls the window to the newest time on every tick. A triggered mode jumps
        // only once per new capture and then stays on it.
        if (m_view.follows()) {
            if (m_run.trigger().settings().mode == Trigger::Auto) {
                m_view.follow(m_leftPanel.dSBTimeDiv->value());
                applyTimeWindow();
            } else if (m_run.takeNewCapture()) {
                setWindow(m_run.trigger().captureStart(), m_run.trigger().captureEnd());
            }
        }
        updateTriggerView();
        // With the box checked, the ranges follow the data on every tick.
        if (m_leftPanel.ckAutoscale->isChecked())
            autoscale();
        if (m_measure && taken > 0)
            updateMeasure(); // a cursor past the newest sample reads a newer one
        changed = true;
    }
    for (int c = 0; c < Channels; ++c) {
        const bool on = m_rightPanel.ChannelEnable[c];
        // Each curve follows its panel checkbox, and a change forces a redraw even when stopped.
        if (m_plot->curve(c)->isVisible() != on) {
            m_plot->showCurve(c, on);
            changed = true;
        }
    }
    if (changed && m_view.axisMode() == ScopeView::OwnBand)
        applyChannelMappings(); // the bands follow the shown channels
    if (m_running != 1 && m_recording.rows() == 0)
        updateLegend(); // no recording yet: the legend follows the panel
    m_plot->setAutoReplot(autoReplot);
    if (changed)
        m_plot->updateCurves();
    // Single: the run ends with its capture, which stays in view.  Not from
    // the ending of a run, which is under way.
    if (m_running == 1 && !ending && m_run.trigger().state() == Trigger::Holding) {
        WriteSysRecord(QStringLiteral("Scope run stopped: single capture taken"));
        stopRun();
    }
}

void PlotWin::showNewest()
{
    // The newest row as recorded: its time, then each channel shown.
    const SampleStore &samples = m_recording;
    // An empty recording leaves the read-out as it was.
    if (samples.rows() == 0)
        return;
    const size_t last = samples.rows() - 1;
    QStringList parts{tr("Newest %1 s").arg(QString::number(samples.time(last), 'f', 3))};
    for (int c = 0; c < Channels; ++c) {
        if (!m_rightPanel.ChannelEnable[c])
            continue;
        const QString unit = m_setup.channels[c].unit;
        // Each enabled channel is shown with six significant digits and its unit, if it has one.
        parts << QStringLiteral("CH%1 %2%3").arg(c + 1).arg(QString::number(samples.value(c, last), 'g', 6),
                                                        unit.isEmpty() ? QString() : QLatin1Char(' ') + unit);
    }
    m_readOut->setText(parts.join(QStringLiteral(" · ")));
}

void PlotWin::applyTimeWindow()
{
    m_plot->setTimeWindow(m_view.windowMin(), m_view.windowMax());
}

void PlotWin::setWindow(double min, double max)
{
    // The view may refuse the window, and then nothing changes.
    if (!m_view.setWindow(min, max))
        return;
    applyTimeWindow();
    const QSignalBlocker blocker(m_leftPanel.dSBTimeDiv);
    // The box shows the new width per division, e.g. a 2 to 7 s window over 10 divisions gives
    // 0.5. The blocker keeps TimeDivValueChanged from moving the window again.
    m_leftPanel.dSBTimeDiv->setValue((max - min) / Divisions);
}

void PlotWin::showWholeRecording()
{
    if (m_view.showWhole(m_recording))
        setWindow(m_view.windowMin(), m_view.windowMax());
}

bool PlotWin::viewIsZoomed() const
{
    // Index 0 is the zoom base; anything above it is a zoom the user made.
    return m_zoomer[0]->isEnabled() && m_zoomer[0]->zoomRectIndex() > 0;
}

void PlotWin::TimeDivValueChanged(double div)
{
    // The view keeps its position and takes the new division width; the trigger window is then
    // updated to match.
    m_view.setDivision(div);
    applyTimeWindow();
    triggerSettingsChanged(); // the capture window is ten divisions
    m_plot->replot();
}

void PlotWin::SampleRateChanged(int)
{
    // The period is the box text read as whole milliseconds. Text that is not a number reads as 0,
    // which is passed on like any other value.
    const int period = m_leftPanel.cBSampling->currentText().toInt();
    if (!m_run.setPeriod(period))
        Notice::critical(this, tr("Error"), tr("Set Sampling Time Error"));
}

void PlotWin::showComCfg()
{
    emit settingsWanted();
}

void PlotWin::setCatalogue(const Catalogue *catalogue)
{
    m_catalogue = catalogue;
    m_rightPanel.setCatalogue(catalogue);
}

void PlotWin::showStatusText(const QString &text)
{
    // A null string brings back the pointer hint; any other text is shown as given.
    statusBar()->showMessage(text.isNull() ? tr("Cursor Pos: Press left mouse button in plot region")
                                           : text);
}

void PlotWin::YScaleChanged(double)
{
    // The limits belong to the shared axis; the other modes keep 0..100.
    m_view.setSharedRange(m_leftPanel.dSBYMin->value(), m_leftPanel.dSBYMax->value());
    if (m_view.axisMode() == ScopeView::SharedAxis)
        m_plot->setValueAxis(m_view.sharedLow(), m_view.sharedHigh());
}

void PlotWin::defaultZomm()
{
    // Enabled zoomers drop back to their base.
    for (Zoomer *zoomer : m_zoomer)
        if (zoomer->isEnabled())
            zoomer->zoom(0);
    if (m_view.axisMode() == ScopeView::SharedAxis)
        YScaleChanged(0);
    // Stopped, the whole recording; running, the ten divisions at the newest.
    if (m_running != 1 && m_recording.rows() > 0) {
        showWholeRecording();
        m_plot->replot();
    } else {
        // Redraws the ten divisions at the current Time/DIV, keeping the view's position.
        TimeDivValueChanged(m_leftPanel.dSBTimeDiv->value());
    }
    if (m_view.axisMode() != ScopeView::SharedAxis)
        autoscale();
}

void PlotWin::enableZoomMode(bool on)
{
    // Zooming and measuring both want the left button.
    if (on && m_measureButton && m_measureButton->isChecked())
        m_measureButton->setChecked(false);
    m_panner->setEnabled(on);
    for (Zoomer *zoomer : m_zoomer) {
        zoomer->setEnabled(on);
        // The current scales become the zoom base, so leaving zoom keeps the window the user had.
        zoomer->setZoomBase(true);
        zoomer->zoom(0);
    }
    // The picker, which shows the cursor position, works only when neither zoom nor measure mode
    // is on.
    m_picker->setEnabled(!on && !m_measure);
    showStatusText(QString());
}

void PlotWin::enableDragWave(bool on)
{
    if (on)
        enableZoomMode(false);
    // Drag and zoom both use the left button, so turning drag on turns zoom off.
    m_dragMode = on;
}

void PlotWin::dickeractivated(bool on)
{
    // 1 while the picker is active in drag mode; moved() raises it to 2 after the first move. A
    // release drops it to 0.
    m_dragState = (m_dragMode && on) ? 1 : 0;
}

void PlotWin::moved(const QPoint &pos)
{
    const double t = m_plot->invTransform(QwtPlot::xBottom, pos.x());
    const double v = m_plot->invTransform(QwtPlot::yLeft, pos.y());
    showStatusText(QString::asprintf("Time=%g, Value=%g", t, v));
    // Example: the pointer moves right by what the scale reads as 0.25 s, so the window 2..7 s
    // becomes 1.75..6.75 s and the curve follows the pointer.
    if (m_dragState >= 1) {
        // The seconds the pointer moved over at the scale shown, from the
        // window shown (which a zoom may have set); the first move counts
        // from where the button went down.
        const QwtScaleMap map = m_plot->canvasMap(QwtPlot::xBottom);
        const double d = map.invTransform(pos.x()) - map.invTransform(m_lastX);
        const QwtScaleDiv &x = m_plot->axisScaleDiv(QwtPlot::xBottom);
        setWindow(x.lowerBound() - d, x.upperBound() - d);
        m_plot->replot();
        m_dragState = 2;
    }
    // Kept on every move, so a drag counts only from the last position.
    m_lastX = pos.x();
}

void PlotWin::selected(const QPolygon &)
{
    showStatusText(QString());
}

bool PlotWin::refuseWhileRunning()
{
    if (m_running != 1)
        return false;
    Notice::critical(this, tr("Error"), tr("Please stop scope"));
    return true;
}

bool PlotWin::refuseWhileBusy(const QString &name)
{
    if (!m_files.isBusy())
        return false;
    // When another file is dropped or chosen during a load, the message names both files.
    if (m_files.job() == ScopeLoader::Loading && !name.isEmpty())
        showStatusText(tr("Still loading %1; %2 was not loaded").arg(m_files.fileName(), name));
    else
        showStatusText(tr("Still busy with %1").arg(m_files.fileName()));
    return true;
}

void PlotWin::holdButtonsForFileJob()
{
    // The file job reads or replaces the recording; START, Load and Save wait until endFileJob.
    m_loadButton->setEnabled(false);
    m_saveButton->setEnabled(false);
    m_startButton->setEnabled(false);
}

void PlotWin::showFileProgress(int percent)
{
    const ScopeLoader::Job job = m_files.job();
    const QString verb = job == ScopeLoader::Loading ? tr("Loading")
                         : job == ScopeLoader::Saving ? tr("Saving")
                                                      : tr("Writing");
    showStatusText(QStringLiteral("%1 %2: %3 %").arg(verb, m_files.fileName()).arg(percent));
}

void PlotWin::endFileJob()
{
    m_loadButton->setEnabled(true);
    m_saveButton->setEnabled(true);
    m_startButton->setEnabled(true);
    showStatusText(QString());
}

void PlotWin::saveData()
{
    if (refuseWhileRunning() || refuseWhileBusy(QString()))
        return;
    const SampleStore &samples = m_recording;
    // An empty recording is never offered for saving.
    if (samples.rows() == 0) {
        Notice::critical(this, tr("Error"), tr("Nothing to save: the scope holds no recording."));
        return;
    }
    const QString name = askSaveName();
    if (name.isEmpty())
        return;
    // Written on a worker: the recording does not change meanwhile, as
    // START, Load and Save wait for it.
    holdButtonsForFileJob();
    m_files.save(name, m_setup, samples);
}

void PlotWin::takeWritten(bool ok, const QString &error)
{
    endFileJob();
    // Only a finished save, not a CSV export, can start the run that START asked for. The flag is
    // cleared on every path, including failure.
    const bool startAfter = m_startAfterSave && m_files.job() == ScopeLoader::Saving;
    m_startAfterSave = false;
    const QString name = m_files.fileName();
    // Writing is the CSV job: it does not change m_unsaved or the file name.
    if (m_files.job() == ScopeLoader::Writing) {
        if (!ok) {
            Notice::critical(this, tr("Error"), tr("Open ") + name + tr(" Error: ") + error);
            return;
        }
        Notice::information(this, QStringLiteral("OK"), QStringLiteral("Save Data OK to ") + name);
        return;
    }
    if (!ok) {
        // A full disk or a vanished device: the file is not the recording.
        WriteSysRecord(QStringLiteral("Save failed: ") + name + QStringLiteral(": ") + error);
        Notice::critical(this, tr("Error"), tr("Write ") + name + tr(" Error"));
        return;
    }
    // Only a successful save marks the recording as kept and names its file.
    m_unsaved = false;
    m_fileName = name;
    if (startAfter) {
        // Saved as START's question asked: the run it was asked for starts,
        // and saying so is what the status bar does.
        showStatusText(QStringLiteral("Save Data OK to ") + name);
        startPlot();
        return;
    }
    Notice::information(this, QStringLiteral("OK"), QStringLiteral("Save Data OK to ") + name);
}

QString PlotWin::askSaveName()
{
    const QString name = m_askFileName(true, ScopeFilter, proposedName(QStringLiteral(".scope")));
    if (name.isEmpty())
        return QString();
    QFile probe(name);
    // Opening the name for writing once makes sure it can be written before any job starts.
    if (!probe.open(QIODevice::WriteOnly)) {
        Notice::critical(this, tr("Error"), tr("Open ") + name + tr(" Error"));
        return QString();
    }
    return name;
}

// Synchronous counterpart of the file job, used when the program closes.
bool PlotWin::writeRecording(const QString &name, QString *error)
{
    // Only read here, as a file job that may still be saving it does.
    if (!ScopeFile::write(name, m_setup, m_recording, error)) {
        WriteSysRecord(QStringLiteral("Save failed: ") + name + QStringLiteral(": ") + *error);
        return false;
    }
    m_unsaved = false;
    m_fileName = name;
    return true;
}

bool PlotWin::confirmClose()
{
    const size_t rows = m_recording.rows();
    // Returns true when the window may close. There is nothing to ask when no unsaved rows exist.
    if (!hasUnsavedRecording()) {
        if (m_running == 1)
            stopRun(); // nothing recorded yet: nothing to ask about
        return true;
    }
    const QString text = m_running == 1
        ? tr("The scope is recording (%1 rows so far, not saved); closing the program ends the run. Save the recording first?")
              .arg(rows)
        : tr("The recording of %1 rows is not saved; closing the program drops it. Save it first?").arg(rows);
    const int answer = Notice::question(this, tr("Scope"), text, Notice::Save | Notice::Discard | Notice::Cancel);
    // Discard stops the run, logs the loss and clears m_unsaved, so the close goes on without
    // asking again.
    if (answer == Notice::Discard) {
        if (m_running == 1)
            stopRun();
        WriteSysRecord(QStringLiteral("Scope recording of %1 rows discarded on closing the program")
                           .arg(m_recording.rows()));
        m_unsaved = false;
        return true;
    }
    if (answer != Notice::Save)
        return false;
    // The name first: should the user go back, the run goes on.
    const QString name = askSaveName();
    if (name.isEmpty())
        return false;
    if (m_running == 1)
        stopRun();
    // The write happens on this thread; the cursor tells the user to wait.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool written = writeRecording(name, &error);
    QApplication::restoreOverrideCursor();
    if (!written) {
        Notice::critical(this, tr("Error"), tr("Write ") + name + tr(" Error: ") + error);
        return false;
    }
    WriteSysRecord(QStringLiteral("Scope recording of %1 rows saved to %2 on closing the program")
                       .arg(m_recording.rows())
                       .arg(name));
    return true;
}

QString PlotWin::endForExit()
{
    // Stops the run without questions and keeps any unsaved rows in a new file. Returns that
    // file's name, or an empty string when nothing needed keeping or writing failed.
    if (m_running == 1) {
        // Its last rows are taken; no box, no question.
        showRows(m_run.stop(), true);
        setRunning(false);
        WriteSysRecord(QStringLiteral("Scope run stopped: the program ends"));
    }
    if (!hasUnsavedRecording())
        return QString();
    // Kept beside the run log under a name no other file has.
    const QString base = m_setup.baseName() + QStringLiteral("_unsaved");
    QString name = QDir::current().absoluteFilePath(base + QStringLiteral(".scope"));
    // Example: if X_unsaved.scope exists, X_unsaved_2.scope is tried, then _3, until a name is
    // free.
    for (int k = 2; QFileInfo::exists(name); ++k)
        name = QDir::current().absoluteFilePath(base + QStringLiteral("_%1.scope").arg(k));
    const size_t rows = m_recording.rows();
    QString error;
    if (!writeRecording(name, &error)) {
        WriteSysRecord(QStringLiteral("Scope recording of %1 rows not saved and lost: %2 could not be written: %3")
                           .arg(rows)
                           .arg(name, error));
        return QString();
    }
    WriteSysRecord(QStringLiteral("Scope recording of %1 rows not saved: kept in %2").arg(rows).arg(name));
    return name;
}

void PlotWin::loadData()
{
    // Load is refused during a run.
    if (refuseWhileRunning())
        return;
    const QString name = m_askFileName(false, LoadFilter, QString());
    if (name.isEmpty())
        return;
    LoadFile(name);
}

void PlotWin::LoadFile(const QString &name)
{
    if (refuseWhileRunning() || refuseWhileBusy(name))
        return;
    WriteSysRecord(QStringLiteral("selece file ") + name);
    QFile probe(name);
    // Opening the file once first reports a missing or unreadable file at once, before any file
    // job starts.
    if (!probe.open(QIODevice::ReadOnly)) {
        WriteSysRecord(QStringLiteral("Can not find ") + name);
        Notice::critical(this, tr("Error"), tr("Open ") + name + tr(" Error"));
        return;
    }
    probe.close();
    // The file is read on a worker into a recording of its own; the shown one
    // is replaced only when the file was read whole.
    holdButtonsForFileJob();
    m_files.load(name);
}

void PlotWin::takeLoaded(const ScopeFile::ReadResult &result)
{
    // Buttons come back on every path, including errors.
    endFileJob();
    std::unique_ptr<SampleStore> loaded = m_files.takeLoaded();
    const QString name = m_files.fileName();
    // On any error or refusal, the recording shown stays as it was.
    if (!result.opened || !result.error.isEmpty()) {
        Notice::critical(this, tr("Error"),
                         tr("Open ") + name + tr(" Error: ") + result.error);
        return;
    }
    if (!result.refusal.isEmpty() || result.rows == 0) {
        // An empty file would wipe the shown recording for nothing, and one
        // that is not a scope file would replace it with zeros.
        const QString why = !result.refusal.isEmpty() ? tr("%1 is not a scope data file: %2").arg(name, result.refusal)
                            : result.skippedLines || result.notFinite
                                ? tr("no line of %1 holds five numbers").arg(name)
                                : tr("%1 holds no samples").arg(name);
        WriteSysRecord(QStringLiteral("Load refused: ") + why);
        Notice::critical(this, tr("Error"), tr("Not loaded: ") + why);
        return;
    }
    m_recording = std::move(*loaded);
    m_setup = result.setup;
    m_fileName = name;
    m_unsaved = false;
    // The trigger starts afresh, and a capture still pending from the last run is consumed so the
    // next tick does not jump to it.
    m_run.trigger().reset();
    m_run.takeNewCapture();
    // A file that names its period shows its gaps as gaps; one that does
    // not has all its rows joined.
    for (int c = 0; c < Channels; ++c)
        m_plot->curve(c)->setGapThreshold(Acquisition::GapPeriods * m_setup.periodMs / 1000.0);
    const SampleStore &samples = m_recording;
    showFileFigures();
    showNewest();
    showWholeRecording();
    WriteSysRecord(QStringLiteral("DisStartTime") + QString::number(m_view.windowMin(), 'g', 6) + QStringLiteral("-----")
                   + QString::number(m_view.windowMax(), 'g', 6));
    // In own-scale and own-band modes the ranges must come from the new data; in shared mode only
    // when autoscale is checked.
    if (m_view.axisMode() != ScopeView::SharedAxis || m_leftPanel.ckAutoscale->isChecked())
        autoscale();
    updateLegend();
    updateTriggerView();
    updateMeasure();
    m_plot->updateCurves();
    showStatusText(tr("Loaded %1 samples from %2").arg(result.rows).arg(name));
    QStringList notes;
    if (result.skippedLines)
        notes << tr("%1 lines with fewer than five numbers were skipped (the first is line %2)")
                     .arg(result.skippedLines)
                     .arg(result.firstSkippedLine);
    if (result.notNumbers)
        notes << tr("%1 fields that are not numbers read as 0").arg(result.notNumbers);
    if (result.notFinite)
        notes << tr("%1 lines with a value that is not a finite number (nan, inf) were skipped (the first is line %2)")
                     .arg(result.notFinite)
                     .arg(result.firstNotFiniteLine);
    if (result.backLine)
        notes << tr("the time goes back at line %1 (from %2 s to %3 s), so the curves join rows out of time order")
                     .arg(result.backLine)
                     .arg(result.backFrom)
                     .arg(result.backTo);
    // Both the window's end and the last time lie below zero.
    if (m_view.windowMax() <= 0 && samples.time(samples.rows() - 1) < 0)
        notes << tr("every time is negative (%1 s to %2 s)").arg(m_view.windowMin()).arg(m_view.windowMax());
    if (!notes.isEmpty())
        Notice::warning(this, tr("Load"),
                        tr("Loaded %1 samples from %2; ").arg(result.rows).arg(name) + notes.join(QStringLiteral("; "))
                            + QLatin1Char('.'));
}

bool PlotWin::isScopeFile(const QString &name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    // The suffix is compared without regard to case.
    return suffix == QLatin1String("scope") || suffix == QLatin1String("txt") || suffix == QLatin1String("csv");
}

void PlotWin::dragEnterEvent(QDragEnterEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only a single local file with a scope, txt or csv suffix is accepted.
    if (urls.size() == 1 && urls.first().isLocalFile() && isScopeFile(urls.first().toLocalFile()))
        event->acceptProposedAction();
}

void PlotWin::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile() || !isScopeFile(urls.first().toLocalFile()))
        return;
    event->acceptProposedAction();
    LoadFile(urls.first().toLocalFile());
}

void PlotWin::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setCreator(Creator);
    // The document is named after the recording without a suffix.
    printer.setDocName(proposedName(QString()));
    printer.setPageOrientation(QPageLayout::Landscape);
    if (!m_askPrint(&printer))
        return;
    printTo(&printer);
}

// The page look for the time of one rendering: print colours on white, the
// title naming the recording; the screen look comes back afterwards.
class PlotWin::PageLook
{
public:
    // The constructor switches the plot to the paper look and sets the page title with auto-replot
    // off. The destructor clears the title, brings back the screen look and replots once, also
    // when rendering leaves early.
    explicit PageLook(PlotWin *win)
        : m_plot(win->m_plot)
        , m_autoReplot(m_plot->autoReplot())
    {
        m_plot->setAutoReplot(false);
        m_plot->setPaperLook(true);
        QwtText title(win->pageTitle());
        QFont font = m_plot->font();
        font.setPointSizeF(font.pointSizeF() * 0.9);
        title.setFont(font);
        m_plot->setTitle(title);
    }
    ~PageLook()
    {
        m_plot->setTitle(QwtText());
        m_plot->setPaperLook(false);
        m_plot->setAutoReplot(m_autoReplot);
        m_plot->replot();
    }

private:
    Plot *m_plot;
    bool m_autoReplot;
};

void PlotWin::printTo(QPrinter *printer)
{
    QwtPlotRenderer renderer;
    // On a grey-scale printer the backgrounds are dropped and the scales are framed.
    if (printer->colorMode() == QPrinter::GrayScale) {
        renderer.setDiscardFlag(QwtPlotRenderer::DiscardBackground);
        renderer.setDiscardFlag(QwtPlotRenderer::DiscardCanvasBackground);
        renderer.setLayoutFlag(QwtPlotRenderer::FrameWithScales);
    }
    printer->setCreator(Creator);
    const PageLook look(this);
    renderer.renderTo(m_plot, *printer);
}

QStringList PlotWin::ExportFilters()
{
    QStringList filters{QStringLiteral("PDF Documents (*.pdf)"), QStringLiteral("SVG Documents (*.svg)")};
    // The image entry lists every format QImageWriter can write; it is left out when there is
    // none.
    const QList<QByteArray> formats = QImageWriter::supportedImageFormats();
    if (!formats.isEmpty()) {
        QStringList patterns;
        for (const QByteArray &format : formats)
            patterns << QStringLiteral("*.") + QString::fromLatin1(format);
        filters << QStringLiteral("Images (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

void PlotWin::exportDocument()
{
    const QString name =
        m_askFileName(true, ExportFilters().join(QStringLiteral(";;")), proposedName(QStringLiteral(".pdf")));
    if (name.isEmpty())
        return;
    const QByteArray format = QFileInfo(name).suffix().toLower().toLatin1();
    // The format comes from the suffix. The choice is refused unless it is pdf, svg or an image
    // format this Qt can write.
    if (format != "pdf" && format != "svg" && !QImageWriter::supportedImageFormats().contains(format)) {
        Notice::critical(this, tr("Error"),
                         tr("Can not export %1: choose PDF, SVG or an image format").arg(name));
        return;
    }
    // Written beside the chosen file under a name of its own, and put in its
    // place only once it is whole: a failed export leaves a file the user
    // had there as it was.
    const QFileInfo target(name);
    QString partName;
    {
        // The work file is hidden in the target's directory, so the rename below stays on one file
        // system. It is kept after closing, because only its name is needed.
        QTemporaryFile part(target.absolutePath() + QStringLiteral("/.") + target.completeBaseName() +
                            QStringLiteral("-XXXXXX.") + target.suffix());
        part.setAutoRemove(false);
        if (part.open())
            partName = part.fileName();
    }
    QwtPlotRenderer renderer;
    // Background and frames kept (this Qwt keeps frames unless told to
    // discard the canvas frame).
    renderer.setDiscardFlag(QwtPlotRenderer::DiscardBackground, false);
    renderer.setDiscardFlag(QwtPlotRenderer::DiscardCanvasFrame, false);
    // The page is 300×200 mm at 85 dots per inch.
    const QSizeF sizeMM(300, 200);
    constexpr int Resolution = 85;
    if (!partName.isEmpty()) {
        const PageLook look(this);
        if (format == "pdf") {
            // A PDF of its own making, so that it names this program.
            QPdfWriter pdf(partName);
            pdf.setCreator(Creator);
            pdf.setTitle(proposedName(QString()));
            pdf.setPageSize(QPageSize(sizeMM, QPageSize::Millimeter));
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            pdf.setResolution(Resolution);
            QPainter painter(&pdf);
            renderer.render(m_plot, &painter, QRectF(0, 0, pdf.width(), pdf.height()));
        } else {
            renderer.renderDocument(m_plot, partName, target.suffix(), sizeMM, Resolution);
        }
    }
    // The renderer reports nothing: look at what it left.
    const bool written = !partName.isEmpty() && QFileInfo(partName).size() > 0 &&
                         std::rename(QFile::encodeName(partName).constData(), QFile::encodeName(name).constData()) == 0;
    if (!written) {
        if (!partName.isEmpty())
            QFile::remove(partName);
        Notice::critical(this, tr("Error"), tr("Export to %1 failed").arg(name));
        return;
    }
    // The work file was made for the owner alone; the export is a file like
    // any other, as open as the umask lets files be.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(name).constData(), 0666 & ~mask);
}

void PlotWin::exportCsv()
{
    if (refuseWhileRunning() || refuseWhileBusy(QString()))
        return;
    const SampleStore &samples = m_recording;
    // An empty recording is never exported.
    if (samples.rows() == 0) {
        Notice::critical(this, tr("Error"), tr("Nothing to export: the scope holds no recording."));
        return;
    }
    const QString name =
        m_askFileName(true, QStringLiteral("CSV Documents (*.csv)"), proposedName(QStringLiteral(".csv")));
    if (name.isEmpty())
        return;
    // The header describes the recording, as it was made or loaded.
    QStringList header{QStringLiteral("Time (s)")};
    // One column header per channel from the recording's setup, after the time column.
    for (int c = 0; c < Channels; ++c)
        header << m_setup.csvHeader(c);
    holdButtonsForFileJob();
    m_files.writeCsv(name, header, samples);
}

void PlotWin::enableMeasure(bool on)
{
    // Zoom and measure both use the left button.
    if (on && m_zoomButton->isChecked())
        m_zoomButton->setChecked(false); // switches zoom mode off
    m_measure = on;
    // The position picker comes back only when neither measure nor zoom mode is on.
    m_picker->setEnabled(!on && !m_zoomer[0]->isEnabled());
    m_measureBar->setVisible(on);
    updateMeasure();
    m_plot->replot();
}

void PlotWin::placeCursor(int i, double seconds)
{
    m_measureTool->place(i, seconds);
    updateMeasure();
    m_plot->replot();
}

bool PlotWin::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_plot)
        return QMainWindow::eventFilter(watched, event);
    // Where the left button goes down is where a drag starts from (this
    // filter sees the press before the picker does).
    if (watched == m_plot->canvas() && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        m_lastX = static_cast<QMouseEvent *>(event)->pos().x();
    // In measure mode, a left click goes to MeasureTool at the clicked time. It is consumed, so
    // the picker does not see it.
    if (m_measure && watched == m_plot->canvas() && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_measureTool->click(m_plot->invTransform(QwtPlot::xBottom, mouse->pos().x()));
            updateMeasure();
            m_plot->replot();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

QString PlotWin::measureText() const
{
    return m_measureTool->text(m_rightPanel.ChannelEnable);
}

void PlotWin::updateMeasure()
{
    for (int i = 0; i < 2; ++i) {
        // A NaN time means the cursor has not been placed, and it stays hidden.
        const double t = m_measureTool->cursorTime(i);
        m_cursor[i]->setVisible(m_measure && !std::isnan(t));
        if (!std::isnan(t))
            m_cursor[i]->setXValue(t);
    }
    // The read-out is cleared when measuring is switched off.
    m_measureLabel->setText(m_measure ? measureText() : QString());
}
