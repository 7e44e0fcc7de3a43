#include "plotwin.h"
#include "comdis.h"
#include "globals.h"
#include "notice.h"
#include "plot.h"
#include "scopecurve.h"
#include "syscfg.h"
#include "zoomer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <qwt_picker_machine.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_picker.h>
#include <qwt_scale_div.h>

double PlotWin::s_lastX = 0;

namespace {

const QString StopText = QStringLiteral("STOP ");
const QString StartText = QStringLiteral("START");

ComThread *worker()
{
    return pComDis ? &pComDis->serialWorker() : nullptr;
}

} // namespace

PlotWin::PlotWin(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("KT Scope"));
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

    connect(m_picker, qOverload<const QPoint &>(&QwtPicker::moved), this, &PlotWin::moved);
    connect(m_picker, qOverload<const QPolygon &>(&QwtPicker::selected), this, &PlotWin::selected);
    connect(m_picker, &QwtPicker::activated, this, &PlotWin::dickeractivated);
    m_running = 0;

    const double div = m_leftPanel.dSBTimeDiv->value();
    m_plot->setAxisTitle(QwtPlot::xBottom, QStringLiteral("Time(seconds)"));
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
}

PlotWin::~PlotWin() = default;

void PlotWin::createToolBar()
{
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(Qt::TopToolBarArea, bar);
    const auto add = [&](const char *text, const char *icon, bool checkable) {
        auto *button = new QToolButton(bar);
        button->setText(QString::fromLatin1(text));
        button->setIcon(QIcon(QString::fromLatin1(icon)));
        button->setCheckable(checkable);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        bar->addWidget(button);
        return button;
    };
    m_loadButton = add("Load", "qrc/paraupload.png", false);
    connect(m_loadButton, &QToolButton::clicked, this, &PlotWin::loadData);
    m_saveButton = add("Save", "qrc/paradownload.ico", false);
    connect(m_saveButton, &QToolButton::clicked, this, &PlotWin::saveData);
    connect(add("Print", "qrc/printer.ico", false), &QToolButton::clicked, this, &PlotWin::print);
    connect(add("Export", "qrc/save.ico", false), &QToolButton::clicked, this, &PlotWin::exportDocument);
    bar->addSeparator();
    connect(add("Drag", "qrc/handtool.png", true), &QToolButton::toggled, this, &PlotWin::enableDragWave);
    bar->addSeparator();
    connect(add("Default", "qrc/zoom.ico", false), &QToolButton::clicked, this, &PlotWin::defaultZomm);
    connect(add("Zoom", "qrc/zoom.ico", true), &QToolButton::toggled, this, &PlotWin::enableZoomMode);
    bar->addSeparator();
    m_startButton = add("START", "qrc/crazyeye_run.ico", false);
    connect(m_startButton, &QToolButton::clicked, this, &PlotWin::startPlot);
    bar->addSeparator();
    connect(add("Setting", "qrc/com.ico", false), &QToolButton::clicked, this, &PlotWin::showComCfg);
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
    m_startButton->setIcon(QIcon(running ? QStringLiteral("qrc/crazyeye.ico") : QStringLiteral("qrc/crazyeye_run.ico")));
    m_running = running ? 1 : 0;
    m_saveButton->setEnabled(!running);
    m_loadButton->setEnabled(!running);
}

void PlotWin::startPlot()
{
    if (m_startButton->text() == StopText) {
        if (pComDis)
            pComDis->StopScope();
        // Whatever was still queued reaches the curves before the run ends.
        RefreshUI();
        setRunning(false);
        return;
    }
    const int protocol = pComDis ? pComDis->protocol() : 0;
    WriteSysRecord(QStringLiteral("-----") + QString::number(protocol));
    const double div = m_leftPanel.dSBTimeDiv->value();
    if (protocol == ComDis::ModbusRtuProtocol) {
        m_startButton->setText(StopText);
        m_startButton->setIcon(QIcon(QStringLiteral("qrc/crazyeye.ico")));
        m_plot->clearData();
        m_currentTime = 0;
        TimeDivValueChanged(div);
        m_windowMin = 0;
        m_windowMax = Divisions * div;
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
        pComDis->StartScope(m_leftPanel.ckSimulation->isChecked() ? ComThread::SimulateLoop : ComThread::ScopeLoop);
        setRunning(true);
    } else if (protocol == ComDis::KeyBusProtocol) {
        m_startButton->setText(StopText);
        m_startButton->setIcon(QIcon(QStringLiteral("qrc/crazyeye.ico")));
        m_plot->clearData();
        m_currentTime = 0;
        m_windowMin = 0;
        m_windowMax = Divisions * div;
        m_leftPanel.dSBYMax->setValue(1000);
        for (int c = 1; c < Channels; ++c)
            m_rightPanel.channelBox(c)->setChecked(false);
        worker()->SetScopeChannel(0, 0, 0);
        for (int c = 1; c < Channels; ++c)
            worker()->ClearScopeChannel(c);
        SampleRateChanged(0);
        WriteSysRecord(QStringLiteral("KEYBORAD_BUS start scope"));
        pComDis->StartScope(ComThread::KeyBusLoop);
        setRunning(true);
    }
    // CAN has no scope: nothing starts and the buttons stay as they are.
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
        while (serial && serial->PopSample(m_sampleRow)) {
            TakeRow(m_sampleRow);
            lastCh1 = QString::number(m_sampleRow[0], 'f', 6);
            taken = true;
        }
        if (taken)
            m_readOut->setText(QString::number(serial->GetLoopCount()) + QStringLiteral("@__@ ") + lastCh1);
        if (m_currentTime > m_windowMax) {
            m_windowMax = m_currentTime;
            m_windowMin = m_currentTime - Divisions * m_leftPanel.dSBTimeDiv->value();
        }
        applyTimeWindow();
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
        Notice::critical(this, QStringLiteral("Error"), QStringLiteral("Set Sampling Time Error"));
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
    statusBar()->showMessage(text.isNull() ? QStringLiteral("Cursor Pos: Press left mouse button in plot region")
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
    m_panner->setEnabled(on);
    for (Zoomer *zoomer : m_zoomer) {
        zoomer->setEnabled(on);
        zoomer->setZoomBase(true);
        zoomer->zoom(0);
    }
    m_picker->setEnabled(!on);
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

void PlotWin::loadData()
{
}

void PlotWin::saveData()
{
}

void PlotWin::print()
{
}

void PlotWin::exportDocument()
{
}
