#include "application.h"

#include "basefun.h"
#include "cdowntable.h"
#include "comdis.h"
#include "mainwindow.h"
#include "plotwin.h"
#include "seriescatalogue.h"
#include "syscfg.h"

#include <QCoreApplication>

Application::Application()
{
    // The order is fixed: each object is given the ones made before it.
    m_dispatcher = new ComDis;
    m_catalogue = new SeriesCatalogue;
    m_mainWindow = new MainWindow(*m_dispatcher, *m_catalogue);
    m_settings = new SysCfg(*m_dispatcher, *m_catalogue, m_mainWindow);
    m_scope = new PlotWin(*m_dispatcher, m_mainWindow);
    m_scope->setCatalogue(&m_catalogue->catalogue());
    m_table = new CDownTable(*m_dispatcher, m_mainWindow);
    m_mainWindow->SetWindows(m_settings, m_scope, m_table);
    // Every exit goes this way: the scope and the workers stop, every port
    // gets its saved settings back and the CAN adapter is closed.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &Application::shutdown);
}

Application::~Application()
{
    // The windows go first (they ask the dispatcher on their way out), then
    // the catalogue they read (a load still running is waited for), then the
    // dispatcher.
    delete m_mainWindow;
    m_mainWindow = nullptr;
    m_settings = nullptr;
    m_scope = nullptr;
    m_table = nullptr;
    delete m_catalogue;
    m_catalogue = nullptr;
    delete m_dispatcher;
    m_dispatcher = nullptr;
}

void Application::show()
{
    m_mainWindow->show();
    // At every start the user first sees the settings dialog over the main window.
    m_settings->show();
}

void Application::shutdown()
{
    // Nothing on the way out waits on a user: the scope run ends first, so
    // the links' end tells it nothing, and a recording not saved goes to a
    // file the run log names.
    m_scope->endForExit();
    basefun().WriteSysRecord(QStringLiteral("Exit: stopping the links"));
    m_dispatcher->Shutdown();
}
