// The program's owner: the dispatcher and the windows in their order, the
// question about unwritten rows wired to the settings dialog, and on the way
// out every window and the dispatcher gone with the port given back as it was.

#include "application.h"
#include "comdis.h"
#include "globals.h"
#include "mainwindow.h"
#include "notice.h"
#include "ptypair.h"
#include "syscfg.h"
#include "testdir.h"

#include <QFile>
#include <QtTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

class TstApplication : public QObject
{
    Q_OBJECT

private slots:
    void ownsAndTakesDownInOrder();
};

void TstApplication::ownsAndTakesDownInOrder()
{
    TestDir dir;
    for (const char *name : {"SysCfg.cfg", "KT100.cfg"})
        QVERIFY(QFile::copy(QStringLiteral(KT_DEMO_DIR "/") + name, name));
    Notice::Recorder notices;
    PtyPair line;
    const QByteArray name = line.slaveName().toLocal8Bit();
    const int fd = ::open(name.constData(), O_RDWR | O_NOCTTY);
    QVERIFY(fd >= 0);
    struct termios before {};
    QCOMPARE(tcgetattr(fd, &before), 0);
    {
        Application program;
        QVERIFY(pComDis && pMainWindow && pSysCfg && pPlotWin && pDownTable && pMDIPara);
        QCOMPARE(pComDis, &program.dispatcher());
        // The settings dialog is made after the main window and still asks
        // the parameter window before another series.
        QVERIFY(pSysCfg->beforeSeriesChange);
        QVERIFY(pComDis->SetProtocal(name, 115200, 'E', 8, 1, 5, ComDis::ModbusRtuProtocol, 5));
        struct termios during {};
        QCOMPARE(tcgetattr(fd, &during), 0);
        QCOMPARE(cfgetospeed(&during), speed_t(B115200));
    }
    QVERIFY(!pComDis && !pMainWindow && !pSysCfg && !pPlotWin && !pDownTable && !pMDIPara);
    struct termios after {};
    QCOMPARE(tcgetattr(fd, &after), 0);
    QCOMPARE(cfgetospeed(&after), cfgetospeed(&before));
    QCOMPARE(after.c_cflag, before.c_cflag);
    QCOMPARE(after.c_lflag, before.c_lflag);
    ::close(fd);
}

QTEST_MAIN(TstApplication)
#include "tst_application.moc"
