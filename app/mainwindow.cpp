#include "mainwindow.h"
#include "aboutdialog.h"
#include "cdowntable.h"
#include "comdis.h"
#include "commonitor.h"
#include "flycutwin.h"
#include "iconfile.h"
#include "mdipara.h"
#include "plotwin.h"
#include "syscfg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// Visible in the sense of the toolbar slots: the widget's own hidden flag is
// clear, whatever its parent does.
bool isShown(const QWidget *w)
{
    return w && !w->isHidden();
}

// Brings a shown window to the front, shows a hidden one; never hides.
void showOrRaise(QWidget *w)
{
    if (!w)
        return;
    if (isShown(w))
        w->activateWindow();
    else
        w->show();
}

} // namespace

MainWindow::MainWindow(ComDis &dispatcher, SeriesCatalogue &series, QWidget *parent)
    : QMainWindow(parent)
    , m_dis(dispatcher)
{
    // Without a window manager (a bare X server, a kiosk) maximising is only a
    // hint; starting at the screen's size makes the window fill it either way.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    showMaximized();
    setWindowTitle(QStringLiteral("Kt Smart"));
    setWindowIcon(QIcon(IconFile(QStringLiteral("qrc/myappico.ico"))));
    WriteSysRecord(QStringLiteral("Start construct comdis,syscfg,midipara,invmon"));
    m_para = new MDIPara(m_dis, series, this);
    // The title names the drive whose values the parameter window holds.
    connect(m_para, &QWidget::windowTitleChanged, this, [this] {
        const ParaDocument::Source &source = m_para->document().source();
        setWindowTitle(source.series.isEmpty() && source.drive.isEmpty()
                           ? QStringLiteral("Kt Smart")
                           : QStringLiteral("Kt Smart – ") + m_para->sourceText());
    });
    m_flycut = new flycutwin(m_dis, this);

    WriteSysRecord(QStringLiteral("Start InitToolBar"));
    InitToolBar();
    InitMenu();
    WriteSysRecord(QStringLiteral("Start CreateSubWin"));
    CreateSubWin();
    WriteSysRecord(QStringLiteral("Start QStatusBar"));
    m_statusBar = new QStatusBar(this);
    setStatusBar(m_statusBar);
    // Permanent, so that passing messages never hide how the tool is connected.
    m_linkLabel = new QLabel(m_statusBar);
    m_linkLabel->setObjectName(QStringLiteral("lbLinkState"));
    m_statusBar->addPermanentWidget(m_linkLabel, 1);
    connect(&m_dis, &ComDis::LinkStateChanged, this, &MainWindow::ShowLinkState);
    ShowLinkState();
}

void MainWindow::ShowLinkState()
{
    m_linkLabel->setText(m_dis.LinkStatusText());
}

void MainWindow::InitToolBar()
{
    auto *toolBar = new QToolBar(this);
    addToolBar(Qt::TopToolBarArea, toolBar);
    // Buttons follow their toolbar's style whenever it changes; pin it so the
    // main window's default (icon only) never reaches them.
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

    struct ButtonDef {
        const char *text;
        const char *icon;
        bool enabled;
        void (MainWindow::*slot)();
    };
    static const ButtonDef defs[] = {
        {QT_TR_NOOP("Settting"), "qrc/com.ico", true, &MainWindow::ShowComConfigure},
        {QT_TR_NOOP("Monitoring"), "qrc/CAN.ico", true, &MainWindow::ShowComMonitor},
        {QT_TR_NOOP("Parameters"), "qrc/Func.ico", true, &MainWindow::ShowMdiPara},
        {QT_TR_NOOP(" Scope "), "qrc/scope.ico", true, &MainWindow::ShowWave},
        {QT_TR_NOOP(" Help "), "qrc/help_and_support.ico", true, &MainWindow::ShowAboutWin},
    };
    const int last = int(std::size(defs)) - 1;
    for (int i = 0; i <= last; ++i) {
        const ButtonDef &def = defs[i];
        auto *button = new QToolButton(toolBar);
        button->setText(tr(def.text));
        button->setIcon(QIcon(IconFile(QString::fromLatin1(def.icon))));
        button->setEnabled(def.enabled);
        toolBar->addWidget(button);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        if (i == last)
            m_aboutDialog = new AboutDialog(this);
        connect(button, &QToolButton::clicked, this, def.slot);
    }
}

void MainWindow::InitMenu()
{
    QMenu *menu = menuBar()->addMenu(tr("&Window"));
    menu->setObjectName(QStringLiteral("menuWindow"));
    QAction *table = menu->addAction(QIcon(IconFile(QStringLiteral("qrc/paradownload.ico"))), tr("&Table Download"),
                                     this, &MainWindow::ShowTableDown);
    table->setObjectName(QStringLiteral("actTableDown"));
    QAction *monitor = menu->addAction(QIcon(IconFile(QStringLiteral("qrc/CAN.ico"))), tr("Communication &Monitor"),
                                       this, &MainWindow::ShowComMonitor);
    monitor->setObjectName(QStringLiteral("actComMonitor"));
}

void MainWindow::CreateSubWin()
{
    m_mdiArea = new QMdiArea(this);
    setCentralWidget(m_mdiArea);
    m_paraSubWin = m_mdiArea->addSubWindow(m_para, Qt::SubWindow | Qt::FramelessWindowHint | Qt::WindowTitleHint);
    m_paraSubWin->hide();
}

void MainWindow::ShowComConfigure()
{
    showOrRaise(m_settings);
}

void MainWindow::ShowMdiPara()
{
    if (isShown(m_paraSubWin)) {
        m_paraSubWin->hide();
        return;
    }
    m_para->InitUI();
    m_paraSubWin->setGeometry(0, 0, m_mdiArea->width(), m_mdiArea->height());
    m_paraSubWin->show();
}

void MainWindow::ShowWave()
{
    if (!m_scope)
        return;
    m_scope->setVisible(m_scope->isHidden());
}

void MainWindow::ShowAboutWin()
{
    m_aboutDialog->show();
}

void MainWindow::ShowTableDown()
{
    showOrRaise(m_table);
}

void MainWindow::SetWindows(SysCfg *settings, PlotWin *scope, CDownTable *table)
{
    m_settings = settings;
    m_scope = scope;
    m_table = table;
    if (settings)
        WatchSeriesChanges(settings);
    // The scope's "Setting" shows the settings dialog as the toolbar does.
    if (scope)
        connect(scope, &PlotWin::settingsWanted, this, &MainWindow::ShowComConfigure, Qt::UniqueConnection);
}

void MainWindow::WatchSeriesChanges(SysCfg *settings)
{
    // Unwritten rows belong to the series and the drive in use: another one
    // is used only once the user has decided about them.
    MDIPara *para = m_para;
    settings->beforeDriveChange = [para](const QString &series, const QString &drive) {
        return para->confirmDriveChange(series, drive);
    };
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Unwritten rows are never dropped without a word.
    if (!m_para->confirmDiscard(MDIPara::tr("Closing the program drops them."))) {
        event->ignore();
        return;
    }
    // Nor a scope recording: a run going on or one not saved.
    if (m_scope && !m_scope->confirmClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    // The scope and table windows are windows of their own: closing the
    // main window ends the program, whatever else is open.
    if (event->isAccepted())
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void MainWindow::ShowComMonitor()
{
    // Made when first asked for: a monitor nobody opens costs nothing.
    if (!m_comMonitor)
        m_comMonitor = new ComMonitor(this);
    showOrRaise(m_comMonitor);
}
