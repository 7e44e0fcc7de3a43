#include "plotwin.h"
#include "iconfile.h"
#include "comdis.h"
#include "globals.h"
#include "notice.h"
#include "plot.h"
#include "scopefile.h"
#include "scopecurve.h"
#include "syscfg.h"
#include "zoomer.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QMimeData>
#include <QMouseEvent>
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
#include <qwt_plot_panner.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_picker.h>
#include <qwt_plot_renderer.h>
#include <qwt_scale_div.h>

#include <cmath>
#include <cstdio>
#include <limits>

double PlotWin::s_lastX = 0;

namespace {

const QString StopText = QStringLiteral("STOP ");
const QString StartText = QStringLiteral("START");
const QString ScopeFilter = QStringLiteral("Scope Documents (*.scope);;Txt Documents (*.txt)");

ComThread *worker()
{
    return pComDis ? &pComDis->serialWorker() : nullptr;
}

} // namespace

struct PlotWin::LoadOutcome {
    ScopeFile::ReadResult result;
};

PlotWin::PlotWin(QWidget *parent)
    : QMainWindow(parent)
{
    m_cursorTime[0] = m_cursorTime[1] = std::numeric_limits<double>::quiet_NaN();
    m_askFileName = [this](bool save, const QString &filter, const QString &proposed) {
        const QString caption = QStringLiteral("Export File Name");
        return save ? QFileDialog::getSaveFileName(this, caption, proposed, filter, nullptr,
                                                   QFileDialog::DontConfirmOverwrite)
                    : QFileDialog::getOpenFileName(this, caption, proposed, filter, nullptr,
                                                   QFileDialog::DontConfirmOverwrite);
    };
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

    m_plot = new Plot(this);
    m_plot->setContentsMargins(5, 5, 5, 0);
    setContextMenuPolicy(Qt::NoContextMenu);

    QWidget *canvas = m_plot->canvas();
    m_zoomer[0] = new Zoomer(QwtPlot::xBottom, QwtPlot::yLeft, canvas);
    m_zoomer[0]->setRubberBand(QwtPicker::RectRubberBand);
    m_zoomer[0]->setRubberBandPen(QColor(Qt::green));
    m_zoomer[0]->setTrackerMode(QwtPicker::ActiveOnly);
    m_zoomer[0]->setTrackerPen(QColor(Qt::white));
    m_zoomer[1] = new Zoomer(QwtPlot::xTop, QwtPlot::yRight, canvas);
    m_panner = new QwtPlotPanner(canvas);
    m_panner->setMouseButton(Qt::MiddleButton);
    m_picker = new QwtPlotPicker(QwtPlot::xBottom, QwtPlot::yLeft, QwtPlotPicker::CrossRubberBand,
                                 QwtPicker::AlwaysOn, canvas);
    m_picker->setStateMachine(new QwtPickerDragPointMachine);
    m_picker->setRubberBandPen(QColor(Qt::green));
    m_picker->setTrackerPen(QColor(Qt::white));

    setCentralWidget(m_plot);
    createToolBar();

    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &PlotWin::RefreshUI);
    m_timer->start(RefreshMs);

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
    if (pComDis) {
        connect(pComDis, &ComDis::LinkReplaced, this, &PlotWin::linkReplaced);
        connect(pComDis, &ComDis::LinkStateChanged, this, &PlotWin::showAcquisition);
    }

    connect(m_picker, qOverload<const QPoint &>(&QwtPicker::moved), this, &PlotWin::moved);
    connect(m_picker, qOverload<const QPolygon &>(&QwtPicker::selected), this, &PlotWin::selected);
    connect(m_picker, &QwtPicker::activated, this, &PlotWin::dickeractivated);
    m_running = 0;

    const double div = m_leftPanel.dSBTimeDiv->value();
    m_plot->setAxisTitle(QwtPlot::xBottom, tr("Time(seconds)"));
    m_plot->setAxisMaxMajor(QwtPlot::xBottom, 6);
    m_plot->setAxisMaxMinor(QwtPlot::xBottom, 10);
    const double yMax = m_leftPanel.dSBYMax->value();
    const double yMin = m_leftPanel.dSBYMin->value();
    m_plot->setAxisScale(QwtPlot::yLeft, yMin, yMax, (yMax - yMin) / 10);
    m_plot->setAxisScale(QwtPlot::xBottom, 0, Divisions * div, div);

    m_leftPanel.cBSampling->setCurrentIndex(2);
    connect(m_leftPanel.dSBTimeDiv, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &PlotWin::TimeDivValueChanged);
    connect(m_leftPanel.cBSampling, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &PlotWin::SampleRateChanged);
    connect(m_leftPanel.dSBYMax, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &PlotWin::YScaleChanged);
    connect(m_leftPanel.dSBYMin, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &PlotWin::YScaleChanged);

    m_currentTime = 0;
    m_windowMin = 0;
    m_windowMax = Divisions * div;
    m_dragState = 0;
    m_dragMode = false;

    // The worker samples every 10 ms from start-up on.
    m_leftPanel.cBSampling->setCurrentIndex(0);

    // Measure cursors A and B, drawn as dashed vertical lines.
    for (int i = 0; i < 2; ++i) {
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

    m_measureBar->addWidget(m_measureLabel);
    addToolBar(Qt::BottomToolBarArea, m_measureBar);
    m_measureBar->hide();
    canvas->installEventFilter(this);

    setAcceptDrops(true);
    m_progressTimer = new QTimer(this);
    connect(m_progressTimer, &QTimer::timeout, this, &PlotWin::showLoadProgress);
}

PlotWin::~PlotWin()
{
    if (m_loader) {
        m_loader->wait();
        delete m_loader;
    }
}

void PlotWin::createToolBar()
{
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(Qt::TopToolBarArea, bar);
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
    connect(add(QT_TR_NOOP("Drag"), "qrc/handtool.png", true), &QToolButton::toggled, this, &PlotWin::enableDragWave);
    bar->addSeparator();
    connect(add(QT_TR_NOOP("Default"), "qrc/zoom.ico", false), &QToolButton::clicked, this, &PlotWin::defaultZomm);
    m_zoomButton = add(QT_TR_NOOP("Zoom"), "qrc/zoom.ico", true);
    connect(m_zoomButton, &QToolButton::toggled, this, &PlotWin::enableZoomMode);
    m_measureButton = add(QT_TR_NOOP("Measure"), "qrc/measure.png", true);
    connect(m_measureButton, &QToolButton::toggled, this, &PlotWin::enableMeasure);
    bar->addSeparator();
    m_startButton = add("START", "qrc/crazyeye_run.ico", false);
    connect(m_startButton, &QToolButton::clicked, this, &PlotWin::startPlot);
    bar->addSeparator();
    connect(add(QT_TR_NOOP("Setting"), "qrc/com.ico", false), &QToolButton::clicked, this, &PlotWin::showComCfg);
    bar->addSeparator();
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

QToolButton *PlotWin::toolButton(const QString &text) const
{
    const auto buttons = findChildren<QToolButton *>();
    for (QToolButton *b : buttons)
        if (b->text() == text)
            return b;
    return nullptr;
}

void PlotWin::setRunning(bool running)
{
    m_startButton->setText(running ? StopText : StartText);
    m_startButton->setIcon(QIcon(IconFile(running ? QStringLiteral("qrc/crazyeye.ico") : QStringLiteral("qrc/crazyeye_run.ico"))));
    m_running = running ? 1 : 0;
    m_saveButton->setEnabled(!running);
    m_loadButton->setEnabled(!running);
}

void PlotWin::startPlot()
{
    if (m_startButton->text() == StopText) {
        if (pComDis)
            pComDis->StopScope();
        // Whatever was still queued reaches the curves before the run ends,
        // also when the worker held the queue at the first try.
        m_draining = true;
        RefreshUI();
        m_draining = false;
        setRunning(false);
        return;
    }
    const int protocol = pComDis ? pComDis->protocol() : 0;
    WriteSysRecord(QStringLiteral("-----") + QString::number(protocol));
    const double div = m_leftPanel.dSBTimeDiv->value();
    if (protocol == ComDis::ModbusRtuProtocol) {
        for (int c = 0; c < Channels; ++c) {
            if (m_rightPanel.ChannelEnable[c]) {
                const int group = m_rightPanel.GetChannelGroup(c);
                const int index = m_rightPanel.GetChannelIndex(c);
                worker()->SetScopeChannel(c, group, index);
                WriteSysRecord(QStringLiteral("En CH %1 Group is %2 Index is %3").arg(c).arg(group).arg(index));
            } else {
                worker()->ClearScopeChannel(c);
            }
        }
        SampleRateChanged(0);
        if (!startSampling(m_leftPanel.ckSimulation->isChecked() ? ComThread::SimulateLoop : ComThread::ScopeLoop))
            return;
        m_plot->clearData();
        m_currentTime = 0;
        TimeDivValueChanged(div);
        m_windowMin = 0;
        m_windowMax = Divisions * div;
        setRunning(true);
    } else if (protocol == ComDis::KeyBusProtocol) {
        worker()->SetScopeChannel(0, 0, 0);
        for (int c = 1; c < Channels; ++c)
            worker()->ClearScopeChannel(c);
        SampleRateChanged(0);
        WriteSysRecord(QStringLiteral("KEYBORAD_BUS start scope"));
        if (!startSampling(ComThread::KeyBusLoop))
            return;
        m_plot->clearData();
        m_currentTime = 0;
        m_windowMin = 0;
        m_windowMax = Divisions * div;
        m_leftPanel.dSBYMax->setValue(1000);
        for (int c = 1; c < Channels; ++c)
            m_rightPanel.channelBox(c)->setChecked(false);
        setRunning(true);
    } else {
        // CAN has no scope: nothing starts and the buttons stay as they are.
        Notice::information(this, tr("Scope"),
                            tr("The scope samples over Modbus-RTU or the keypad bus; the link in use is CAN."));
    }
}

bool PlotWin::startSampling(int mode)
{
    m_askedPeriod = worker()->samplingTime();
    if (mode == ComThread::ScopeLoop) {
        // A period the line cannot carry is taken as the fastest it can,
        // and the status bar says so.
        const int fastest = worker()->FastestScopePeriod();
        if (fastest > m_askedPeriod)
            worker()->SetSamplingTime(fastest);
    }
    if (!pComDis->StartScope(mode)) {
        Notice::warning(this, tr("Scope"), tr("The scope cannot start: %1.").arg(pComDis->LastFailure()));
        return false;
    }
    m_acquisition.start(mode == ComThread::KeyBusLoop ? 0 : worker()->samplingTime());
    // A gap in the run is drawn as a gap, not bridged by a line.
    const double gap = Acquisition::GapPeriods * m_acquisition.periodMs / 1000.0;
    for (int c = 0; c < Channels; ++c)
        m_plot->curve(c)->setGapThreshold(gap);
    showAcquisition();
    return true;
}

void PlotWin::showAcquisition()
{
    if (!m_acquisitionLabel)
        return;
    const Acquisition &a = m_acquisition;
    QString text;
    if (a.periodMs > 0) {
        text = tr("Period %1 ms").arg(a.periodMs);
        if (m_askedPeriod > 0 && m_askedPeriod < a.periodMs)
            text += tr(" (the line carries no faster; %1 ms was asked)").arg(m_askedPeriod);
        text += tr(" · %1 rows/s · %2 lost · %3 gaps").arg(a.rowsPerSecond(), 0, 'f', 1).arg(a.lost).arg(a.gaps);
        if (a.gaps > 0)
            text += tr(" (longest %1 s)").arg(a.longestGapMs / 1000.0, 0, 'f', 2);
    } else if (a.rows > 0) {
        text = tr("%1 rows/s").arg(a.rowsPerSecond(), 0, 'f', 1);
    }
    m_acquisitionLabel->setText(text);

    QString link;
    if (m_running == 1 && pComDis && pComDis->protocol() == ComDis::ModbusRtuProtocol &&
        pComDis->linkState() == ComDis::LinkNoAnswer)
        link = tr("Link lost: %1. Sampling goes on by itself when the drive answers.").arg(pComDis->LastFailure());
    m_linkLabel->setText(link);
    m_linkLabel->setVisible(!link.isEmpty());
}

void PlotWin::linkReplaced()
{
    if (m_running != 1)
        return;
    m_draining = true;
    RefreshUI();
    m_draining = false;
    setRunning(false);
    WriteSysRecord(QStringLiteral("Scope run stopped: the link changed"));
    Notice::information(this, tr("Scope"),
                        tr("The link changed (%1): the scope run was stopped; what it recorded is kept.")
                            .arg(pComDis ? pComDis->LinkStatusText() : QString()));
}

void PlotWin::TakeRow(const double *row)
{
    for (int c = 0; c < Channels; ++c)
        m_plot->appendValue(row[c] * m_rightPanel.ChannelScale[c] + m_rightPanel.ChannelOffset[c], quint8(c));
    m_currentTime = row[Channels] / 1000.0;
    m_plot->appendTime(m_currentTime);
}

void PlotWin::RefreshUI()
{
    // Everything below is drawn by one replot at the end.
    const bool autoReplot = m_plot->autoReplot();
    m_plot->setAutoReplot(false);
    bool changed = false;
    if (m_running == 1) {
        ComThread *serial = worker();
        bool taken = false;
        QString lastCh1;
        while (serial) {
            if (serial->PopSample(m_sampleRow)) {
                TakeRow(m_sampleRow);
                m_acquisition.take(m_sampleRow[Channels]);
                lastCh1 = QString::number(m_sampleRow[0], 'f', 6);
                taken = true;
            } else if (m_draining && serial->queuedRows() > 0) {
                QThread::yieldCurrentThread(); // the worker is appending its last row
            } else {
                break;
            }
        }
        if (taken)
            m_readOut->setText(QString::number(serial->GetLoopCount()) + QStringLiteral("@__@ ") + lastCh1);
        if (taken || m_draining)
            showAcquisition();
        if (m_currentTime > m_windowMax) {
            m_windowMax = m_currentTime;
            m_windowMin = m_currentTime - Divisions * m_leftPanel.dSBTimeDiv->value();
        }
        applyTimeWindow();
        if (m_measure && taken)
            updateMeasure(); // a cursor past the newest sample reads a newer one
        changed = true;
    }
    for (int c = 0; c < Channels; ++c) {
        const bool on = m_rightPanel.ChannelEnable[c];
        if (m_plot->curve(c)->isVisible() != on) {
            m_plot->showCurve(c, on);
            changed = true;
        }
    }
    m_plot->setAutoReplot(autoReplot);
    if (changed)
        m_plot->updateCurves();
}

void PlotWin::applyTimeWindow()
{
    m_plot->setTimeWindow(m_windowMin, m_windowMax);
}

void PlotWin::TimeDivValueChanged(double div)
{
    m_windowMax = Divisions * div;
    m_windowMin = 0;
    if (m_currentTime > m_windowMax) {
        m_windowMax = m_currentTime;
        m_windowMin = m_currentTime - Divisions * div;
    }
    applyTimeWindow();
    m_plot->replot();
}

void PlotWin::SampleRateChanged(int)
{
    const int period = m_leftPanel.cBSampling->currentText().toInt();
    ComThread *serial = worker();
    if (serial && !serial->SetSamplingTime(period))
        Notice::critical(this, tr("Error"), tr("Set Sampling Time Error"));
}

void PlotWin::showComCfg()
{
    if (!pSysCfg)
        return;
    if (pSysCfg->isHidden())
        pSysCfg->show();
    else
        pSysCfg->activateWindow();
}

void PlotWin::showStatusText(const QString &text)
{
    statusBar()->showMessage(text.isNull() ? tr("Cursor Pos: Press left mouse button in plot region")
                                           : text);
}

void PlotWin::YScaleChanged(double)
{
    const double yMax = m_leftPanel.dSBYMax->value();
    const double yMin = m_leftPanel.dSBYMin->value();
    m_plot->setAxisScale(QwtPlot::yLeft, yMin, yMax, (yMax - yMin) / 10);
}

void PlotWin::defaultZomm()
{
    YScaleChanged(0);
    TimeDivValueChanged(m_leftPanel.dSBTimeDiv->value());
}

void PlotWin::enableZoomMode(bool on)
{
    // Zooming and measuring both want the left button.
    if (on && m_measureButton && m_measureButton->isChecked())
        m_measureButton->setChecked(false);
    m_panner->setEnabled(on);
    for (Zoomer *zoomer : m_zoomer) {
        zoomer->setEnabled(on);
        zoomer->setZoomBase(true);
        zoomer->zoom(0);
    }
    m_picker->setEnabled(!on && !m_measure);
    showStatusText(QString());
}

void PlotWin::enableDragWave(bool on)
{
    if (on)
        enableZoomMode(false);
    m_dragMode = on;
}

void PlotWin::dickeractivated(bool on)
{
    m_dragState = (m_dragMode && on) ? 1 : 0;
}

void PlotWin::moved(const QPoint &pos)
{
    const double t = m_plot->invTransform(QwtPlot::xBottom, pos.x());
    const double v = m_plot->invTransform(QwtPlot::yLeft, pos.y());
    showStatusText(QString::asprintf("Time=%g, Value=%g", t, v));
    if (m_dragState == 2) {
        // Pixels to seconds at a fixed rate, whatever the scale.
        const double d = (pos.x() - s_lastX) / 10;
        m_windowMin -= d;
        m_windowMax -= d;
        applyTimeWindow();
        m_plot->replot();
    }
    if (m_dragState == 1)
        m_dragState = 2;
    s_lastX = pos.x();
}

void PlotWin::selected(const QPolygon &)
{
    showStatusText(QString());
}

bool PlotWin::refuseWhileRunning()
{
    if (m_startButton->text() == StartText)
        return false;
    Notice::critical(this, tr("Error"), tr("Please stop scope"));
    return true;
}

void PlotWin::saveData()
{
    if (refuseWhileRunning())
        return;
    const QString name = m_askFileName(true, ScopeFilter, QString());
    if (name.isEmpty())
        return;
    if (!CreateDataFile(name) || !OpenDataFileAppend(name, ScopeFile::Fields)) {
        Notice::critical(this, tr("Error"), tr("Open ") + name + tr(" Error"));
        return;
    }
    const SampleStore &samples = m_plot->samples();
    const size_t n = samples.rows();
    double line[ScopeFile::Fields];
    for (size_t i = 0; i < n; ++i) {
        line[0] = samples.time(i);
        for (int c = 0; c < Channels; ++c)
            line[c + 1] = samples.value(c, i);
        WriteDataLine(line);
    }
    if (!CloseDataFile()) {
        // A full disk or a vanished device: the file is not the recording.
        Notice::critical(this, tr("Error"), tr("Write ") + name + tr(" Error"));
        return;
    }
    Notice::information(this, QStringLiteral("OK"), QStringLiteral("Save Data OK to ") + name);
}

void PlotWin::loadData()
{
    if (refuseWhileRunning())
        return;
    const QString name = m_askFileName(false, ScopeFilter, QString());
    if (name.isEmpty())
        return;
    LoadFile(name);
}

void PlotWin::LoadFile(const QString &name)
{
    if (refuseWhileRunning())
        return;
    if (m_loader) {
        showStatusText(QStringLiteral("Still loading %1; %2 was not loaded").arg(m_loadName, name));
        return;
    }
    WriteSysRecord(QStringLiteral("selece file ") + name);
    QFile probe(name);
    if (!probe.open(QIODevice::ReadOnly)) {
        WriteSysRecord(QStringLiteral("Can not find ") + name);
        Notice::critical(this, tr("Error"), tr("Open ") + name + tr(" Error"));
        return;
    }
    probe.close();
    // The file is read on a worker into a recording of its own; the shown one
    // is replaced only when the file was read whole.
    m_loadName = name;
    m_loaded.reset(new SampleStore);
    m_loadOutcome.reset(new LoadOutcome);
    m_loadBytes = 0;
    m_loadSize = QFileInfo(name).size();
    m_loader = QThread::create([this, name] {
        m_loadOutcome->result = ScopeFile::read(name, m_loaded.get(), &m_loadBytes);
    });
    connect(m_loader, &QThread::finished, this, &PlotWin::finishLoad);
    m_loadButton->setEnabled(false);
    m_saveButton->setEnabled(false);
    m_startButton->setEnabled(false);
    showLoadProgress();
    m_progressTimer->start(100);
    m_loader->start();
}

void PlotWin::showLoadProgress()
{
    const int percent = m_loadSize > 0 ? int(100 * m_loadBytes.load() / m_loadSize) : 0;
    showStatusText(QStringLiteral("Loading %1: %2 %").arg(m_loadName).arg(percent));
}

void PlotWin::finishLoad()
{
    m_progressTimer->stop();
    m_loader->wait();
    delete m_loader;
    m_loader = nullptr;
    m_loadButton->setEnabled(true);
    m_saveButton->setEnabled(true);
    m_startButton->setEnabled(true);
    const ScopeFile::ReadResult result = m_loadOutcome->result;
    std::unique_ptr<SampleStore> loaded = std::move(m_loaded);
    const QString name = m_loadName;
    showStatusText(QString());
    if (!result.opened || !result.error.isEmpty()) {
        Notice::critical(this, tr("Error"),
                         tr("Open ") + name + tr(" Error: ") + result.error);
        return;
    }
    if (result.rows == 0) {
        // An empty file would wipe the shown recording for nothing.
        const QString why = result.skippedLines ? QStringLiteral("no line of %1 holds five numbers").arg(name)
                                                : QStringLiteral("%1 holds no samples").arg(name);
        WriteSysRecord(QStringLiteral("Load refused: ") + why);
        Notice::critical(this, tr("Error"), tr("Not loaded: ") + why);
        return;
    }
    m_plot->samples() = std::move(*loaded);
    // A file says nothing of its period: its rows are all joined.
    for (int c = 0; c < Channels; ++c)
        m_plot->curve(c)->setGapThreshold(0);
    const SampleStore &samples = m_plot->samples();
    m_windowMax = std::trunc(samples.time(samples.rows() - 1)) + 1;
    m_windowMin = 0;
    WriteSysRecord(QStringLiteral("DisStartTime") + QString::number(m_windowMin, 'g', 6) + QStringLiteral("-----")
                   + QString::number(m_windowMax, 'g', 6));
    applyTimeWindow();
    updateMeasure();
    m_plot->updateCurves();
    showStatusText(QStringLiteral("Loaded %1 samples from %2").arg(result.rows).arg(name));
    if (result.skippedLines || result.notNumbers) {
        QStringList notes;
        if (result.skippedLines)
            notes << QStringLiteral("%1 lines with fewer than five numbers were skipped (the first is line %2)")
                         .arg(result.skippedLines)
                         .arg(result.firstSkippedLine);
        if (result.notNumbers)
            notes << QStringLiteral("%1 fields that are not numbers read as 0").arg(result.notNumbers);
        Notice::warning(this, QStringLiteral("Load"),
                        QStringLiteral("Loaded %1 samples from %2; ").arg(result.rows).arg(name) + notes.join("; ")
                            + QLatin1Char('.'));
    }
}

bool PlotWin::isScopeFile(const QString &name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == QLatin1String("scope") || suffix == QLatin1String("txt");
}

void PlotWin::dragEnterEvent(QDragEnterEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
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
    printer.setCreator(QStringLiteral("Bode example"));
    printer.setPageOrientation(QPageLayout::Landscape);
    if (!m_askPrint(&printer))
        return;
    printTo(&printer);
}

void PlotWin::printTo(QPrinter *printer)
{
    QwtPlotRenderer renderer;
    if (printer->colorMode() == QPrinter::GrayScale) {
        renderer.setDiscardFlag(QwtPlotRenderer::DiscardBackground);
        renderer.setDiscardFlag(QwtPlotRenderer::DiscardCanvasBackground);
        renderer.setLayoutFlag(QwtPlotRenderer::FrameWithScales);
    }
    m_plot->setCanvasBackground(QBrush(Qt::white, Qt::SolidPattern));
    renderer.renderTo(m_plot, *printer);
    m_plot->setCanvasBackground(QBrush(Qt::black, Qt::SolidPattern));
}

QStringList PlotWin::ExportFilters()
{
    QStringList filters{QStringLiteral("PDF Documents (*.pdf)"), QStringLiteral("SVG Documents (*.svg)")};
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
    const QString name = m_askFileName(true, ExportFilters().join(QStringLiteral(";;")), QStringLiteral("bode.pdf"));
    if (name.isEmpty())
        return;
    const QByteArray format = QFileInfo(name).suffix().toLower().toLatin1();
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
    if (!partName.isEmpty())
        renderer.renderDocument(m_plot, partName, target.suffix(), QSizeF(300, 200), 85);
    // The renderer reports nothing: look at what it left.
    const bool written = !partName.isEmpty() && QFileInfo(partName).size() > 0 &&
                         std::rename(QFile::encodeName(partName).constData(), QFile::encodeName(name).constData()) == 0;
    if (!written) {
        if (!partName.isEmpty())
            QFile::remove(partName);
        Notice::critical(this, tr("Error"), tr("Export to %1 failed").arg(name));
    }
}

void PlotWin::exportCsv()
{
    if (refuseWhileRunning())
        return;
    const QString name = m_askFileName(true, QStringLiteral("CSV Documents (*.csv)"), QStringLiteral("scope.csv"));
    if (name.isEmpty())
        return;
    const Catalogue *cat = pSysCfg ? &pSysCfg->catalogue() : nullptr;
    QStringList header{QStringLiteral("Time (s)")};
    for (int c = 0; c < Channels; ++c) {
        const QString text = m_rightPanel.ChannelText[c];
        const int group = m_rightPanel.GetChannelGroup(c);
        const int index = m_rightPanel.GetChannelIndex(c);
        const QString unit = cat && text.contains(QLatin1Char('-')) ? cat->GetParaUnit(group, index) : QString();
        QString cell = QStringLiteral("CH%1 %2").arg(c + 1).arg(text);
        if (!unit.isEmpty())
            cell += QStringLiteral(" (%1)").arg(unit);
        cell += QStringLiteral(", scale %1, offset %2")
                    .arg(QString::number(m_rightPanel.ChannelScale[c]), QString::number(m_rightPanel.ChannelOffset[c]));
        header << cell;
    }
    QString error;
    if (!ScopeFile::writeCsv(name, header, m_plot->samples(), &error)) {
        Notice::critical(this, tr("Error"), tr("Open ") + name + tr(" Error: ") + error);
        return;
    }
    Notice::information(this, QStringLiteral("OK"), QStringLiteral("Save Data OK to ") + name);
}

void PlotWin::enableMeasure(bool on)
{
    if (on && m_zoomButton->isChecked())
        m_zoomButton->setChecked(false); // switches zoom mode off
    m_measure = on;
    m_picker->setEnabled(!on && !m_zoomer[0]->isEnabled());
    m_measureBar->setVisible(on);
    updateMeasure();
    m_plot->replot();
}

void PlotWin::placeCursor(int i, double seconds)
{
    m_cursorTime[i] = seconds;
    updateMeasure();
    m_plot->replot();
}

bool PlotWin::eventFilter(QObject *watched, QEvent *event)
{
    if (m_measure && watched == m_plot->canvas() && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            placeCursor(m_nextCursor, m_plot->invTransform(QwtPlot::xBottom, mouse->pos().x()));
            m_nextCursor = 1 - m_nextCursor;
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool PlotWin::valueAt(int channel, double seconds, double *value) const
{
    const SampleStore &samples = m_plot->samples();
    const size_t n = samples.rows();
    if (n == 0 || std::isnan(seconds))
        return false;
    size_t best = 0;
    if (samples.timeRises()) {
        const size_t i = samples.lowerBound(seconds);
        best = i >= n ? n - 1 : i;
        if (i > 0 && i < n && seconds - samples.time(i - 1) < samples.time(i) - seconds)
            best = i - 1;
    } else {
        for (size_t i = 1; i < n; ++i)
            if (std::fabs(samples.time(i) - seconds) < std::fabs(samples.time(best) - seconds))
                best = i;
    }
    *value = samples.value(channel, best);
    return true;
}

QString PlotWin::measureText() const
{
    const auto num = [](double v) { return QString::number(v, 'g', 6); };
    const double a = m_cursorTime[0];
    const double b = m_cursorTime[1];
    if (std::isnan(a) && std::isnan(b))
        return QStringLiteral("Measure: left button places cursor A, then B");
    QStringList parts;
    parts << QStringLiteral("A %1 s").arg(std::isnan(a) ? QStringLiteral("-") : num(a))
          << QStringLiteral("B %1 s").arg(std::isnan(b) ? QStringLiteral("-") : num(b));
    if (!std::isnan(a) && !std::isnan(b))
        parts << QStringLiteral("B-A %1 s").arg(num(b - a));
    // Times on one line, channels on the next: the window stays screen-wide.
    const QString times = parts.join(QStringLiteral("  |  "));
    parts.clear();
    for (int c = 0; c < Channels; ++c) {
        if (!m_rightPanel.ChannelEnable[c])
            continue;
        double va = 0;
        double vb = 0;
        const bool hasA = valueAt(c, a, &va);
        const bool hasB = valueAt(c, b, &vb);
        QString part = QStringLiteral("CH%1: A %2, B %3").arg(c + 1)
                           .arg(hasA ? num(va) : QStringLiteral("-"), hasB ? num(vb) : QStringLiteral("-"));
        if (hasA && hasB)
            part += QStringLiteral(", B-A %1").arg(num(vb - va));
        parts << part;
    }
    return times + QLatin1Char('\n') + parts.join(QStringLiteral("  |  "));
}

void PlotWin::updateMeasure()
{
    for (int i = 0; i < 2; ++i) {
        m_cursor[i]->setVisible(m_measure && !std::isnan(m_cursorTime[i]));
        if (!std::isnan(m_cursorTime[i]))
            m_cursor[i]->setXValue(m_cursorTime[i]);
    }
    m_measureLabel->setText(m_measure ? measureText() : QString());
}
