#include "application.h"

#include "basefun.h"
#include "cdowntable.h"
#include "comdis.h"
#include "globals.h"
#include "mainwindow.h"
#include "plotwin.h"
#include "syscfg.h"

#include <QCoreApplication>

Application::Application()
{
    // The order is fixed: later objects find the earlier ones through the globals.
    m_dispatcher = pComDis = new ComDis;
    m_mainWindow = pMainWindow = new MainWindow;
    pSysCfg = new SysCfg(m_mainWindow);
    m_mainWindow->WatchSeriesChanges(pSysCfg);
    pPlotWin = new PlotWin(*m_dispatcher, m_mainWindow);
    pPlotWin->setCatalogue(&pSysCfg->catalogue());
    connect(pPlotWin, &PlotWin::settingsWanted, pSysCfg, [] {
        if (pSysCfg->isHidden())
            pSysCfg->show();
        else
            pSysCfg->activateWindow();
    });
    pDownTable = new CDownTable(m_mainWindow);
    // Every exit goes this way: the scope and the workers stop, every port
    // gets its saved settings back and the CAN adapter is closed.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &Application::shutdown);
}

Application::~Application()
{
    // The windows go first (they ask the dispatcher on their way out), then
    // the dispatcher.
    delete m_mainWindow;
    pMainWindow = nullptr;
    pSysCfg = nullptr;
    pPlotWin = nullptr;
    pDownTable = nullptr;
    pMDIPara = nullptr;
    pFlycutWin = nullptr;
    delete m_dispatcher;
    pComDis = nullptr;
}

void Application::show()
{
    m_mainWindow->show();
    // At every start the user first sees the settings dialog over the main window.
    pSysCfg->show();
}

void Application::shutdown()
{
    basefun().WriteSysRecord(QStringLiteral("Exit: stopping the links"));
    m_dispatcher->Shutdown();
}
