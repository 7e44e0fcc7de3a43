#pragma once
// The program's one owner: it makes the dispatcher, the catalogue of the
// series in use and the windows in the order they need each other, gives
// each window what it uses, wires what spans them (the question about
// unwritten rows before another series, the orderly exit), and takes them
// down again windows first, then the catalogue, dispatcher last.

#include <QObject>

class CDownTable;
class ComDis;
class MainWindow;
class PlotWin;
class SeriesCatalogue;
class SysCfg;

class Application : public QObject
{
    Q_OBJECT

public:
    Application();
    ~Application() override;
    Application(const Application &) = delete;
    Application &operator=(const Application &) = delete;

    // The main window, and the settings dialog over it.
    void show();
    // Stops the scope (a recording not saved is kept in a file in the
    // working directory) and the workers and closes every link with the
    // ports' saved settings restored; what the program does on its way out,
    // asking nothing.
    void shutdown();

    ComDis &dispatcher() { return *m_dispatcher; }
    SeriesCatalogue &catalogue() { return *m_catalogue; }
    MainWindow &mainWindow() { return *m_mainWindow; }
    SysCfg &settings() { return *m_settings; }
    PlotWin &scopeWindow() { return *m_scope; }
    CDownTable &tableWindow() { return *m_table; }

private:
    ComDis *m_dispatcher = nullptr;
    SeriesCatalogue *m_catalogue = nullptr;
    MainWindow *m_mainWindow = nullptr; // owns the other windows
    SysCfg *m_settings = nullptr;
    PlotWin *m_scope = nullptr;
    CDownTable *m_table = nullptr;
};
