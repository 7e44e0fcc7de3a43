#include "autocan.h"
#include "notice.h"
#include "testdir.h"

#include <QLibrary>
#include <QtTest>

// The program without a usable adapter library.  The library is loaded once
// per process, so each case is its own run: KT_CANLIB_CASE says which.
class TstCanLoader : public QObject
{
    Q_OBJECT

private slots:
    void linkWithoutLibrary();
};

void TstCanLoader::linkWithoutLibrary()
{
    const QByteArray which = qgetenv("KT_CANLIB_CASE");
    QLibrary probe(QString::fromLatin1(ControlCanLibraryName));
    QString expected;
    if (which == "missing") {
        QVERIFY(!probe.load());
        // The file to provide and both places looked in, then the loader's words.
        expected = QStringLiteral("libControlCAN.so not found in %1 and the system's library path (%2)")
                       .arg(QCoreApplication::applicationDirPath(), probe.errorString());
    } else if (which == "beside") {
        // Nothing on the search path: only the copy beside this program.
        QVERIFY(!probe.load());
        TestDir dir;
        AutoCan can;
        QVERIFY(can.IsLibraryLoaded());
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/libControlCAN.so");
        QVERIFY2(TestDir::logTexts().contains("Load ControlCAN OK! " + beside), qPrintable(TestDir::logTexts().join('\n')));
        return;
    } else if (which == "incomplete") {
        QVERIFY2(probe.load(), qPrintable(probe.errorString()));
        QVERIFY(probe.resolve("VCI_OpenDevice"));
        QVERIFY(!probe.resolve("VCI_Transmit"));
        expected = QStringLiteral("ZlgUsblib Error");
    } else {
        QFAIL("KT_CANLIB_CASE must be missing, beside or incomplete");
    }

    TestDir dir;
    Notice::Recorder notices;
    AutoCan can;
    QVERIFY(!can.IsLibraryLoaded());
    QVERIFY2(TestDir::logTexts().contains(expected), qPrintable(TestDir::logTexts().join('\n')));

    QVERIFY(!can.Open());
    QVERIFY(TestDir::logTexts().contains("Open ZLG CAN fail!"));
    // The user is told why, in the loader's words.
    QCOMPARE(can.LastFailure(), "no CAN adapter library: " + expected);
    QVERIFY(!can.isRunning());
    quint32 value = 7;
    QVERIFY(!can.ReadPara(3, 7, &value, 1));
    QVERIFY(can.IsIdle());
    QCOMPARE(value, 7u);
    // Nothing was opened, so a second Open is again an attempt, not a close.
    QVERIFY(!can.Open());
    QCOMPARE(TestDir::logTexts().count("Open ZLG CAN fail!"), 2);
    QVERIFY(notices.messages().isEmpty());
}

QTEST_GUILESS_MAIN(TstCanLoader)
#include "tst_canloader.moc"
