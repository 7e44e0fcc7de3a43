#include "comthread.h"
#include "drivesimprocess.h"
#include "notice.h"
#include "ptypair.h"
#include "registermap.h"
#include "simresponder.h"
#include "testdir.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>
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
    void silentDriveIsReopenedAndSamplingGoesOn_data();
    void silentDriveIsReopenedAndSamplingGoesOn();
    void quickStopAndStartKeepsSampling();
    void unreopenablePortIsTriedOnceASecond();
    void driveThatComesBackIsSampledAgain();
    void restartEmptiesQueueAndClock();
    void simulationFollowsFourSines();
    void keypadDisplayRows();
    void silentKeypadIsReopened();
    void channelAndPeriodLimits();
    void channelsOfTwoStations();

private:
    // Opens the worker on `port` at 10 ms with channel 0 on parameter 0:1
    // (100000 in the test catalogue) and starts drive sampling.
    static bool startSampling(ComThread &worker, const QString &port);
    static bool openAt10ms(ComThread &worker, const QString &port);
    // Runs the scope step by hand, a cycle at a time, until a row comes.
    static bool sampleByHand(ComThread &worker, ComThread::SampleRow *row);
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
    return openAt10ms(worker, port) && worker.SetScopeChannel(0, 0, 1) && worker.StartScope(ComThread::ScopeLoop);
}

bool TstScope::openAt10ms(ComThread &worker, const QString &port)
{
    return worker.SetSamplingTime(10) && worker.InitModbus(port, 19200, 'N', 8, 1, 5, 5);
}

bool TstScope::sampleByHand(ComThread &worker, ComThread::SampleRow *row)
{
    for (int cycle = 0; cycle < 1000; ++cycle) {
        worker.DealScope();
        if (worker.PopSample(row))
            return true;
        QThread::msleep(2);
    }
    return false;
}

QVector<ComThread::SampleRow> TstScope::popAll(ComThread &worker)
{
    QVector<ComThread::SampleRow> rows;
    ComThread::SampleRow row;
    while (worker.PopSample(&row))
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
    QVERIFY(openAt10ms(worker, drive.portName()));
    worker.StartThread();
    QVERIFY(worker.StartScope(ComThread::ScopeLoop));
    const auto rows = waitRows(worker, 3);
    QVERIFY(rows.size() >= 3);
    for (const auto &row : rows)
        QCOMPARE((QVector<double>{row[0], row[1], row[2], row[3]}), (QVector<double>{0, 0, 0, 0}));
}

void TstScope::silentDriveIsReopenedAndSamplingGoesOn_data()
{
    QTest::addColumn<bool>("readsMeanwhile");
    QTest::newRow("scope alone") << false;
    // A window may start a parameter read while the scope samples; the scope
    // step finishes it.  Here the GUI thread keeps asking while the link
    // fails and is reopened, to catch any moment the port is closed and
    // opened again while a read may be admitted: under scripts/tsan.sh a
    // request written into the port while the worker reopens it shows as a
    // race.
    QTest::newRow("a window keeps reading") << true;
}

void TstScope::silentDriveIsReopenedAndSamplingGoesOn()
{
    QFETCH(bool, readsMeanwhile);
    SimResponder drive(m_catalogue);
    ComThread worker;
    QVERIFY(startSampling(worker, drive.portName()));
    worker.StartThread();
    QVERIFY(waitRows(worker, 2).size() >= 2);

    drive.setSilent(true);
    const int before = drive.requests();
    // None of these reads is answered, so none writes its destination.
    quint32 unanswered[2] = {};
    int reopens = 0;
    QElapsedTimer timer;
    timer.start();
    QElapsedTimer sinceLook;
    sinceLook.start();
    while (reopens < 2 && timer.elapsed() < 60000) {
        if (readsMeanwhile) {
            // As often as a window could: a read admitted the moment the
            // previous one ends, but never a busy spin, which on a loaded
            // machine would win every race for the idle link and leave the
            // scope no cycle to fail.
            worker.ReadPara(0, 0, unanswered, 1);
            QThread::msleep(1);
        } else {
            QThread::msleep(10);
        }
        if (sinceLook.elapsed() > 50) {
            reopens = TestDir::logTexts().count("Open Comm Again");
            sinceLook.restart();
        }
    }
    QCOMPARE(reopens, 2);
    // Ten failed requests in a row before each reopen.
    QVERIFY(drive.requests() - before >= 20);
    popAll(worker);

    drive.setSilent(false);
    const auto rows = waitRows(worker, 2);
    QVERIFY(rows.size() >= 2);
    QCOMPARE(rows.last()[0], 100000.0);
    // Back in the parameter loop, a read still comes back whole.
    QVERIFY(worker.StopScope());
    QTRY_VERIFY_WITH_TIMEOUT(worker.IsIdle(), 10000);
    quint32 value = 0;
    QVERIFY(worker.ReadPara(0, 1, &value, 1));
    QTRY_VERIFY_WITH_TIMEOUT(worker.IsIdle(), 10000);
    QCOMPARE(value, 100000u);
}

// The worker's steps are run by hand here, without its thread, to put them in
// the order a quick stop and start in the scope window can produce: the
// worker had chosen the parameter step just before StartScope, so StartScope
// finds the last request still in flight and sends nothing, and the parameter
// step then finishes that request without sending the next.
void TstScope::quickStopAndStartKeepsSampling()
{
    SimResponder drive(m_catalogue);
    ComThread worker;
    QVERIFY(startSampling(worker, drive.portName()));
    QVERIFY(worker.StopScope());
    QVERIFY(worker.StartScope(ComThread::ScopeLoop));
    QVERIFY(!worker.IsIdle());
    for (int cycle = 0; cycle < 1000 && !worker.IsIdle(); ++cycle) {
        worker.DealPara();
        QThread::msleep(2);
    }
    QVERIFY(worker.IsIdle());

    ComThread::SampleRow row{};
    QVERIFY(sampleByHand(worker, &row));
    QCOMPARE(row[0], 100000.0);
}

// Ten failures in a row and a port that cannot be opened again: sampling
// sends nothing more and tries the port again once a second, not every
// cycle; StartScope tries it at once.  Steps by hand, as above.
void TstScope::unreopenablePortIsTriedOnceASecond()
{
    PtyPair line;
    ComThread worker;
    QVERIFY(worker.SetSamplingTime(10));
    QVERIFY(worker.InitModbus(line.slaveName(), 19200, 'N', 8, 1, 5, 5));
    QVERIFY(worker.StartScope(ComThread::ScopeLoop));
    // The terminal disappears with its master side.
    line.closeMaster();
    const QString gaveUp = QStringLiteral("modbus scope ReOpen Comm Could not connect serial port!");
    for (int cycle = 0; cycle < 5000 && !TestDir::logTexts().contains(gaveUp); ++cycle)
        worker.DealScope();
    QVERIFY(TestDir::logTexts().contains(gaveUp));
    QVERIFY(worker.IsIdle());

    const int logged = TestDir::logTexts().size();
    for (int cycle = 0; cycle < 200; ++cycle)
        worker.DealScope();
    QVERIFY(worker.IsIdle());
    QCOMPARE(TestDir::logTexts().size(), logged);

    // Within the second, a new link alone does not restart sampling; StartScope does.
    SimResponder drive(m_catalogue);
    QVERIFY(worker.InitModbus(drive.portName(), 19200, 'N', 8, 1, 5, 5));
    for (int cycle = 0; cycle < 20; ++cycle)
        worker.DealScope();
    QVERIFY(worker.IsIdle());
    QVERIFY(worker.StartScope(ComThread::ScopeLoop));
    ComThread::SampleRow row{};
    QVERIFY(sampleByHand(worker, &row));
}

// A drive that goes away during a run: sampling says it lost its answers;
// the drive started again on the same link name is sampled again without a
// new start, by the port's absolute path whatever the current directory.
void TstScope::driveThatComesBackIsSampledAgain()
{
    const QStringList args{"--link", "ttyBACK0"};
    auto drive = std::make_unique<DriveSimProcess>(args);
    QVERIFY2(drive->start(), qPrintable(drive->errors()));
    ComThread worker;
    LinkTiming quick;
    quick.timeoutMs = 100;
    quick.retries = 1;
    worker.SetLinkTiming(quick);
    QSignalSpy changes(&worker, &ComThread::ScopeLinkChanged);
    QVERIFY(startSampling(worker, "ttyBACK0"));
    worker.StartThread();
    QVERIFY(waitRows(worker, 3).size() >= 3);
    QVERIFY(worker.IsScopeLinkOk());

    QCOMPARE(drive->stop(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!worker.IsScopeLinkOk(), 10000);
    QVERIFY2(worker.LastFailure().contains("station 5") || worker.LastFailure().startsWith("port "),
             qPrintable(worker.LastFailure()));
    popAll(worker);

    drive = std::make_unique<DriveSimProcess>(args);
    QVERIFY2(drive->start(), qPrintable(drive->errors()));
    // The program's current directory is elsewhere by now: the link kept
    // the port's whole path.
    const QString home = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QDir::rootPath()));
    QTRY_VERIFY_WITH_TIMEOUT(worker.IsScopeLinkOk(), 20000);
    QDir::setCurrent(home);
    const auto rows = waitRows(worker, 3);
    QVERIFY(rows.size() >= 3);
    QCOMPARE(rows.last()[0], 100000.0);
    QVERIFY(changes.count() >= 2);
    worker.StopScope();
    worker.StopThread();
}

void TstScope::restartEmptiesQueueAndClock()
{
    SimResponder drive(m_catalogue);
    ComThread worker;
    QVERIFY(openAt10ms(worker, drive.portName()));
    worker.StartThread();
    QVERIFY(worker.StartScope(ComThread::ScopeLoop));
    QTRY_VERIFY_WITH_TIMEOUT(worker.queuedRows() >= 5, 20000);
    QTest::qWait(300);
    QVERIFY(worker.StopScope());
    QVERIFY(worker.StartScope(ComThread::ScopeLoop));
    // Popped once: a retrying check would pop the row it then looks for.
    ComThread::SampleRow first{};
    bool popped = false;
    QElapsedTimer waited;
    waited.start();
    while (!(popped = worker.PopSample(&first)) && waited.elapsed() < 20000)
        QTest::qWait(5);
    QVERIFY(popped);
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
    // One entry over two lines: each line gets a time of its own.
    const QStringList lines = TestDir::logLines();
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines[0].endsWith(" :Set SamplingTime is 10"));
    QVERIFY(lines[1].endsWith(" : Set ModOverTimeCount is 1"));
    QCOMPARE(lines[1].left(12), lines[0].left(12));
    QVERIFY(lines[2].endsWith(" :Set SamplingTime is 20"));
    QVERIFY(lines[3].endsWith(" : Set ModOverTimeCount is 0"));
    ComThread::SampleRow row;
    QVERIFY(!worker.PopSample(&row));
}

// Two drives on one line: the link's station 5 and station 6.  The
// parameter link switched to 6 writes there alone (each drive's value read
// in the drive itself); a run's channels name their stations, each
// station's channels go in a request to it, every row holds both drives'
// values, and the fastest period counts both requests.
void TstScope::channelsOfTwoStations()
{
    SimResponder line(m_catalogue, std::vector<int>{5, 6});
    ComThread worker;
    QVERIFY(openAt10ms(worker, line.portName()));
    worker.StartThread();
    const int code = regmap::codeOf(0, 2);
    QVERIFY(worker.SetStation(6));
    QVERIFY(worker.WritePara(0, 2, 4242));
    QTRY_VERIFY_WITH_TIMEOUT(worker.IsIdle(), 5000);
    QVERIFY2(worker.IsCommOk(), qPrintable(worker.LastFailure()));
    QCOMPARE(line.value(6, code), 4242);
    QCOMPARE(line.value(5, code), 42);
    QVERIFY(worker.SetStation(5));
    QVERIFY(!worker.SetStation(248));

    QVERIFY(worker.SetScopeChannel(0, 0, 2));
    QVERIFY(worker.SetScopeChannel(1, 0, 2));
    QVERIFY(worker.SetScopeChannel(2, 0, 0));
    QVERIFY(worker.SetScopeChannel(3, 0, 0));
    const int oneStation = worker.FastestScopePeriod();
    QVERIFY(!worker.SetScopeChannel(3, 0, 0, 248));
    QVERIFY(worker.SetScopeChannel(0, 0, 2, 6));
    QVERIFY(worker.SetScopeChannel(3, 0, 0, 6));
    QVERIFY2(worker.FastestScopePeriod() > oneStation,
             qPrintable(QStringLiteral("%1 for two requests, %2 for one").arg(worker.FastestScopePeriod()).arg(oneStation)));
    QVERIFY(worker.SetSamplingTime(qMax(20, worker.FastestScopePeriod())));
    QVERIFY(worker.StartScope(ComThread::ScopeLoop));
    const auto rows = waitRows(worker, 10);
    worker.StopScope();
    QVERIFY(rows.size() >= 10);
    for (const auto &row : rows) {
        QCOMPARE(row[0], 42.42);
        QCOMPARE(row[1], 0.42);
        QCOMPARE(row[2], 5.0);
        QCOMPARE(row[3], 5.0);
    }
    // Parameter requests go to the link's station again.
    QCOMPARE(worker.loopMode(), int(ComThread::ParaLoop));
    QVERIFY(worker.WritePara(0, 2, 43));
    QTRY_VERIFY_WITH_TIMEOUT(worker.IsIdle(), 5000);
    QCOMPARE(line.value(5, code), 43);
    QCOMPARE(line.value(6, code), 4242);
}

QTEST_GUILESS_MAIN(TstScope)
#include "tst_scope.moc"
