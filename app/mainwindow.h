#pragma once
#include "basefun.h"

#include <QMainWindow>

class AboutDialog;
class CDownTable;
class ComDis;
class ComMonitor;
class flycutwin;
class MDIPara;
class PlotWin;
class SeriesCatalogue;
class QMdiArea;
class QMdiSubWindow;
class QLabel;
class QStatusBar;

// The frame the user works in: one toolbar, the sub-window area that holds the
// parameter window, and a status bar.  It makes the parameter window, shows
// and hides the windows it is given; nothing here talks to the drive.
class SysCfg;

class MainWindow : public QMainWindow, public basefun
{
    Q_OBJECT

public:
    // The dispatcher (the status bar's link state) and the catalogue the
    // parameter window shows; both outlive the window.
    MainWindow(ComDis &dispatcher, SeriesCatalogue &series, QWidget *parent = nullptr);

    // The windows made after this one that its toolbar and menu show: the
    // settings dialog (asked before another series replaces the loaded one),
    // the scope and the table download.  A window not given (null) is not
    // shown.
    void SetWindows(SysCfg *settings, PlotWin *scope, CDownTable *table);

    AboutDialog *aboutDialog() const { return m_aboutDialog; }
    QMdiArea *mdiArea() const { return m_mdiArea; }
    ComMonitor *comMonitor() const { return m_comMonitor; }
    MDIPara *paraWindow() const { return m_para; }
    flycutwin *flycutWindow() const { return m_flycut; }

public slots:
    void ShowComConfigure();
    void ShowMdiPara();
    void ShowWave();
    void ShowAboutWin();
    void ShowTableDown();
    // Shows the communication monitor, or brings it to the front.
    void ShowComMonitor();
    // Protocol, port, settings and link state in the status bar.
    void ShowLinkState();

protected:
    // Asks about the parameter window's unwritten rows and the scope's
    // recording not saved before closing.
    void closeEvent(QCloseEvent *event) override;

private:
    // The settings dialog asks the parameter window before it loads another
    // series.
    void WatchSeriesChanges(SysCfg *settings);
    void InitToolBar();
    // The windows the designed toolbar has no button for.
    void InitMenu();
    void CreateSubWin();

    ComDis &m_dis;
    MDIPara *m_para = nullptr;
    flycutwin *m_flycut = nullptr;
    SysCfg *m_settings = nullptr;
    PlotWin *m_scope = nullptr;
    CDownTable *m_table = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_linkLabel = nullptr;
    QMdiSubWindow *m_paraSubWin = nullptr;
    QMdiArea *m_mdiArea = nullptr;
    AboutDialog *m_aboutDialog = nullptr;
    ComMonitor *m_comMonitor = nullptr;
};
