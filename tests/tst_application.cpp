// The program's owner: the dispatcher, the catalogue and the windows in
// their order, each window given what it uses, the question about unwritten
// rows wired to the settings dialog, and on the way out the windows, then the
// catalogue, then the dispatcher gone with the port given back as it was.

#include "application.h"
#include "comdis.h"
#include "cdowntable.h"
#include "mainwindow.h"
#include "mdipara.h"
#include "cparameter.h"
#include "plotwin.h"
#include "seriescatalogue.h"
#include "notice.h"
#include "ptypair.h"
#include "syscfg.h"
#include "testdir.h"

#include <QFile>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QPointer>
#include <QtTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

class TstApplication : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ownsAndTakesDownInOrder();
    void exitWhileTheCatalogueLoads();

private:
    QScopedPointer<TestDir> m_dir; // the demo's settings and catalogue
};

void TstApplication::init()
{
    m_dir.reset(new TestDir);
    for (const char *name : {"SysCfg.cfg", "KT100.cfg"})
        QVERIFY(QFile::copy(QStringLiteral(KT_DEMO_DIR "/") + name, name));
}

void TstApplication::cleanup()
{
    m_dir.reset();
}

void TstApplication::ownsAndTakesDownInOrder()
{
    Notice::Recorder notices;
    PtyPair line;
    const QByteArray name = line.slaveName().toLocal8Bit();
    const int fd = ::open(name.constData(), O_RDWR | O_NOCTTY);
    QVERIFY(fd >= 0);
    struct termios before {};
    QCOMPARE(tcgetattr(fd, &before), 0);
    QStringList gone;
    QPointer<ComDis> dispatcher;
    {
        Application program;
        MainWindow &window = program.mainWindow();
        MDIPara *para = window.paraWindow();
        QVERIFY(para && window.isAncestorOf(para));
        QCOMPARE(program.settings().parent(), &window);
        QCOMPARE(program.scopeWindow().parent(), &window);
        QCOMPARE(program.tableWindow().parent(), &window);
        // The settings dialog is made after the main window and still asks
        // the parameter window before another series.
        QVERIFY(program.settings().beforeDriveChange);

        // OK loads into the owner's catalogue, which the parameter window
        // shows at once; the demo's port is not here, so the link fails
        // and the dialog stays.
        QSignalSpy applied(&program.settings(), &SysCfg::applied);
        program.settings().findChild<QPushButton *>(QStringLiteral("pBOK"))->click();
        QVERIFY(applied.wait(10000));
        QCOMPARE(applied.first().first().toBool(), false);
        QCOMPARE(program.catalogue().series(), QStringLiteral("KT100"));
        QCOMPARE(&program.settings().catalogue(), &program.catalogue().catalogue());
        QCOMPARE(para->groupTree()->topLevelItemCount(), program.catalogue().catalogue().GetDisGroupNames().size());
        QVERIFY(para->groupTree()->topLevelItemCount() > 0);
        // The scope window offers the same catalogue's parameters and asks
        // the main window for the settings dialog.
        ScopeRightCtrlPanel &channels = program.scopeWindow().channelPanel();
        channels.chooserButton()->click();
        QVERIFY(!channels.chooser().isHidden());
        channels.chooser().hide();
        program.settings().hide();
        program.scopeWindow().toolButton(QStringLiteral("Setting"))->click();
        QVERIFY(program.settings().isVisible());

        QVERIFY(program.dispatcher().SetProtocal(name, 115200, 'E', 8, 1, 5, ComDis::ModbusRtuProtocol, 5));
        struct termios during {};
        QCOMPARE(tcgetattr(fd, &during), 0);
        QCOMPARE(cfgetospeed(&during), speed_t(B115200));

        connect(&window, &QObject::destroyed, [&gone] { gone << "windows"; });
        // The dispatcher drops its connections on its way out: whether it is
        // still there shows in a guarded pointer, cleared once it is gone.
        dispatcher = &program.dispatcher();
        connect(&program.catalogue(), &QObject::destroyed, [&gone, &dispatcher] {
            gone << (dispatcher ? "catalogue before the dispatcher" : "catalogue after the dispatcher");
        });
    }
    QCOMPARE(gone.join(", "), QStringLiteral("windows, catalogue before the dispatcher"));
    QVERIFY(!dispatcher);
    struct termios after {};
    QCOMPARE(tcgetattr(fd, &after), 0);
    QCOMPARE(cfgetospeed(&after), cfgetospeed(&before));
    QCOMPARE(after.c_cflag, before.c_cflag);
    QCOMPARE(after.c_lflag, before.c_lflag);
    ::close(fd);
}

// The program may end while OK's catalogue is still being read: the owner
// waits for the reader, and nothing is told to a dialog that is gone.
void TstApplication::exitWhileTheCatalogueLoads()
{
    Notice::Recorder notices;
    {
        Application program;
        notices.clear(); // no TableData.txt here: the table window says so
        program.settings().findChild<QPushButton *>(QStringLiteral("pBOK"))->click();
        QVERIFY(program.catalogue().isLoading());
    }
    QCoreApplication::processEvents();
    QVERIFY2(notices.messages().isEmpty(), qPrintable(notices.messages().value(0).text));
}

QTEST_MAIN(TstApplication)
#include "tst_application.moc"
