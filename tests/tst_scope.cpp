#include "comthread.h"
#include "drivesimprocess.h"
#include "notice.h"
#include "ptypair.h"
#include "simresponder.h"
#include "testdir.h"

#include <QtTest>
#include <cmath>

// Scope acquisition: channel selection to rows, the queue, the clock, the
// port reopened after a run of failures, simulation and the keypad display.
class TstScope : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void channelsOneAndThree();
    void noChannelGivesZeroRows();
    void silentDriveIsReopenedAndSamplingGoesOn();
    void restartEmptiesQueueAndClock();
    void simulationFollowsFourSines();
    void keypadDisplayRows();
    void silentKeypadIsReopened();
    void channelAndPeriodLimits();

private:
    // Opens the drive at a 10 ms period and starts sampling it.
    bool startSampling(ComThread &worker, const QString &port);
    QVector<ComThread::SampleRow> popAll(ComThread &worker);
    QVector<ComThread::SampleRow> waitRows(ComThread &worker, int count, int limitMs = 20000);

    QScopedPointer<TestDir> m_dir;
    QScopedPointer<Notice::Recorder> m_notices;
    const QString m_catalogue = QStringLiteral(KT_TEST_DATA "/SIMTEST.cfg");
};

void TstScope::init()
{
    m_dir.reset(new TestDir);
    m_notices.reset(new Notice::Recorder);
}

void TstScope::cleanup()
{
    m_notices.reset();
    m_dir.reset();
}

bool TstScope::startSampling(ComThread &worker, const QString &port)
{
    if (!worker.SetSamplingTime(10) || !worker.InitModbus(port, 19200, 'N', 8, 1, 5, 5))
        return false;
    worker.StartThread();
    return worker.StartScope(ComThread::ScopeLoop);
}

QVector<ComThread::SampleRow> TstScope::popAll(ComThread &worker)
{
    QVector<ComThread::SampleRow> rows;
    ComThread::SampleRow row;
    while (worker.PopSample(row.data()))
        rows.append(row);
    return rows;
}

QVector<ComThread::SampleRow> TstScope::waitRows(ComThread &worker, int count, int limitMs)
{
    QVector<ComThread::SampleRow> rows;
    QElapsedTimer timer;
    timer.start();
    while (rows.size() < count && timer.elapsed() < limitMs) {
        rows += popAll(worker);
        QThread::msleep(20);
    }
    return rows;
}

void TstScope::channelsOneAndThree()
{
    DriveSimProcess drive({"--link", "ttySC0"});
    QVERIFY2(drive.start(), qPrintable(drive.errors()));
    ComThread worker;
    QVERIFY(worker.SetSamplingTime(10));
    QVERIFY(worker.InitModbus("ttySC0", 19200, 'N', 8, 1, 5, 5));
    // Parameter 0:0 holds 5000 with three decimals, 0:2 holds 42 with two.
    QVERIFY(worker.SetScopeChannel(1, 0, 0));
    QVERIFY(worker.SetScopeChannel(3, 0, 2));
    worker.StartThread();
    QVERIFY(worker.StartScope(ComThread::ScopeLoop));
    const auto rows = waitRows(worker, 5);
    QVERIFY(rows.size() >= 5);
    double lastTime = -1;
    for (const auto &row : rows) {
        QCOMPARE(row[0], 0.0);
        QCOMPARE(row[1], 5.0);
        QCOMPARE(row[2], 0.0);
        QCOMPARE(row[3], 0.42);
        QVERIFY(row[4] >= lastTime);
        lastTime = row[4];
    }
    QVERIFY(lastTime > 0);
    worker.StopScope();
    QCOMPARE(worker.loopMode(), int(ComThread::ParaLoop));
}

void TstScope::noChannelGivesZeroRows()
{
    SimResponder drive(m_catalogue);
    ComThread worker;
    QVERIFY(startSampling(worker, drive.portName()));
    const auto rows = waitRows(worker, 3);
    QVERIFY(rows.size() >= 3);
    for (const auto &row : rows)
        QCOMPARE((QVector<double>{row[0], row[1], row[2], row[3]}), (QVector<double>{0, 0, 0, 0}));
}

void TstScope::silentDriveIsReopenedAndSamplingGoesOn()
{
    SimResponder drive(m_catalogue);
    ComThread worker;
    QVERIFY(worker.SetScopeChannel(0, 0, 1));
    QVERIFY(startSampling(worker, drive.portName()));
    QVERIFY(waitRows(worker, 2).size() >= 2);

    drive.setSilent(true);
    const int before = drive.requests();
    QTRY_VERIFY_WITH_TIMEOUT(TestDir::logTexts().contains("Open Comm Again"), 60000);
    // Ten failed requests in a row, then the reopen.
    QVERIFY(drive.requests() - before >= 10);
    popAll(worker);

    drive.setSilent(false);
    const auto rows = waitRows(worker, 2);
    QVERIFY(rows.size() >= 2);
    QCOMPARE(rows.last()[0], 100000.0);
}

void TstScope::restartEmptiesQueueAndClock()
{
    SimResponder drive(m_catalogue);
    ComThread worker;
    QVERIFY(startSampling(worker, drive.portName()));
    QTRY_VERIFY_WITH_TIMEOUT(worker.queuedRows() >= 5, 20000);
    QTest::qWait(300);
    QVERIFY(worker.StopScope());
    QVERIFY(worker.StartScope(ComThread::ScopeLoop));
    ComThread::SampleRow first{};
    QTRY_VERIFY_WITH_TIMEOUT(worker.PopSample(first.data()), 20000);
    // Rows of the first run are gone and the clock started again.
    QVERIFY2(first[4] < 250, qPrintable(QString::number(first[4])));
}

void TstScope::simulationFollowsFourSines()
{
    ComThread worker;
    QVERIFY(worker.SetSamplingTime(10));
    worker.StartThread();
    QVERIFY(worker.StartScope(ComThread::SimulateLoop));
    auto rows = waitRows(worker, 20);
    QVERIFY(rows.size() >= 20);
    // The phase is shared by the whole process and starts at 0.
    QCOMPARE(rows[0][0], 0.0);
    for (int k = 0; k < rows.size(); ++k) {
        const double s = std::sin(0.01 * k);
        QVERIFY(qFuzzyCompare(1 + rows[k][0], 1 + 10 * s));
        QVERIFY(qFuzzyCompare(1 + rows[k][1], 1 - 20 * s));
        QVERIFY(qFuzzyCompare(1 + rows[k][2], 1 + 30 * s));
        QVERIFY(qFuzzyCompare(1 + rows[k][3], 1 - 40 * s));
    }
    // A second run goes on from where the first left off.
    worker.StopScope();
    popAll(worker);
    const int done = rows.size() + int(worker.queuedRows());
    QVERIFY(worker.StartScope(ComThread::SimulateLoop));
    rows = waitRows(worker, 1);
    QVERIFY(!rows.isEmpty());
    QVERIFY(rows[0][0] > 10 * std::sin(0.01 * (done - 1)) - 1e-9);
}

void TstScope::keypadDisplayRows()
{
    DriveSimProcess drive({"--link", "ttyKB1", "--keybus", "--keybus-value", "12.34"});
    QVERIFY2(drive.start(QStringLiteral("drivesim: keypad")), qPrintable(drive.errors()));
    ComThread worker;
    QVERIFY(worker.SetSamplingTime(10));
    QVERIFY(worker.InitKeyboardBus("ttyKB1", 19200, 'N', 8, 1, 5));
    QVERIFY(worker.SetScopeChannel(0, 0, 0));
    worker.StartThread();
    QVERIFY(worker.StartScope(ComThread::KeyBusLoop));
    QCOMPARE(worker.transactionState(), int(ComThread::KeyBusListening));
    const auto rows = waitRows(worker, 3);
    QVERIFY(rows.size() >= 3);
    for (const auto &row : rows)
        QCOMPARE((QVector<double>{row[0], row[1], row[2], row[3]}), (QVector<double>{12.34, 0, 0, 0}));
    QVERIFY(TestDir::logTexts().contains("Start Comm poll with com_Listen"));
}

void TstScope::silentKeypadIsReopened()
{
    PtyPair silent;
    ComThread worker;
    QVERIFY(worker.SetSamplingTime(10));
    QVERIFY(worker.InitKeyboardBus(silent.slaveName(), 19200, 'N', 8, 1, 5));
    worker.StartThread();
    QVERIFY(worker.StartScope(ComThread::KeyBusLoop));
    QTRY_VERIFY_WITH_TIMEOUT(TestDir::logTexts().contains("Open Comm Again"), 30000);
    // More than 100 silent cycles came first.
    QVERIFY(worker.GetLoopCount() > 100);
    QCOMPARE(worker.queuedRows(), size_t(0));
}

void TstScope::channelAndPeriodLimits()
{
    ComThread worker;
    QVERIFY(!worker.SetScopeChannel(4, 0, 0));
    QVERIFY(!worker.SetScopeChannel(-1, 0, 0));
    QVERIFY(!worker.ClearScopeChannel(4));
    QVERIFY(worker.ClearScopeChannel(0));
    TestDir::clearLog();
    QVERIFY(!worker.SetSamplingTime(9));
    QCOMPARE(worker.samplingTime(), 100);
    QVERIFY(worker.SetSamplingTime(10));
    QVERIFY(worker.SetSamplingTime(20));
    // One entry over two lines: the second line has no time of its own.
    const QStringList lines = TestDir::logLines();
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines[0].endsWith(" :Set SamplingTime is 10"));
    QCOMPARE(lines[1], QStringLiteral(" Set ModOverTimeCount is 1"));
    QVERIFY(lines[2].endsWith(" :Set SamplingTime is 20"));
    QCOMPARE(lines[3], QStringLiteral(" Set ModOverTimeCount is 0"));
    double row[5];
    QVERIFY(!worker.PopSample(row));
}

QTEST_GUILESS_MAIN(TstScope)
#include "tst_scope.moc"
