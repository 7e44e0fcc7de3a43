#include "aboutdialog.h"
#include "cdowntable.h"
#include "demodialog.h"
#include "commonitor.h"
#include "mainwindow.h"
#include "mdipara.h"
#include "testdispatcher.h"
#include "flycutwin.h"
#include "notice.h"
#include "ptypair.h"
#include "syscfg.h"
#include "testdir.h"

#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

class TstMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startupLogLines();
    void seriesChangeAsksWhenSettingsComeLater();
    void toolbar();
    void helpShowsAboutAgain();
    void aboutForm();
    void setttingShowsOrRaisesSettings();
    void parametersTogglesFramelessSubWindow();
    void tableDownShowsOrRaisesTableWindow();
    void monitorEntryShowsOrRaisesMonitor();
    void scopeTogglesScopeWindow();
    void statusBarShowsTheLink();

private:
    // Published for the scope windows, which set the worker's sampling
    // period; the other windows are given it.
    TestDispatcher m_comDis;
    QScopedPointer<SeriesCatalogue> m_series; // none loaded unless a test loads one
    QScopedPointer<TestDir> m_dir;
    QScopedPointer<MainWindow> m_window;
};

void TstMainWindow::init()
{
    m_dir.reset(new TestDir);
    m_series.reset(new SeriesCatalogue);
    m_window.reset(new MainWindow(m_comDis.get(), *m_series));
}

void TstMainWindow::cleanup()
{
    m_window.reset();
    m_series.reset();
    m_dir.reset();
}

// The program makes the settings dialog after the main window: the question
// about unwritten rows must still come before another series is loaded.
void TstMainWindow::seriesChangeAsksWhenSettingsComeLater()
{
    DemoDialog demo(m_comDis.get(), *m_series);
    QVERIFY(demo.loadCatalogue());
    SysCfg &settings = *demo.cfg;
    QVERIFY(!settings.beforeDriveChange);
    m_window->SetWindows(&settings, nullptr, nullptr);
    QVERIFY(settings.beforeDriveChange);
    QVERIFY(settings.beforeDriveChange("KT200", settings.ChosenDrive()));
    MDIPara *para = m_window->paraWindow();
    para->InitUI();
    para->getInputData(2, 1, 1);
    Notice::Recorder cancel(Notice::Cancel);
    // The same series again asks nothing; another one does.
    QVERIFY(settings.beforeDriveChange("KT100", settings.ChosenDrive()));
    QCOMPARE(cancel.messages().size(), 0);
    QVERIFY(!settings.beforeDriveChange("KT200", settings.ChosenDrive()));
    QCOMPARE(cancel.messages().size(), 1);
    QVERIFY(cancel.messages().at(0).text.contains("Loading the series KT200 drops them."));
    settings.beforeDriveChange = nullptr;
    m_window->SetWindows(nullptr, nullptr, nullptr);
}

void TstMainWindow::startupLogLines()
{
    static const QRegularExpression prefix(R"(^\d\d:\d\d:\d\d\.\d{3} :)");
    // The never-shown scope window built on the way sets the sampling period
    // (one entry of two lines).
    QStringList own;
    for (const QString &line : TestDir::logLines()) {
        if (line == " Set ModOverTimeCount is 1")
            continue;
        QVERIFY2(prefix.match(line).hasMatch(), qPrintable(line));
        const QString text = line.mid(14);
        if (text.startsWith("Set SamplingTime is 10"))
            QCOMPARE(own.size(), 1);
        else if (text.trimmed().startsWith("Set ModOverTimeCount"))
            continue;
        else
            own << text;
    }
    // Joined, so a failure shows the lines themselves.
    QCOMPARE(own.join(QLatin1Char('|')), (QStringList{"Start construct comdis,syscfg,midipara,invmon", "Start InitToolBar",
                                                     "Start CreateSubWin", "Start QStatusBar"})
                                             .join(QLatin1Char('|')));
    QVERIFY(m_window->flycutWindow() && m_window->flycutWindow()->isHidden());
}

void TstMainWindow::toolbar()
{
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Kt Smart"));
    QVERIFY(m_window->windowState() & Qt::WindowMaximized);
    QVERIFY(qobject_cast<QMdiArea *>(m_window->centralWidget()));
    QVERIFY(m_window->findChild<QStatusBar *>());

    // The parameter window in the sub-window area has tool bars of its own.
    const auto bars = m_window->findChildren<QToolBar *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(bars.size(), 1);
    QCOMPARE(m_window->toolBarArea(bars[0]), Qt::TopToolBarArea);
    const auto buttons = bars[0]->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
    QStringList texts;
    QList<bool> enabled;
    for (QToolButton *b : buttons) {
        if (b->objectName() == "qt_toolbar_ext_button")   // the toolbar's own overflow button
            continue;
        texts << b->text();
        enabled << b->isEnabled();
        QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    }
    QCOMPARE(texts, (QStringList{"Settting", "Monitoring", "Parameters", " Scope ", " Help "}));
    QCOMPARE(enabled, (QList<bool>{true, true, true, true, true}));
}

void TstMainWindow::helpShowsAboutAgain()
{
    AboutDialog *about = m_window->aboutDialog();
    QVERIFY(about);
    QCOMPARE(about->parent(), m_window.data());
    QVERIFY(about->isHidden());

    QToolButton *help = nullptr;
    for (QToolButton *b : m_window->findChildren<QToolButton *>())
        if (b->text() == " Help ")
            help = b;
    QVERIFY(help);
    help->click();
    QVERIFY(!about->isHidden());

    about->findChild<QPushButton *>("pushButton")->click();
    QVERIFY(about->isHidden());
    help->click();
    QVERIFY(!about->isHidden());
    QCOMPARE(about->findChild<QLabel *>("label")->text(), QStringLiteral("Kt Smart 1.0.3"));
}

void TstMainWindow::aboutForm()
{
    AboutDialog *about = m_window->aboutDialog();
    QCOMPARE(about->objectName(), QStringLiteral("AboutDialog"));
    QCOMPARE(about->size(), QSize(530, 285));
    QCOMPARE(about->windowTitle(), QStringLiteral("Dialog"));
    QCOMPARE(about->findChild<QPushButton *>("pushButton")->geometry(), QRect(380, 200, 93, 28));
    QCOMPARE(about->findChild<QWidget *>("layoutWidget")->geometry(), QRect(10, 50, 483, 130));
    QCOMPARE(about->findChild<QLayout *>("horizontalLayout")->contentsMargins(), QMargins(0, 0, 0, 0));
    QLabel *title = about->findChild<QLabel *>("label");
    QCOMPARE(title->font().pointSize(), 12);
    QVERIFY(title->font().bold());
    QVERIFY(!about->findChild<QLabel *>("label_2")->text().isEmpty());
    QVERIFY(about->findChild<QLabel *>("label_3")->text().isEmpty());
}

void TstMainWindow::setttingShowsOrRaisesSettings()
{
    Notice::Recorder notices; // no SysCfg.cfg here: the dialog says so
    SysCfg settings(m_comDis.get(), *m_series, m_window.data());
    m_window->SetWindows(&settings, nullptr, nullptr);
    QToolButton *button = nullptr;
    for (QToolButton *b : m_window->findChildren<QToolButton *>())
        if (b->text() == "Settting")
            button = b;
    QVERIFY(button);
    QVERIFY(settings.isHidden());
    button->click();
    QVERIFY(!settings.isHidden());
    // Pressed again while shown, it is only brought to the front.
    button->click();
    QVERIFY(!settings.isHidden());
    m_window->SetWindows(nullptr, nullptr, nullptr);
}

// The Window menu's entry shows the table window as a top-level window of
// its own and never hides it; ShowTableDown called directly does the same.
void TstMainWindow::tableDownShowsOrRaisesTableWindow()
{
    Notice::Recorder notices; // no TableData.txt here: the window says so
    CDownTable table(m_comDis.get(), m_window.data());
    m_window->SetWindows(nullptr, nullptr, &table);
    QVERIFY(table.isWindow());
    QVERIFY(table.isHidden());
    auto *entry = m_window->findChild<QAction *>("actTableDown");
    QVERIFY(entry);
    QVERIFY(m_window->findChild<QMenu *>("menuWindow")->actions().contains(entry));
    entry->trigger();
    QVERIFY(!table.isHidden());
    entry->trigger();
    QVERIFY(!table.isHidden());
    table.hide();
    m_window->ShowTableDown();
    QVERIFY(!table.isHidden());
    m_window->SetWindows(nullptr, nullptr, nullptr);
}

// Made when first asked for, then only shown or brought to the front; it
// captures while shown.
void TstMainWindow::monitorEntryShowsOrRaisesMonitor()
{
    QVERIFY(!m_window->comMonitor());
    auto *entry = m_window->findChild<QAction *>("actComMonitor");
    QVERIFY(entry);
    QVERIFY(m_window->findChild<QMenu *>("menuWindow")->actions().contains(entry));
    entry->trigger();
    ComMonitor *monitor = m_window->comMonitor();
    QVERIFY(monitor);
    QVERIFY(monitor->isWindow());
    QVERIFY(!monitor->isHidden());
    QVERIFY(FrameLog::instance().capturing());
    entry->trigger();
    QCOMPARE(m_window->comMonitor(), monitor);
    QVERIFY(!monitor->isHidden());
    monitor->close();
    QVERIFY(!FrameLog::instance().capturing());
    entry->trigger();
    QVERIFY(!monitor->isHidden());
}

void TstMainWindow::parametersTogglesFramelessSubWindow()
{
    QToolButton *button = nullptr;
    for (QToolButton *b : m_window->findChildren<QToolButton *>())
        if (b->text() == "Parameters")
            button = b;
    QVERIFY(button);
    const auto subWindows = m_window->mdiArea()->subWindowList();
    QCOMPARE(subWindows.size(), 1);
    QMdiSubWindow *sub = subWindows.first();
    QVERIFY(sub->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(sub->isHidden());

    TestDir::clearLog();
    m_window->resize(900, 700);
    button->click();
    QVERIFY(!sub->isHidden());
    QCOMPARE(sub->geometry(), QRect(QPoint(0, 0), m_window->mdiArea()->size()));
    // Each showing rebuilds the window from the catalogue.
    auto *para = qobject_cast<MDIPara *>(sub->widget());
    QVERIFY(para);
    // No catalogue is loaded here: the rebuilt tree is empty again.
    para->groupTree()->addTopLevelItem(new QTreeWidgetItem(QStringList("F99 stale")));
    button->click();
    button->click();
    QCOMPARE(para->groupTree()->topLevelItemCount(), 0);
    button->click();
    QVERIFY(sub->isHidden());
}

void TstMainWindow::scopeTogglesScopeWindow()
{
    PlotWin scope(m_comDis.get(), m_window.data());
    m_window->SetWindows(nullptr, &scope, nullptr);
    QVERIFY(scope.isWindow());
    QVERIFY(scope.isHidden());
    QToolButton *button = nullptr;
    for (QToolButton *b : m_window->findChildren<QToolButton *>())
        if (b->text() == " Scope " && b->parent()->parent() == m_window.data())
            button = b;
    QVERIFY(button);
    button->click();
    QVERIFY(!scope.isHidden());
    button->click();
    QVERIFY(scope.isHidden());
    button->click();
    QVERIFY(!scope.isHidden());
    m_window->SetWindows(nullptr, nullptr, nullptr);
}

// After OK the user sees how the tool is connected, and why not.
void TstMainWindow::statusBarShowsTheLink()
{
    auto *label = m_window->statusBar()->findChild<QLabel *>(QStringLiteral("lbLinkState"));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("not connected"));
    PtyPair drive;
    QVERIFY(m_comDis.get().SetProtocal(drive.slaveName().toLocal8Bit(), 19200, 'E', 8, 1, 5, ComDis::ModbusRtuProtocol, 5));
    QCOMPARE(label->text(), QStringLiteral("Modbus-RTU %1 19200 8E1, station 5: port open, waiting for station 5")
                                .arg(drive.slaveName()));
    // The title names the drive the parameter window's values belong to.
    QTRY_COMPARE(m_window->windowTitle(),
                 QStringLiteral("Kt Smart – no series · Modbus-RTU %1, station 5").arg(drive.slaveName()));
    // Passing messages do not hide it.
    m_window->statusBar()->showMessage(QStringLiteral("something else"));
    QVERIFY(!label->isHidden());

    Notice::Recorder notices;
    QVERIFY(!m_comDis.get().SetProtocal("ttyNOPE0", 9600, 'N', 8, 1, 5, ComDis::ModbusRtuProtocol, 5));
    QVERIFY2(label->text().startsWith(
                 "Modbus-RTU ttyNOPE0 9600 8N1, station 5: port error: port ttyNOPE0: No such file or directory"),
             qPrintable(label->text()));
}

QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
