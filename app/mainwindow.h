#pragma once
#include "basefun.h"

#include <QMainWindow>

class AboutDialog;
class ComMonitor;
class QMdiArea;
class QMdiSubWindow;
class QLabel;
class QStatusBar;

// The frame the user works in: one toolbar, the sub-window area that holds the
// parameter window, and a status bar.  It only creates, shows and hides the
// other windows; nothing here talks to the drive.
class SysCfg;

class MainWindow : public QMainWindow, public basefun
{
    Q_OBJECT

public:
    // The settings dialog asks the parameter window before it loads another
    // series (the dialog may be made after this window).
    void WatchSeriesChanges(SysCfg *settings);
    explicit MainWindow(QWidget *parent = nullptr);

    AboutDialog *aboutDialog() const { return m_aboutDialog; }
    QMdiArea *mdiArea() const { return m_mdiArea; }
    ComMonitor *comMonitor() const { return m_comMonitor; }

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
    // Asks about the parameter window's unwritten rows before closing.
    void closeEvent(QCloseEvent *event) override;

private:
    void InitToolBar();
    // The windows the designed toolbar has no button for.
    void InitMenu();
    void CreateSubWin();

    QStatusBar *m_statusBar = nullptr;
    QLabel *m_linkLabel = nullptr;
    QMdiSubWindow *m_paraSubWin = nullptr;
    QMdiArea *m_mdiArea = nullptr;
    AboutDialog *m_aboutDialog = nullptr;
    ComMonitor *m_comMonitor = nullptr;
};
