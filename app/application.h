#pragma once
// The program's one owner: it makes the dispatcher and the windows in the
// order they need each other, publishes them to the windows that still find
// each other through the globals, wires what spans them (the question about
// unwritten rows before another series, the orderly exit), and takes them
// down again windows first, dispatcher last.

#include <QObject>

class ComDis;
class MainWindow;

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
    // Stops the scope and the workers and closes every link with the ports'
    // saved settings restored; what the program does on its way out.
    void shutdown();

    ComDis &dispatcher() { return *m_dispatcher; }
    MainWindow &mainWindow() { return *m_mainWindow; }

private:
    ComDis *m_dispatcher = nullptr;
    MainWindow *m_mainWindow = nullptr; // owns the other windows
};
