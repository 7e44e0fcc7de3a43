#include "autocan.h"
#include "notice.h"
#include "simcan.h"
#include "testdir.h"

#include <QElapsedTimer>
#include <QLibrary>
#include <QtTest>

// The CAN link through the real loader, against the simulated adapter whose
// drive serves tests/data/CanDrive.cfg.
class TstCanLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void readStoresValue_data();
    void readStoresValue();
    void readOfSeveral();
    void readPastTheGroupIsRefusedByDrive();
    void writeIsAcknowledged();
    void openTwiceReopens();
    void adapterErrorsAreReported();
    void reopenEndsPendingRead();
    void openFailures_data();
    void openFailures();
    void transmitFailureLeavesReadIdle();
    void errorReportFreesRead_data();
    void errorReportFreesRead();
    void unansweredReadTimesOut_data();
    void unansweredReadTimesOut();
    void replyBeforeTransmitReturns();
    void manyReadsInARow();
    void servesFirstSeriesOfSettings();
    void reopenWithoutCatalogueHoldsNothing_data();
    void reopenWithoutCatalogueHoldsNothing();
    void closeWaitsForBlockedReceive();

private:
    QScopedPointer<TestDir> m_dir;
};

namespace {

// The simulation's own entry points, from the library the link loaded.
#define SIMCAN_FUNCTIONS(X)                                                                                            \
    X(NextReplyError) X(NextReplyWriteAck) X(NextReplyOther) X(NextReplyNone) X(SetFailures) X(HoldTransmit) X(Reset) X(IsOpen)     \
        X(FramesReceived) X(FramesDelivered) X(LastFrame) X(InitConfig) X(CallCount) X(SetErrorInfo) X(ParameterValue) X(StallReceive) X(ClosesDuringReceive)
struct SimCan {
#define SIMCAN_MEMBER(name) decltype(&SimCan_##name) name = nullptr;
    SIMCAN_FUNCTIONS(SIMCAN_MEMBER)
#undef SIMCAN_MEMBER
} sim;

const quint32 Untouched = 0xAAAAAAAA;

QString rawLog()
{
    QFile f(QStringLiteral("SysRecord.txt"));
    return f.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(f.readAll()) : QString();
}

bool logHasTimeOut()
{
    return rawLog().contains(QLatin1String("CAN read time-out:"));
}

// Polls without the 50 ms steps of QTRY, for loops of many reads.
bool waitIdle(const AutoCan &can, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!can.IsIdle()) {
        if (t.elapsed() > ms)
            return false;
        QThread::usleep(100);
    }
    return true;
}

// One read as a window makes it: the value is taken once the link is idle.
quint32 readOnce(AutoCan &can, quint8 group, quint8 index)
{
    quint32 value = Untouched;
    if (!can.ReadPara(group, index, &value, 1) || !waitIdle(can, 5000))
        return Untouched;
    return value;
}

QByteArray dataOf(const VCI_CAN_OBJ &frame)
{
    return QByteArray(reinterpret_cast<const char *>(frame.data), 8);
}

} // namespace

void TstCanLink::initTestCase()
{
    QLibrary library(QString::fromLatin1(ControlCanLibraryName));
    QVERIFY2(library.load(), qPrintable(library.errorString()));
#define SIMCAN_RESOLVE(name)                                                                                           \
    sim.name = reinterpret_cast<decltype(sim.name)>(library.resolve("SimCan_" #name));                                \
    QVERIFY(sim.name);
    SIMCAN_FUNCTIONS(SIMCAN_RESOLVE)
#undef SIMCAN_RESOLVE
}

void TstCanLink::init()
{
    m_dir.reset(new TestDir);
    qputenv("DRIVESIM_CATALOGUE", QByteArray(KT_TEST_DATA "/CanDrive.cfg"));
    sim.Reset();
}

void TstCanLink::cleanup()
{
    m_dir.reset();
    // Every link closes its adapter when it goes; a leak would fail the next Open.
    QVERIFY(!sim.IsOpen());
}

void TstCanLink::readStoresValue_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<quint32>("value");
    QTest::addColumn<QString>("logEntry");

    QTest::newRow("group 3 index 7") << 3 << 7 << QByteArray::fromHex("1000070300000000") << 123456u
                                     << " 0x10 0x0 0x7 0x3\n";
    QTest::newRow("all value bytes, top bit set")
        << 3 << 8 << QByteArray::fromHex("1000080300000000") << 4000000000u << " 0x10 0x0 0x8 0x3\n";
    QTest::newRow("group 0 index 0") << 0 << 0 << QByteArray::fromHex("1000000000000000") << 50u
                                     << " 0x10 0x0 0x0 0x0\n";
}

void TstCanLink::readStoresValue()
{
    QFETCH(int, group);
    QFETCH(int, index);
    QFETCH(QByteArray, request);
    QFETCH(quint32, value);
    QFETCH(QString, logEntry);

    AutoCan can;
    QVERIFY(can.Open());
    quint32 values[2] = {Untouched, Untouched};
    QVERIFY(can.ReadPara(quint8(group), quint8(index), values, 1));

    VCI_CAN_OBJ sent;
    QVERIFY(sim.LastFrame(&sent));
    QCOMPARE(sim.FramesReceived(), 1u);
    QCOMPARE(sent.id, 0x18FF0524u);
    QCOMPARE(int(sent.extendedFlag), 1);
    QCOMPARE(int(sent.remoteFlag), 0);
    QCOMPARE(int(sent.sendType), 0);
    QCOMPARE(int(sent.dataLength), 4);
    QCOMPARE(dataOf(sent), request);

    QTRY_VERIFY(can.IsIdle());
    QVERIFY(can.IsCommOk());
    QCOMPARE(values[0], value);
    QCOMPARE(values[1], Untouched);
    // The entry's own line end makes no empty line in the log.
    QVERIFY2(rawLog().contains(" :" + logEntry) && !rawLog().contains("\n\n"), qPrintable(rawLog()));
}

// A read of n parameters is n requests, each sent when the previous reply
// is in; the values reach the caller together, once the read is over.
void TstCanLink::readOfSeveral()
{
    AutoCan can;
    QVERIFY(can.Open());
    quint32 values[5] = {Untouched, Untouched, Untouched, Untouched, Untouched};
    QVERIFY(can.ReadPara(3, 6, values, 4));
    QVERIFY(waitIdle(can, 5000));
    QVERIFY(can.IsCommOk());
    QVERIFY(!can.IsErrorFrame());
    QCOMPARE(QVector<quint32>(values, values + 5), (QVector<quint32>{16, 123456, 4000000000u, 19, Untouched}));
    QCOMPARE(sim.FramesReceived(), 4u);
    VCI_CAN_OBJ last;
    QVERIFY(sim.LastFrame(&last));
    QCOMPARE(dataOf(last), QByteArray::fromHex("1000090300000000"));
    QVERIFY(can.LastFailure().isEmpty());
}

// The drive refuses the third parameter (group 3 ends at index 9): the read
// ends there as an error frame and gives the caller none of its values.
void TstCanLink::readPastTheGroupIsRefusedByDrive()
{
    Notice::Recorder notices;
    AutoCan can;
    QVERIFY(can.Open());
    quint32 values[3] = {Untouched, Untouched, Untouched};
    QVERIFY(can.ReadPara(3, 8, values, 3));
    QVERIFY(waitIdle(can, 5000));
    QVERIFY(can.IsErrorFrame());
    QVERIFY(can.IsCommOk());
    QCOMPARE(can.LastException(), int(SimCanNoSuchParameter));
    QCOMPARE(can.LastFailure(), QStringLiteral("the drive refused group 3 index 10 with error code 2"));
    QCOMPARE(QVector<quint32>(values, values + 3), (QVector<quint32>{Untouched, Untouched, Untouched}));
    QTRY_COMPARE(notices.messages().size(), 1);
    QCOMPARE(notices.messages()[0].text, QStringLiteral("Error Code is 2 Group is 3 Index is 10 Command is 10 "));
}

void TstCanLink::writeIsAcknowledged()
{
    Notice::Recorder notices;
    AutoCan can;
    QVERIFY(can.Open());
    QVERIFY(can.WritePara(3, 2, 0x01020304));
    VCI_CAN_OBJ sent;
    QVERIFY(sim.LastFrame(&sent));
    QCOMPARE(int(sent.dataLength), 8);
    QCOMPARE(dataOf(sent), QByteArray::fromHex("4100020304030201"));
    QVERIFY(waitIdle(can, 5000));
    QVERIFY(can.IsCommOk());
    QVERIFY(!can.IsErrorFrame());
    // Read back from the drive itself, not through the link.
    quint32 held = 0;
    QVERIFY(sim.ParameterValue(3, 2, &held));
    QCOMPARE(held, 0x01020304u);
    QCOMPARE(readOnce(can, 3, 2), 0x01020304u);
    // Our own write's acknowledgement is no news to the user.
    QTest::qWait(50);
    QVERIFY(notices.messages().isEmpty());

    // A parameter the drive lacks: refused, nothing stored.
    QVERIFY(can.WritePara(9, 1, 5));
    QVERIFY(waitIdle(can, 5000));
    QVERIFY(can.IsErrorFrame());
}

// A second OK in the settings applies them again: the adapter is closed and
// opened, and works.
void TstCanLink::openTwiceReopens()
{
    AutoCan can;
    QVERIFY(can.Open());
    QVERIFY(sim.IsOpen());
    QVERIFY(can.isRunning());
    const QStringList log = TestDir::logTexts();
    // The log says which library the system found.
    QVERIFY2(log.contains("Load ControlCAN OK! " + QFileInfo(SIMCAN_FILE).absoluteFilePath()), qPrintable(log.join('\n')));
    QVERIFY(log.contains("CAN read time-out 1000 ms"));
    QVERIFY(log.contains("Open ZLG CAN OK!"));
    QVERIFY(log.contains("Init CAN OK!"));
    QVERIFY(log.contains("VCI_StartCAN OK! "));

    VCI_INIT_CONFIG config;
    QVERIFY(sim.InitConfig(&config));
    QCOMPARE(config.acceptanceCode, 0u);
    QCOMPARE(config.acceptanceMask, 0xFFFFFFFFu);
    QCOMPARE(int(config.filter), 1);
    // 250 kbit/s
    QCOMPARE(int(config.timing0), 0x01);
    QCOMPARE(int(config.timing1), 0x1C);
    QCOMPARE(int(config.mode), 0);

    // A quiet bus: each empty receive is followed by a look at the error state.
    QTRY_VERIFY(sim.CallCount("VCI_ReadErrInfo") > 0);

    QVERIFY(can.Open());
    QVERIFY(sim.IsOpen());
    QVERIFY(can.isRunning());
    QCOMPARE(int(sim.CallCount("VCI_CloseDevice")), 1);
    QCOMPARE(int(sim.CallCount("VCI_OpenDevice")), 2);
    QCOMPARE(readOnce(can, 3, 7), 123456u);

    can.Close();
    QVERIFY(!sim.IsOpen());
    quint32 value = Untouched;
    QVERIFY(!can.ReadPara(3, 7, &value, 1));
    QVERIFY(can.IsIdle());
    QCOMPARE(can.LastFailure(), QStringLiteral("the CAN adapter is not open"));
}

// What the adapter says about its bus reaches the run log once, and the
// cause of a failed request.
void TstCanLink::adapterErrorsAreReported()
{
    AutoCan can;
    QVERIFY(can.Open());
    sim.SetErrorInfo(0x0100);
    QTRY_VERIFY(TestDir::logTexts().contains("CAN adapter error 0x0100 (passive 00 00 00, arbitration lost 00)"));
    const int receives = int(sim.CallCount("VCI_ReadErrInfo"));
    QTRY_VERIFY(int(sim.CallCount("VCI_ReadErrInfo")) > receives + 2);
    QCOMPARE(TestDir::logTexts().count("CAN adapter error 0x0100 (passive 00 00 00, arbitration lost 00)"), 1);

    sim.SetFailures(SimCanFailTransmit);
    quint32 value = Untouched;
    QVERIFY(!can.ReadPara(3, 7, &value, 1));
    QCOMPARE(can.LastFailure(),
             QStringLiteral("the CAN adapter did not send the request: adapter error 0x0100 (passive 00 00 00, "
                            "arbitration lost 00)"));
    sim.SetFailures(0);
    sim.SetErrorInfo(0);
    QCOMPARE(readOnce(can, 3, 7), 123456u);
    QVERIFY(can.LastFailure().isEmpty());
}

// A read whose reply can no longer come (the adapter was opened again) ends
// as unanswered at once instead of blocking every read until its time-out.
void TstCanLink::reopenEndsPendingRead()
{
    AutoCan can;
    QVERIFY(can.Open());
    sim.NextReplyNone();
    quint32 value = Untouched;
    QVERIFY(can.ReadPara(3, 7, &value, 1));
    QVERIFY(!can.IsIdle());
    QVERIFY(can.Open());
    QVERIFY(can.IsIdle());
    QVERIFY(!can.IsCommOk());
    QCOMPARE(can.LastFailure(), QStringLiteral("the CAN adapter was closed"));
    QCOMPARE(value, Untouched);
    QCOMPARE(readOnce(can, 3, 7), 123456u);
}

void TstCanLink::openFailures_data()
{
    QTest::addColumn<quint32>("failures");
    QTest::addColumn<quint32>("errorCode");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<int>("closeCalls");
    QTest::addColumn<QString>("failure");

    QTest::newRow("no adapter") << quint32(SimCanFailOpen) << 0u << "Open ZLG CAN fail!" << 0 << "Open ZLG CAN fail!";
    QTest::newRow("init refused closes again")
        << quint32(SimCanFailInit) << 0u << "Init CAN fail!" << 1 << "Init CAN fail!";
    // A channel that does not start would turn every request into a time-out.
    QTest::newRow("start refused closes again")
        << quint32(SimCanFailStart) << 0u << "VCI_StartCAN fail!" << 1 << "VCI_StartCAN fail!";
    QTest::newRow("the adapter's own error information")
        << quint32(SimCanFailStart) << 0x0800u << "CAN adapter error 0x0800 (passive 00 00 00, arbitration lost 00)"
        << 1 << "VCI_StartCAN fail! adapter error 0x0800 (passive 00 00 00, arbitration lost 00)";
}

void TstCanLink::openFailures()
{
    QFETCH(quint32, failures);
    QFETCH(quint32, errorCode);
    QFETCH(QString, logLine);
    QFETCH(int, closeCalls);
    QFETCH(QString, failure);

    AutoCan can;
    sim.SetFailures(failures);
    sim.SetErrorInfo(errorCode);
    QVERIFY(!can.Open());
    QVERIFY(TestDir::logTexts().contains(logLine));
    QCOMPARE(can.LinkFailure(), failure);
    QCOMPARE(can.LastFailure(), failure);
    QVERIFY(!sim.IsOpen());
    QVERIFY(!can.isRunning());
    QCOMPARE(int(sim.CallCount("VCI_CloseDevice")), closeCalls);
}

void TstCanLink::transmitFailureLeavesReadIdle()
{
    AutoCan can;
    QVERIFY(can.Open());
    sim.SetFailures(SimCanFailTransmit);
    quint32 value = Untouched;
    QVERIFY(!can.ReadPara(3, 7, &value, 1));
    QVERIFY(can.IsIdle());
    QVERIFY(rawLog().contains(" : 0x10 0x0 0x7 0x3\n"));

    sim.SetFailures(0);
    QCOMPARE(readOnce(can, 3, 7), 123456u);
}

void TstCanLink::errorReportFreesRead_data()
{
    QTest::addColumn<int>("injectedCode");   // -1: the drive's own answer
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");

    QTest::newRow("code 2 for group 3 index 7") << 2 << 3 << 7 << "Error Code is 2 Group is 3 Index is 7 Command is 10 ";
    QTest::newRow("code in decimal") << 200 << 3 << 8 << "Error Code is 200 Group is 3 Index is 8 Command is 10 ";
    QTest::newRow("parameter the drive lacks")
        << -1 << 9 << 1 << "Error Code is 2 Group is 9 Index is 1 Command is 10 ";
}

void TstCanLink::errorReportFreesRead()
{
    QFETCH(int, injectedCode);
    QFETCH(int, group);
    QFETCH(int, index);
    QFETCH(QString, text);

    Notice::Recorder notices;
    AutoCan can;
    QVERIFY(can.Open());
    if (injectedCode >= 0)
        sim.NextReplyError(quint32(injectedCode));
    quint32 value = Untouched;
    QVERIFY(can.ReadPara(quint8(group), quint8(index), &value, 1));

    // The receive thread hands the box over; it reaches the recorder only on
    // this thread's event loop, after the read was dropped.
    QTRY_COMPARE(notices.messages().size(), 1);
    const Notice::Message message = notices.messages().first();
    QCOMPARE(message.kind, Notice::Kind::Information);
    QCOMPARE(message.title, QStringLiteral("ERROR"));
    QCOMPARE(message.text, text);
    QCOMPARE(message.buttons, int(Notice::Ok));
    QVERIFY(can.IsIdle());
    QCOMPARE(value, Untouched);
    QVERIFY(!logHasTimeOut());

    QCOMPARE(readOnce(can, 3, 7), 123456u);
}

void TstCanLink::unansweredReadTimesOut_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("noticeTitle");
    QTest::addColumn<QString>("noticeText");

    QTest::newRow("silence") << "none" << QString() << QString();
    QTest::newRow("reply for another index") << "3:8" << QString() << QString();
    QTest::newRow("reply for another group, same index") << "0:7" << QString() << QString();
    // A write acknowledgement is shown but does not settle a read.
    QTest::newRow("write acknowledgement") << "ack" << "Tip" << "write OK";
}

void TstCanLink::unansweredReadTimesOut()
{
    QFETCH(QString, reply);
    QFETCH(QString, noticeTitle);
    QFETCH(QString, noticeText);

    Notice::Recorder notices;
    AutoCan can;
    QVERIFY(can.Open());
    if (reply == "none") {
        sim.NextReplyNone();
    } else if (reply == "ack") {
        sim.NextReplyWriteAck();
    } else {
        const QStringList other = reply.split(':');
        sim.NextReplyOther(other[0].toUInt(), other[1].toUInt());
    }

    QElapsedTimer sinceRequest;
    sinceRequest.start();
    quint32 value = Untouched;
    QVERIFY(can.ReadPara(3, 7, &value, 1));
    if (reply != "none") {
        // Once the frame is out of the adapter and the loop has come round
        // again, the link has dealt with it.
        QTRY_COMPARE(sim.FramesDelivered(), 1u);
        const quint32 receives = sim.CallCount("VCI_Receive");
        QTRY_VERIFY(sim.CallCount("VCI_Receive") > receives);
    }
    QVERIFY(!can.IsIdle());
    QCOMPARE(value, Untouched);
    // Still pending: a further read is refused and nothing is sent.
    QVERIFY(!can.ReadPara(3, 8, &value, 1));
    QCOMPARE(sim.FramesReceived(), 1u);

    QTRY_VERIFY_WITH_TIMEOUT(can.IsIdle(), 5000);
    QVERIFY(sinceRequest.elapsed() >= AutoCan::ReadTimeOutMs);
    QCOMPARE(value, Untouched);
    QVERIFY(TestDir::logTexts().contains("CAN read time-out: Group is 3 Index is 7"));

    if (noticeTitle.isEmpty()) {
        QVERIFY(notices.messages().isEmpty());
    } else {
        QCOMPARE(notices.messages().size(), 1);
        QCOMPARE(notices.messages()[0].title, noticeTitle);
        QCOMPARE(notices.messages()[0].text, noticeText);
    }

    QCOMPARE(readOnce(can, 3, 7), 123456u);
}

void TstCanLink::replyBeforeTransmitReturns()
{
    // The receive thread runs at the highest priority: the drive's reply may
    // be dealt with before Transmit returns to ReadPara.  It must find the
    // read pending, not be dropped to leave the read waiting for its time-out.
    AutoCan can;
    QVERIFY(can.Open());
    sim.HoldTransmit(1);
    quint32 first = Untouched;
    QVERIFY(can.ReadPara(3, 7, &first, 1));
    QVERIFY(can.IsIdle());
    QCOMPARE(first, 123456u);
    quint32 second = Untouched;
    QVERIFY(can.ReadPara(3, 8, &second, 1));
    QVERIFY(can.IsIdle());
    QCOMPARE(second, 4000000000u);
}

void TstCanLink::manyReadsInARow()
{
    AutoCan can;
    QVERIFY(can.Open());
    struct Case {
        quint8 group, index;
        quint32 value;
    };
    const Case cases[] = {{3, 7, 123456u}, {3, 8, 4000000000u}, {0, 0, 50u}};
    for (int i = 0; i < 150; ++i) {
        const Case &c = cases[i % 3];
        quint32 value = Untouched;
        QVERIFY(can.ReadPara(c.group, c.index, &value, 1));
        QVERIFY2(waitIdle(can, AutoCan::ReadTimeOutMs / 2), qPrintable(QString::number(i)));
        QCOMPARE(value, c.value);
    }
    QVERIFY(!logHasTimeOut());
}

void TstCanLink::servesFirstSeriesOfSettings()
{
    qunsetenv("DRIVESIM_CATALOGUE");
    QVERIFY(QFile::copy(KT_TEST_DATA "/CanDrive.cfg", "CanDrive.cfg"));
    QFile settings("SysCfg.cfg");
    QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Text));
    settings.write("[INV_Series]\n{CanDrive,Absent}\n");
    settings.close();

    AutoCan can;
    QVERIFY(can.Open());
    QCOMPARE(readOnce(can, 3, 8), 4000000000u);
}

void TstCanLink::reopenWithoutCatalogueHoldsNothing_data()
{
    QTest::addColumn<QByteArray>("named"); // DRIVESIM_CATALOGUE; empty: unset, and no settings
    QTest::addColumn<QByteArray>("content"); // of the file it names; empty: no such file

    QTest::newRow("nothing names a catalogue") << QByteArray() << QByteArray();
    QTest::newRow("the named file is missing") << QByteArray("Absent.cfg") << QByteArray();
    QTest::newRow("the named file has no defaults")
        << QByteArray("NoDefaults.cfg") << QByteArray("[NumGroup]\n{0,3}\n[NumFunc]\n{1,4,10}\n");
}

// The drive reads its catalogue at every open: one it cannot read leaves it
// holding nothing, not what the previous open read.
void TstCanLink::reopenWithoutCatalogueHoldsNothing()
{
    QFETCH(QByteArray, named);
    QFETCH(QByteArray, content);

    Notice::Recorder notices;
    {
        AutoCan can;
        QVERIFY(can.Open());
        QCOMPARE(readOnce(can, 3, 7), 123456u);
    }
    if (named.isEmpty()) {
        qunsetenv("DRIVESIM_CATALOGUE");
    } else {
        qputenv("DRIVESIM_CATALOGUE", named);
        if (!content.isEmpty()) {
            QFile f(QString::fromLatin1(named));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
            f.write(content);
        }
    }

    AutoCan can;
    QVERIFY(can.Open());
    quint32 value = Untouched;
    QVERIFY(can.ReadPara(3, 7, &value, 1));
    QTRY_VERIFY(!notices.messages().isEmpty());
    QCOMPARE(notices.messages().last().text, QStringLiteral("Error Code is 2 Group is 3 Index is 7 Command is 10 "));
    QVERIFY(can.IsIdle());
    QCOMPARE(value, Untouched);
}

// A library whose receive blocks longer than the stop is waited for: the
// adapter is closed only once the receive thread has left the library.
void TstCanLink::closeWaitsForBlockedReceive()
{
    AutoCan can;
    QVERIFY(can.Open());
    const int stallMs = 3 * canthread::StopWaitMs;
    sim.StallReceive(stallMs);
    const int before = int(sim.CallCount("VCI_Receive"));
    // A read makes the receive thread look at the adapter at once.
    sim.NextReplyNone();
    quint32 value = Untouched;
    QVERIFY(can.ReadPara(3, 7, &value, 1));
    QTRY_VERIFY(int(sim.CallCount("VCI_Receive")) > before);
    QElapsedTimer clock;
    clock.start();
    can.Close();
    QCOMPARE(int(sim.ClosesDuringReceive()), 0);
    QVERIFY(!sim.IsOpen());
    QVERIFY(!can.isRunning());
    QVERIFY2(clock.elapsed() > canthread::StopWaitMs, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(clock.elapsed() < stallMs + 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(TestDir::logTexts().contains(
        "CAN receive thread did not stop within 500 ms; waiting for the adapter's receive to return"));
}

QTEST_GUILESS_MAIN(TstCanLink)
#include "tst_canlink.moc"
