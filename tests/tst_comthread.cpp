#include "comthread.h"
#include "drivesimprocess.h"
#include "modbusframe.h"
#include "notice.h"
#include "ptypair.h"
#include "simresponder.h"
#include "testdir.h"

#include <QtTest>

// The serial worker against a drive on a pseudo-terminal: one transaction at a
// time, at most ten sends, error frames, and a stop that really stops.
class TstComThread : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readLandsInDestination();
    void writeIsReadBack();
    void unansweredReadEndsAfterItsTries();
    void exceptionEndsAtOnce();
    void admissionRefusesWhileInFlight();
    void initTwiceClosesFirst();
    void unopenablePortIsReported();
    void stopCutsLongPeriodShort();
    void reopenWhileReadInFlight();
    void portThatComesBackServesAgain();

private:
    bool openWorker(ComThread &worker, const QString &port, int samplingMs = 10);

    QScopedPointer<TestDir> m_dir;
    QScopedPointer<Notice::Recorder> m_notices;
    const QString m_catalogue = QStringLiteral(KT_TEST_DATA "/SIMTEST.cfg");
};

void TstComThread::init()
{
    m_dir.reset(new TestDir);
    m_notices.reset(new Notice::Recorder);
}

void TstComThread::cleanup()
{
    m_notices.reset();
    m_dir.reset();
}

bool TstComThread::openWorker(ComThread &worker, const QString &port, int samplingMs)
{
    if (!worker.SetSamplingTime(samplingMs) || !worker.InitModbus(port, 19200, 'N', 8, 1, 5, 5))
        return false;
    worker.StartThread();
    return true;
}

void TstComThread::readLandsInDestination()
{
    SimResponder drive(m_catalogue);
    ComThread worker;
    QVERIFY(openWorker(worker, drive.portName()));
    quint32 dest[6] = {1, 1, 1, 1, 1, 0xDEAD};
    QVERIFY(worker.ReadPara(0, 0, dest, 4));
    QTRY_VERIFY_WITH_TIMEOUT(worker.IsIdle(), 10000);
    QVERIFY(worker.IsCommOk());
    QVERIFY(!worker.IsErrorFrame());
    QCOMPARE(QVector<quint32>(dest, dest + 6), (QVector<quint32>{5000, 100000, 42, 7, 1, 0xDEAD}));
    // A request that went well is not worth a line of the run log.
    QVERIFY(!TestDir::logTexts().contains("OK"));
}

void TstComThread::writeIsReadBack()
{
    SimResponder drive(m_catalogue);
    ComThread worker;
    QVERIFY(openWorker(worker, drive.portName()));
    QVERIFY(worker.WritePara(1, 2, 0x12345678));
    QTRY_VERIFY_WITH_TIMEOUT(worker.IsIdle(), 10000);
    QVERIFY(worker.IsCommOk());
    quint32 back = 0;
    QVERIFY(worker.ReadPara(1, 2, &back, 1));
    QTRY_VERIFY_WITH_TIMEOUT(worker.IsIdle(), 10000);
    QCOMPARE(back, 0x12345678u);
}

void TstComThread::unansweredReadEndsAfterItsTries()
{
    PtyPair silent;
    ComThread worker;
    LinkTiming timing;
    timing.timeoutMs = 100;
    timing.retries = 4;
    worker.SetLinkTiming(timing);
    QVERIFY(openWorker(worker, silent.slaveName()));
    quint32 dest[5] = {};
    TestDir::clearLog();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(worker.ReadPara(3, 7, dest, 5));
    QTRY_VERIFY_WITH_TIMEOUT(worker.IsIdle(), 60000);
    // Each try waits its time-out, then as long again for a quiet line.
    QVERIFY2(clock.elapsed() >= 5 * 200, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!worker.IsCommOk());
    QVERIFY(!worker.IsErrorFrame());
    QCOMPARE(worker.LastFailure(), QStringLiteral("no answer from station 5 after 5 tries"));
    const QByteArray sent = silent.drain(200);
    QCOMPARE(sent.size(), 5 * 8);
    for (int k = 0; k < 5; ++k)
        QCOMPARE(sent.mid(k * 8, 6), QByteArray::fromHex("05038307000a"));
    // Giving up is not logged.
    QVERIFY(!TestDir::logTexts().contains("OK"));
    QVERIFY(!TestDir::logTexts().contains("Error Frame"));
}

void TstComThread::exceptionEndsAtOnce()
{
    PtyPair drive;
    ComThread worker;
    QVERIFY(openWorker(worker, drive.slaveName()));
    quint32 dest[2] = {};
    QVERIFY(worker.ReadPara(0, 0, dest, 1));
    QCOMPARE(drive.read(8).size(), 8);
    quint8 reply[5] = {5, 0x83, 0x02};
    modbus::appendCrc(reply, 3);
    QVERIFY(drive.write(QByteArray(reinterpret_cast<char *>(reply), 5)));
    QTRY_VERIFY_WITH_TIMEOUT(worker.IsIdle(), 10000);
    QVERIFY(worker.IsErrorFrame());
    QVERIFY(worker.IsCommOk());
    QCOMPARE(worker.LastException(), 2); // the drive's reason is kept
    QVERIFY(TestDir::logTexts().contains("Error Frame"));
    QCOMPARE(drive.drain(300), QByteArray()); // no re-send
    worker.ClearErrorFrame();
    QVERIFY(!worker.IsErrorFrame());

    // The next transaction starts without the old reason.
    QVERIFY(worker.ReadPara(0, 0, dest, 1));
    QCOMPARE(drive.read(8).size(), 8);
    QTRY_COMPARE_WITH_TIMEOUT(worker.transactionState(), int(ComThread::Awaiting), 10000);
    QCOMPARE(worker.LastException(), 0);
}

void TstComThread::admissionRefusesWhileInFlight()
{
    PtyPair silent;
    ComThread worker;
    QVERIFY(openWorker(worker, silent.slaveName(), 1000));
    quint32 dest[2] = {};
    QVERIFY(!worker.ReadPara(100, 0, dest, 1));
    QVERIFY(worker.IsIdle());
    QVERIFY(worker.ReadPara(0, 0, dest, 1));
    QVERIFY(!worker.IsIdle());
    QVERIFY(!worker.ReadPara(0, 1, dest, 1));
    QVERIFY(!worker.WritePara(0, 1, 7));
    // Only the admitted request goes out (again, unanswered as it is).
    const QByteArray sent = silent.drain(200);
    QVERIFY(!sent.isEmpty() && sent.size() % 8 == 0);
    for (int k = 0; k < sent.size(); k += 8)
        QCOMPARE(sent.mid(k, 6).toHex(), QByteArray("050380000002"));
}

void TstComThread::initTwiceClosesFirst()
{
    PtyPair port;
    ComThread worker;
    QVERIFY(worker.InitModbus(port.slaveName(), 19200, 'N', 8, 1, 5, 5));
    TestDir::clearLog();
    QVERIFY(worker.InitModbus(port.slaveName(), 9600, 'E', 8, 1, 7, 5));
    // One line for the new link, none for the internals of closing the first.
    const QStringList log = TestDir::logTexts();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.last(), QStringLiteral("ComThread: InitModbus %1 Baud is 9600 parity is E data_bit is 8 stop_bit is 1 "
                                        "slaveId is 7")
                             .arg(port.slaveName()));
}

void TstComThread::unopenablePortIsReported()
{
    ComThread worker;
    QVERIFY(!worker.InitModbus("ttyNOPE0", 19200, 'N', 8, 1, 5, 5));
    QVERIFY(!worker.InitKeyboardBus("ttyNOPE0", 19200, 'N', 8, 1, 5));
    const auto messages = m_notices->messages();
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages[0].kind, Notice::Kind::Critical);
    QCOMPARE(messages[0].title, QStringLiteral("Connection failed"));
    QVERIFY(messages[0].text.startsWith("Could not connect serial port!\nttyNOPE0: "));
    // A parity the link does not know makes no context and shows nothing.
    QVERIFY(!worker.InitModbus("ttyNOPE0", 19200, 'X', 8, 1, 5, 5));
    QCOMPARE(m_notices->messages().size(), 2);
}

void TstComThread::stopCutsLongPeriodShort()
{
    PtyPair port;
    ComThread worker;
    QVERIFY(openWorker(worker, port.slaveName(), 1000));
    QTRY_VERIFY(worker.isRunning());
    worker.StopThread();
    // The worker left run before StopThread returned, though its sleep had a
    // second to go: a caller that opens CAN next can rely on it.
    QVERIFY(worker.isFinished());
    const int count = worker.GetLoopCount();
    QTest::qWait(100);
    QCOMPARE(worker.GetLoopCount(), count);
    // Started again, it runs again.
    worker.StartThread();
    QTRY_VERIFY(worker.isRunning());
}

// The dispatcher may open the link again while the worker runs with a read
// still in flight; the next read on the new link must come back whole.  The
// reopens land at many points of the worker's cycle: under scripts/tsan.sh a
// worker step that goes on with the replaced transaction while the next
// request is written shows as a race.
void TstComThread::reopenWhileReadInFlight()
{
    SimResponder drive(m_catalogue);
    ComThread worker;
    QVERIFY(openWorker(worker, drive.portName()));
    // Reads cut short by the next reopen may still be answered into here.
    quint32 cutShort[2] = {};
    for (int k = 0; k < 2000; ++k) {
        QVERIFY(worker.InitModbus(drive.portName(), 19200, 'N', 8, 1, 5, 5));
        QVERIFY(worker.ReadPara(0, 0, cutShort, 1));
        QThread::usleep(50 * (k % 5));
    }
    // A read reply carries no address: one still on its way for a read cut
    // short would pass for the next read's, so the line goes quiet first.
    QTest::qWait(200);
    QVERIFY(worker.InitModbus(drive.portName(), 19200, 'N', 8, 1, 5, 5));
    quint32 value = 0;
    QVERIFY(worker.ReadPara(0, 1, &value, 1));
    QTRY_VERIFY_WITH_TIMEOUT(worker.IsIdle(), 10000);
    QVERIFY(worker.IsCommOk());
    QCOMPARE(value, 100000u);
}

// The drive's terminal goes away (a USB adapter pulled; here the simulated
// drive stopped) and comes back under the same name.  Requests meanwhile are
// refused in words that say so, the run log says so once, and the link serves
// again by itself once the port is back: nobody opens it anew.
void TstComThread::portThatComesBackServesAgain()
{
    const QStringList args{"--link", "ttyBACK0", "--baud", "19200"};
    auto drive = std::make_unique<DriveSimProcess>(args);
    QVERIFY2(drive->start(), qPrintable(drive->errors()));
    ComThread worker;
    LinkTiming timing;
    timing.timeoutMs = 100;
    worker.SetLinkTiming(timing);
    QVERIFY(openWorker(worker, "ttyBACK0"));
    quint32 value = 0;
    const auto read = [&] {
        value = 0;
        if (!worker.ReadPara(0, 1, &value, 1))
            return false;
        QElapsedTimer wait;
        wait.start();
        while (!worker.IsIdle() && wait.elapsed() < 10000)
            QTest::qWait(5);
        return worker.IsIdle() && worker.IsCommOk();
    };
    QVERIFY2(read(), qPrintable(worker.LastFailure()));
    QCOMPARE(value, 100000u);

    QCOMPARE(drive->stop(), 0);
    drive.reset();
    TestDir::clearLog();
    // As the parameter window asks while the port is gone: every 20 ms.
    QElapsedTimer clock;
    clock.start();
    int refused = 0;
    while (clock.elapsed() < 1500) {
        if (worker.IsIdle() && !read())
            ++refused;
        QTest::qWait(20);
    }
    QVERIFY(refused > 10);
    // The port by the path it was opened with.
    const QString path = QDir::current().filePath("ttyBACK0");
    QVERIFY2(worker.LastFailure().startsWith(QStringLiteral("port %1 is gone (").arg(path)) &&
                 worker.LastFailure().endsWith("); it is opened again by itself once it is back"),
             qPrintable(worker.LastFailure()));
    const QStringList outage = TestDir::logTexts();
    QCOMPARE(outage.filter("is gone").size(), 1);
    // The link's own lines when the port failed under the first request, and
    // that one last: nothing more for the requests that followed.
    QVERIFY2(outage.last().contains("is gone") && outage.size() <= 6, qPrintable(outage.join('\n')));

    drive = std::make_unique<DriveSimProcess>(args);
    QVERIFY2(drive->start(), qPrintable(drive->errors()));
    // The worker finds it back before anyone asks.
    QTRY_COMPARE_WITH_TIMEOUT(TestDir::logTexts().filter("is back").size(), 1, 5000);
    QVERIFY2(read(), qPrintable(worker.LastFailure()));
    QCOMPARE(value, 100000u);
    const QStringList log = TestDir::logTexts();
    QCOMPARE(log.filter("is gone").size(), 1);
    QCOMPARE(log.filter(QStringLiteral("ComThread: port %1 is back; the link works again").arg(path)).size(), 1);
    QVERIFY(!log.join('\n').contains("cannot send"));
    // Said in the run log, never in a box.
    QVERIFY(m_notices->messages().isEmpty());
}

QTEST_GUILESS_MAIN(TstComThread)
#include "tst_comthread.moc"
