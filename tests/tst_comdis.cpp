#include "crcframe.h"
#include "comdis.h"
#include "drivesimprocess.h"
#include "modbusframe.h"
#include "notice.h"
#include "ptypair.h"
#include "replywait.h"
#include "testdir.h"

#include "serialport.h"

#include <QSignalSpy>
#include <memory>
#include <QtTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

// The dispatcher routes each request by protocol onto the drive's register map.
class TstComDis : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readMapsGroupAndIndex();
    void refusalsByProtocol();
    void unknownProtocolRefusesEverything();
    void tableDownloadReachesDrive();
    void tableDownloadNeedsAddressAndModbus();
    void canAnswersForItself();
    void switchingClosesTheLinkLeftBehind();
    void refusedRequestLeavesWorkerIdle();
    void queuedRequestsEachHoldTheirOwnValues();
    void requestNamesItsStation();
    void requestWaitsForTheScopeSample();
    void replacedLinkEndsEveryRequest();
    void linkStateFollowsTheLink();
    void shutdownRestoresThePort();
    void secondOkAndRestartedDrive();
    void exceptionTexts_data();
    void exceptionTexts();

private:
    QScopedPointer<TestDir> m_dir;
    QScopedPointer<Notice::Recorder> m_notices;
};

void TstComDis::init()
{
    m_dir.reset(new TestDir);
    m_notices.reset(new Notice::Recorder);
}

void TstComDis::cleanup()
{
    m_notices.reset();
    m_dir.reset();
}

void TstComDis::readMapsGroupAndIndex()
{
    PtyPair drive;
    ComDis dis;
    QVERIFY(dis.SetProtocal(drive.slaveName().toLocal8Bit(), 19200, 'N', 8, 1, 5, ComDis::ModbusRtuProtocol, 5));
    // One line for the link, and it does not claim a drive that has not answered.
    QCOMPARE(TestDir::logTexts().filter("Link: "),
             QStringList{QStringLiteral("Link: Modbus-RTU %1 19200 8N1, station 5: port open, waiting for station 5")
                             .arg(drive.slaveName())});
    ParamReply *read = dis.read(3, 7, 5);
    // 10 registers at 0x8307.
    QCOMPARE(drive.read(8).left(6), QByteArray::fromHex("05038307000a"));

    quint8 reply[5 + 20] = {5, 0x03, 20};
    for (int k = 0; k < 5; ++k) {
        const quint32 v = 1000u * (k + 1) + 0x10000u * k;
        reply[3 + 4 * k] = quint8(v >> 24);
        reply[4 + 4 * k] = quint8(v >> 16);
        reply[5 + 4 * k] = quint8(v >> 8);
        reply[6 + 4 * k] = quint8(v);
    }
    const int length = modbus::appendCrc(reply, 23);
    QVERIFY(drive.write(QByteArray(reinterpret_cast<char *>(reply), length)));
    const auto answered = waitReply(read, 10000);
    QVERIFY(answered->ok());
    QCOMPARE(answered->values(), (QVector<quint32>{1000, 0x10000 + 2000, 0x20000 + 3000, 0x30000 + 4000, 0x40000 + 5000}));

    const auto refused = waitReply(dis.read(100, 0, 1));
    QCOMPARE(refused->error(), ParamReply::NotSent);
    QCOMPARE(refused->errorText(), QStringLiteral("group 100 is not a parameter group (0..99)"));
    QCOMPARE(drive.drain(200), QByteArray());
}

void TstComDis::refusalsByProtocol()
{
    PtyPair keypad;
    ComDis dis;
    QVERIFY(dis.SetProtocal(keypad.slaveName().toLocal8Bit(), 19200, 'N', 8, 1, 5, ComDis::KeyBusProtocol, 5));
    const auto write = waitReply(dis.write(0, 0, 1));
    QCOMPARE(write->error(), ParamReply::NotSent);
    QCOMPARE(write->errorText(), QStringLiteral("parameters cannot be written over the keypad bus"));
    const auto read = waitReply(dis.read(0, 0, 1));
    QCOMPARE(read->errorText(), QStringLiteral("parameters cannot be read over the keypad bus"));
    QVERIFY(dis.StartScope(3));
    QVERIFY(dis.StopScope());

    // Switching to CAN stops the serial worker before the adapter opens.
    dis.OpenCan();
    QCOMPARE(dis.protocol(), int(ComDis::CanProtocol));
    QVERIFY(!dis.serialWorker().isRunning());
    TestDir::clearLog();
    QVERIFY(!dis.StartScope(2));
    QCOMPARE(TestDir::logTexts(), QStringList());
    // The queries describe the serial worker whatever the protocol.
    QCOMPARE(dis.GetLoopCount(), dis.serialWorker().GetLoopCount());
}

void TstComDis::unknownProtocolRefusesEverything()
{
    ComDis dis;
    QVERIFY(!dis.SetProtocal("ttyX", 19200, 'N', 8, 1, 5, 3, 5));
    QCOMPARE(dis.protocol(), 3);
    QCOMPARE(TestDir::logTexts().filter("Link: "), QStringList{"Link: protocol 3: port error: protocol 3 is not one this program speaks"});
    for (ParamReply *r : {dis.read(0, 0, 1), dis.write(0, 0, 1), dis.writeTable(QVector<qint32>(24))}) {
        const auto reply = waitReply(r);
        QCOMPARE(reply->error(), ParamReply::NotSent);
        QVERIFY(!reply->errorText().isEmpty());
    }
    QVERIFY(!dis.StartScope(2));
    QVERIFY(m_notices->messages().isEmpty());
}

void TstComDis::tableDownloadReachesDrive()
{
    DriveSimProcess drive({"--link", "ttyTAB0"});
    QVERIFY2(drive.start(), qPrintable(drive.errors()));
    ComDis dis;
    QVERIFY(dis.SetProtocal("ttyTAB0", 19200, 'N', 8, 1, 5, ComDis::ModbusRtuProtocol, 5));
    dis.SetTableAddress(0x9000); // the fixture catalogue's [TableAddr]
    QVector<qint32> table(24);
    for (int k = 0; k < 12; ++k) {
        table[k] = k * 100 - 300;     // X
        table[12 + k] = -k * 70000;   // Y
    }
    const auto written = waitReply(dis.writeTable(table), 10000);
    QVERIFY2(written->ok(), qPrintable(written->errorText()));
    QVERIFY(drive.waitForOutput(QStringLiteral("table X: -300 -200 -100 0 100 200 300 400 500 600 700 800 "
                                               "Y: 0 -70000 -140000 -210000 -280000 -350000 -420000 -490000 "
                                               "-560000 -630000 -700000 -770000"),
                                10000));
}

void TstComDis::tableDownloadNeedsAddressAndModbus()
{
    PtyPair drive;
    ComDis dis;
    QVERIFY(dis.SetProtocal(drive.slaveName().toLocal8Bit(), 19200, 'N', 8, 1, 5, ComDis::ModbusRtuProtocol, 5));
    const QVector<qint32> table(24);
    const auto noAddress = waitReply(dis.writeTable(table));
    QCOMPARE(noAddress->error(), ParamReply::NotSent);
    QCOMPARE(noAddress->errorText(), QStringLiteral("the series catalogue gives no [TableAddr]"));
    QVERIFY(TestDir::logTexts().contains("Request not sent: the series catalogue gives no [TableAddr]"));
    dis.SetTableAddress(0x8F00);
    QCOMPARE(waitReply(dis.writeTable(QVector<qint32>(12)))->errorText(), QStringLiteral("12 values, the table holds 24"));
    QCOMPARE(drive.drain(200), QByteArray());
    std::unique_ptr<ParamReply> sent(dis.writeTable(table));
    // 0x10 at 0x8F00, 48 registers, 96 bytes.
    QCOMPARE(drive.read(9 + 96).left(7), QByteArray::fromHex("05108f00003060"));
}

// In CAN mode every question is the CAN link's: a serial session that
// ended without an answer does not fail the first CAN read.
void TstComDis::canAnswersForItself()
{
    if (qEnvironmentVariableIsEmpty("DRIVESIM_CATALOGUE"))
        QSKIP("runs with the simulated adapter library on the path (see tests/CMakeLists.txt)");
    PtyPair silent;
    ComDis dis;
    dis.serialWorker().SetSamplingTime(10);
    QVERIFY(dis.SetProtocal(silent.slaveName().toLocal8Bit(), 115200, 'N', 8, 1, 5, ComDis::ModbusRtuProtocol, 5));
    const auto lost = waitReply(dis.read(0, 0, 1));
    QCOMPARE(lost->error(), ParamReply::NoAnswer);
    QCOMPARE(lost->errorText(), QStringLiteral("no answer from station 5 after 3 tries"));

    QVERIFY(dis.OpenCan());
    const auto values = waitReply(dis.read(3, 6, 4), 5000);
    QVERIFY2(values->ok(), qPrintable(values->errorText()));
    QCOMPARE(values->values(), (QVector<quint32>{16, 123456, 4000000000u, 19}));
    QVERIFY(values->errorText().isEmpty());

    QVERIFY(waitReply(dis.write(3, 1, 99))->ok());
    const auto back = waitReply(dis.read(3, 1, 1));
    QCOMPARE(back->values(), QVector<quint32>{99});
    // The CAN link reaches one drive: no station can be chosen.
    const auto station = waitReply(dis.read(3, 1, 1, 4));
    QCOMPARE(station->error(), ParamReply::NotSent);
    QCOMPARE(station->errorText(), QStringLiteral("the CAN link reaches one drive; station 4 cannot be chosen"));
    QVERIFY(!dis.StartScope(2));
}

// Modbus-RTU and the keypad bus share a port; each switch closes the link
// left behind, and CAN lets go of the port altogether.
void TstComDis::switchingClosesTheLinkLeftBehind()
{
    PtyPair port;
    const QByteArray name = port.slaveName().toLocal8Bit();
    ComDis dis;
    QVERIFY(dis.SetProtocal(name, 19200, 'E', 8, 1, 5, ComDis::ModbusRtuProtocol, 5));
    QVERIFY(dis.SetProtocal(name, 19200, 'E', 8, 1, 5, ComDis::KeyBusProtocol, 5));
    QVERIFY(dis.SetProtocal(name, 19200, 'E', 8, 1, 5, ComDis::ModbusRtuProtocol, 5));
    QVERIFY(m_notices->messages().isEmpty());
    std::unique_ptr<ParamReply> read(dis.read(0, 0, 1));
    QCOMPARE(port.read(8).left(6), QByteArray::fromHex("050380000002"));

    dis.OpenCan();
    QVERIFY(!dis.serialWorker().isRunning());
    // Another program may have the port now.
    auto other = SerialPort::createSystemPort();
    QVERIFY2(other->open(port.slaveName()), qPrintable(other->errorString()));
    other->close();
}

// A request the link cannot send leaves the worker idle: the previous
// request is not sent again in its name, and the next request goes out.
void TstComDis::refusedRequestLeavesWorkerIdle()
{
    PtyPair drive;
    ComDis dis;
    QVERIFY(dis.SetProtocal(drive.slaveName().toLocal8Bit(), 19200, 'N', 8, 1, 5, ComDis::ModbusRtuProtocol, 5));
    ParamReply *first = dis.read(0, 0, 2);
    QCOMPARE(drive.read(8).size(), 8);
    quint8 reply[5 + 8] = {5, 0x03, 8, 0, 0, 0, 1, 0, 0, 0, 2};
    QVERIFY(drive.write(QByteArray(reinterpret_cast<char *>(reply), modbus::appendCrc(reply, 11))));
    QCOMPARE(waitReply(first, 10000)->values(), (QVector<quint32>{1, 2}));

    const auto refused = waitReply(dis.read(0, 0, 70)); // 140 registers: more than a read may ask
    QCOMPARE(refused->error(), ParamReply::NotSent);
    QVERIFY(refused->errorText().contains("70 parameters"));
    QVERIFY(refused->values().isEmpty());
    QCOMPARE(drive.drain(300), QByteArray());
    std::unique_ptr<ParamReply> next(dis.read(0, 0, 1));
    QCOMPARE(drive.read(8).left(6), QByteArray::fromHex("050380000002"));
}

// Requests made at once wait in the dispatcher and go out in order; each
// reply holds its own values, and one whose asker let go is passed over.
void TstComDis::queuedRequestsEachHoldTheirOwnValues()
{
    DriveSimProcess drive({"--link", "ttyQUE0"});
    QVERIFY2(drive.start(), qPrintable(drive.errors()));
    ComDis dis;
    QVERIFY(dis.SetProtocal("ttyQUE0", 19200, 'N', 8, 1, 5, ComDis::ModbusRtuProtocol, 5));
    QStringList order;
    const auto made = [&](ParamReply *reply, const QString &name) {
        connect(reply, &ParamReply::finished, this, [&order, name] { order << name; });
        return reply;
    };
    ParamReply *basic = made(dis.read(0, 0, 4), "basic");
    ParamReply *gone = made(dis.read(1, 0, 1), "gone");
    ParamReply *motor = made(dis.read(1, 0, 3), "motor");
    ParamReply *extra = made(dis.read(3, 0, 2), "extra");
    QCOMPARE(dis.pendingRequests(), 4);
    delete gone;
    const auto last = waitReply(extra, 10000);
    QCOMPARE(order, (QStringList{"basic", "motor", "extra"}));
    QCOMPARE(std::unique_ptr<ParamReply>(basic)->values(), (QVector<quint32>{5000, 100000, 42, 7}));
    QCOMPARE(std::unique_ptr<ParamReply>(motor)->values(), (QVector<quint32>{11, 12, 13}));
    QCOMPARE(last->values(), (QVector<quint32>{0x1234ABCD, 0xFFFFFFFF}));
    QCOMPARE(dis.pendingRequests(), 0);
}

// A line may carry several drives: a request for another station goes out on
// the same port, addressed to it, and only that station's answer ends it.
void TstComDis::requestNamesItsStation()
{
    PtyPair drive;
    ComDis dis;
    QVERIFY(dis.SetProtocal(drive.slaveName().toLocal8Bit(), 19200, 'N', 8, 1, 5, ComDis::ModbusRtuProtocol, 5));
    ParamReply *other = dis.read(0, 1, 1, 3);
    QCOMPARE(drive.read(8).left(6), QByteArray::fromHex("030380010002"));
    // The link's own station answering is no answer to this request.
    QVERIFY(drive.write(withCrc(QByteArray::fromHex("050304000000FF"))));
    QVERIFY(drive.write(withCrc(QByteArray::fromHex("0303040001869F"))));
    const auto answered = waitReply(other, 10000);
    QVERIFY2(answered->ok(), qPrintable(answered->errorText()));
    QCOMPARE(answered->values(), QVector<quint32>{99999});

    const auto wrong = waitReply(dis.write(0, 1, 7, 0));
    QCOMPARE(wrong->error(), ParamReply::NotSent);
    QCOMPARE(wrong->errorText(), QStringLiteral("station 0 is not one a drive answers to (1..247)"));
    // The next request without a station goes to the link's own, and a
    // station that does not answer is named.
    drive.drain(100);
    std::unique_ptr<ParamReply> own(dis.write(0, 1, 7));
    QCOMPARE(drive.read(13).left(7), QByteArray::fromHex("05108001000204"));
    const auto silent = waitReply(dis.read(0, 1, 1, 9));
    QCOMPARE(own->error(), ParamReply::NoAnswer);
    QCOMPARE(silent->errorText(), QStringLiteral("no answer from station 9 after 3 tries"));
}

// A request made while a scope sample is out waits for it and goes next;
// it never ends unsent with no reason.
void TstComDis::requestWaitsForTheScopeSample()
{
    PtyPair drive;
    ComDis dis;
    QVERIFY(dis.SetSamplingTime(10));
    QVERIFY(dis.SetProtocal(drive.slaveName().toLocal8Bit(), 19200, 'N', 8, 1, 5, ComDis::ModbusRtuProtocol, 5));
    dis.SetScopeChannel(0, 0, 1);
    QVERIFY(dis.StartScope(2));
    // The scope's first request is out, unanswered.
    QCOMPARE(quint8(drive.read(3).at(1)), quint8(0x40));
    ParamReply *read = dis.read(0, 2, 1);
    QTest::qWait(50);
    QVERIFY(!read->isFinished());
    // Once the sample has run out of tries the read goes out, and is answered.
    QByteArray request;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000 && !request.startsWith(QByteArray::fromHex("050380020002"))) {
        QCoreApplication::processEvents();
        request += drive.drain(20);
        const int at = request.indexOf(QByteArray::fromHex("050380020002"));
        if (at >= 0)
            request = request.mid(at);
        else if (request.size() > 6)
            request = request.right(5);
    }
    QVERIFY(request.startsWith(QByteArray::fromHex("050380020002")));
    QVERIFY(drive.write(withCrc(QByteArray::fromHex("0503040000002A"))));
    const auto answered = waitReply(read, 10000);
    QVERIFY2(answered->ok(), qPrintable(answered->errorText()));
    QCOMPARE(answered->values(), QVector<quint32>{42});
    dis.StopScope();
}

// Requests made on a link that is replaced end, saying so: the one out as
// unanswered, those waiting as not sent.
void TstComDis::replacedLinkEndsEveryRequest()
{
    PtyPair drive;
    ComDis dis;
    const QByteArray name = drive.slaveName().toLocal8Bit();
    QVERIFY(dis.SetProtocal(name, 19200, 'N', 8, 1, 5, ComDis::ModbusRtuProtocol, 5));
    std::unique_ptr<ParamReply> out(dis.read(0, 0, 1));
    std::unique_ptr<ParamReply> waiting(dis.write(0, 0, 1));
    QVERIFY(dis.SetProtocal(name, 19200, 'N', 8, 1, 6, ComDis::ModbusRtuProtocol, 5));
    QCOMPARE(out->error(), ParamReply::NoAnswer);
    QCOMPARE(out->errorText(), QStringLiteral("the link was replaced before the drive answered"));
    QCOMPARE(waiting->error(), ParamReply::NotSent);
    QCOMPARE(waiting->errorText(), QStringLiteral("the link was replaced before the drive answered"));
    QCOMPARE(dis.pendingRequests(), 0);
    dis.Shutdown();
}

void TstComDis::linkStateFollowsTheLink()
{
    PtyPair drive;
    ComDis dis;
    QSignalSpy changed(&dis, &ComDis::LinkStateChanged);
    QCOMPARE(dis.LinkStatusText(), QStringLiteral("not connected"));
    QVERIFY(!dis.SetProtocal("ttyNOPE0", 9600, 'N', 8, 1, 5, ComDis::ModbusRtuProtocol, 5));
    QCOMPARE(dis.linkState(), ComDis::LinkPortError);
    QVERIFY(dis.LinkStatusText().startsWith("Modbus-RTU ttyNOPE0 9600 8N1, station 5: port error: port ttyNOPE0: "));
    QVERIFY(dis.LastFailure().startsWith("port ttyNOPE0: "));

    dis.serialWorker().SetSamplingTime(10);
    QVERIFY(dis.SetProtocal(drive.slaveName().toLocal8Bit(), 115200, 'E', 8, 1, 7, ComDis::ModbusRtuProtocol, 5));
    // Open, but nobody has answered yet.
    QCOMPARE(dis.LinkStatusText(),
             QStringLiteral("Modbus-RTU %1 115200 8E1, station 7: port open, waiting for station 7").arg(drive.slaveName()));
    QVERIFY(dis.LastFailure().isEmpty());
    std::unique_ptr<ParamReply> unanswered(dis.read(0, 0, 1));
    QTRY_COMPARE_WITH_TIMEOUT(dis.linkState(), ComDis::LinkNoAnswer, 30000);
    QCOMPARE(dis.LinkStatusText(), QStringLiteral("Modbus-RTU %1 115200 8E1, station 7: no answer: no answer from "
                                                  "station 7 after 3 tries")
                                       .arg(drive.slaveName()));
    // The drive answers (a refusal is an answer too): connected.
    drive.drain(100);
    std::unique_ptr<ParamReply> refused(dis.read(0, 0, 1));
    QCOMPARE(drive.read(8).size(), 8);
    QVERIFY(drive.write(withCrc(QByteArray::fromHex("078302"))));
    QTRY_COMPARE_WITH_TIMEOUT(dis.linkState(), ComDis::LinkConnected, 30000);
    QVERIFY(changed.count() >= 4);
}

// The program's exit: the worker stops and the port gets back the
// settings it had before the link opened it (here: 9600, canonical, echo).
void TstComDis::shutdownRestoresThePort()
{
    PtyPair port;
    const QByteArray name = port.slaveName().toLocal8Bit();
    const int fd = ::open(name.constData(), O_RDWR | O_NOCTTY);
    QVERIFY(fd >= 0);
    struct termios before {};
    QCOMPARE(tcgetattr(fd, &before), 0);
    before.c_lflag |= ICANON | ECHO;
    cfsetispeed(&before, B9600);
    cfsetospeed(&before, B9600);
    QCOMPARE(tcsetattr(fd, TCSANOW, &before), 0);
    QCOMPARE(tcgetattr(fd, &before), 0);

    ComDis dis;
    QVERIFY(dis.SetProtocal(name, 19200, 'N', 8, 1, 5, ComDis::ModbusRtuProtocol, 5));
    struct termios during {};
    QCOMPARE(tcgetattr(fd, &during), 0);
    QCOMPARE(cfgetospeed(&during), speed_t(B19200));
    QVERIFY(!(during.c_lflag & ICANON));
    QVERIFY(dis.serialWorker().isRunning());

    QElapsedTimer clock;
    clock.start();
    dis.Shutdown();
    QVERIFY(clock.elapsed() < 2000);
    QVERIFY(!dis.serialWorker().isRunning());
    QCOMPARE(dis.linkState(), ComDis::LinkClosed);
    struct termios after {};
    QCOMPARE(tcgetattr(fd, &after), 0);
    QCOMPARE(cfgetospeed(&after), cfgetospeed(&before));
    QCOMPARE(after.c_lflag, before.c_lflag);
    QCOMPARE(after.c_iflag, before.c_iflag);
    QCOMPARE(after.c_oflag, before.c_oflag);
    QCOMPARE(after.c_cflag, before.c_cflag);
    ::close(fd);
}

// A second OK with a parity format must work, and so must the first read
// after the drive was restarted (its port went away and came back).
void TstComDis::secondOkAndRestartedDrive()
{
    const QStringList args{"--link", "ttyPAR0", "--format", "8E1", "--baud", "19200", "--pace"};
    auto drive = std::make_unique<DriveSimProcess>(args);
    QVERIFY2(drive->start(), qPrintable(drive->errors()));
    ComDis dis;
    dis.serialWorker().SetSamplingTime(10);
    for (int ok = 0; ok < 2; ++ok)
        QVERIFY2(dis.SetProtocal("ttyPAR0", 19200, 'E', 8, 1, 5, ComDis::ModbusRtuProtocol, 5),
                 qPrintable(dis.LastFailure()));
    const auto first = waitReply(dis.read(0, 1, 1), 10000);
    QVERIFY2(first->ok(), qPrintable(first->errorText()));
    QCOMPARE(first->values(), QVector<quint32>{100000u});

    QCOMPARE(drive->stop(), 0);
    drive = std::make_unique<DriveSimProcess>(args);
    QVERIFY2(drive->start(), qPrintable(drive->errors()));
    const auto again = waitReply(dis.read(0, 1, 1), 10000);
    QVERIFY2(again->ok(), qPrintable(again->errorText()));
    QCOMPARE(again->values(), QVector<quint32>{100000u});
    QVERIFY(m_notices->messages().isEmpty());
}

QTEST_GUILESS_MAIN(TstComDis)
#include "tst_comdis.moc"

void TstComDis::exceptionTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("illegal function") << 1 << "illegal function (01)";
    QTest::newRow("illegal data address") << 2 << "illegal data address (02)";
    QTest::newRow("illegal data value") << 3 << "illegal data value (03)";
    QTest::newRow("device failure") << 4 << "device failure (04)";
    QTest::newRow("others by number") << 0x0B << "exception (0B)";
}

void TstComDis::exceptionTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(ComDis::ExceptionText(code), text);
}
