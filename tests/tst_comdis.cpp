#include "crcframe.h"
#include "comdis.h"
#include "drivesimprocess.h"
#include "modbusframe.h"
#include "notice.h"
#include "ptypair.h"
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
    quint32 dest[6] = {0, 0, 0, 0, 0, 0xAAAA};
    QVERIFY(dis.ReadPara(3, 7, dest, 5));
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
    QTRY_VERIFY_WITH_TIMEOUT(dis.IsIdle(), 10000);
    QVERIFY(dis.IsCommOk());
    QCOMPARE(QVector<quint32>(dest, dest + 6), (QVector<quint32>{1000, 0x10000 + 2000, 0x20000 + 3000,
                                                                 0x30000 + 4000, 0x40000 + 5000, 0xAAAA}));

    QVERIFY(!dis.ReadPara(100, 0, dest, 1));
    QCOMPARE(drive.drain(200), QByteArray());
}

void TstComDis::refusalsByProtocol()
{
    PtyPair keypad;
    ComDis dis;
    QVERIFY(dis.SetProtocal(keypad.slaveName().toLocal8Bit(), 19200, 'N', 8, 1, 5, ComDis::KeyBusProtocol, 5));
    QVERIFY(!dis.WritePara(0, 0, 1));
    QCOMPARE(dis.LastFailure(), QStringLiteral("parameters cannot be written over the keypad bus"));
    quint32 value = 0;
    QVERIFY(!dis.ReadPara(0, 0, &value, 1));
    QCOMPARE(dis.LastFailure(), QStringLiteral("parameters cannot be read over the keypad bus"));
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
    quint32 value = 0;
    QVERIFY(!dis.ReadPara(0, 0, &value, 1));
    QVERIFY(!dis.WritePara(0, 0, 1));
    QVERIFY(!dis.StartScope(2));
    const qint32 table[24] = {};
    QVERIFY(!dis.DownloadTable(table, 24));
    QVERIFY(m_notices->messages().isEmpty());
}

void TstComDis::tableDownloadReachesDrive()
{
    DriveSimProcess drive({"--link", "ttyTAB0"});
    QVERIFY2(drive.start(), qPrintable(drive.errors()));
    ComDis dis;
    QVERIFY(dis.SetProtocal("ttyTAB0", 19200, 'N', 8, 1, 5, ComDis::ModbusRtuProtocol, 5));
    dis.SetTableAddress(0x9000); // the fixture catalogue's [TableAddr]
    qint32 table[24];
    for (int k = 0; k < 12; ++k) {
        table[k] = k * 100 - 300;     // X
        table[12 + k] = -k * 70000;   // Y
    }
    QVERIFY(dis.DownloadTable(table, 24));
    QTRY_VERIFY_WITH_TIMEOUT(dis.IsIdle(), 10000);
    QVERIFY(dis.IsCommOk());
    QVERIFY(!dis.IsErrorFrame());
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
    const qint32 table[24] = {};
    QVERIFY(!dis.DownloadTable(table, 24));
    QVERIFY(TestDir::logTexts().contains("DownloadTable: the series catalogue gives no [TableAddr]"));
    dis.SetTableAddress(0x8F00);
    QVERIFY(!dis.DownloadTable(table, 12));
    QCOMPARE(drive.drain(200), QByteArray());
    QVERIFY(dis.DownloadTable(table, 24));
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
    quint32 lost = 0;
    QVERIFY(dis.ReadPara(0, 0, &lost, 1));
    QTRY_VERIFY_WITH_TIMEOUT(dis.IsIdle(), 30000);
    QVERIFY(!dis.IsCommOk());
    QCOMPARE(dis.LastFailure(), QStringLiteral("no answer from station 5 after 3 tries"));

    QVERIFY(dis.OpenCan());
    quint32 values[5] = {0, 0, 0, 0, 0xBEEF};
    QVERIFY(dis.ReadPara(3, 6, values, 4));
    QSignalSpy ended(&dis, &ComDis::TransactionEnded);
    QVERIFY(ended.wait(5000));
    // By the time the signal arrives the values are in place.
    QCOMPARE(QVector<quint32>(values, values + 5), (QVector<quint32>{16, 123456, 4000000000u, 19, 0xBEEF}));
    QVERIFY(dis.IsIdle());
    QVERIFY(dis.IsCommOk());
    QVERIFY(dis.LastFailure().isEmpty());

    QVERIFY(dis.WritePara(3, 1, 99));
    QTRY_VERIFY(dis.IsIdle());
    QVERIFY(dis.IsCommOk());
    QVERIFY(!dis.IsErrorFrame());
    quint32 back = 0;
    QVERIFY(dis.ReadPara(3, 1, &back, 1));
    QTRY_VERIFY(dis.IsIdle());
    QCOMPARE(back, 99u);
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
    quint32 value = 0;
    QVERIFY(dis.ReadPara(0, 0, &value, 1));
    QCOMPARE(port.read(8).left(6), QByteArray::fromHex("050380000002"));

    dis.OpenCan();
    QVERIFY(!dis.serialWorker().isRunning());
    // Another program may have the port now.
    auto other = SerialPort::createSystemPort();
    QVERIFY2(other->open(port.slaveName()), qPrintable(other->errorString()));
    other->close();
}

// A request the link cannot send leaves the worker idle: the previous
// request is not sent again in its name, and nothing lands in either buffer.
void TstComDis::refusedRequestLeavesWorkerIdle()
{
    PtyPair drive;
    ComDis dis;
    QVERIFY(dis.SetProtocal(drive.slaveName().toLocal8Bit(), 19200, 'N', 8, 1, 5, ComDis::ModbusRtuProtocol, 5));
    quint32 first[2] = {0xDEAD, 0xDEAD};
    QVERIFY(dis.ReadPara(0, 0, first, 2));
    QCOMPARE(drive.read(8).size(), 8);
    quint8 reply[5 + 8] = {5, 0x03, 8, 0, 0, 0, 1, 0, 0, 0, 2};
    QVERIFY(drive.write(QByteArray(reinterpret_cast<char *>(reply), modbus::appendCrc(reply, 11))));
    QTRY_VERIFY_WITH_TIMEOUT(dis.IsIdle(), 10000);
    QCOMPARE(first[0], 1u);

    quint32 refused[70];
    std::fill(std::begin(refused), std::end(refused), 0xDEADu);
    QVERIFY(!dis.ReadPara(0, 0, refused, 70)); // 140 registers: more than a read may ask
    QVERIFY(dis.IsIdle());
    QVERIFY(dis.LastFailure().contains("70 parameters"));
    QCOMPARE(drive.drain(300), QByteArray());
    QCOMPARE(refused[0], 0xDEADu);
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
    quint32 value = 0;
    QVERIFY(dis.ReadPara(0, 0, &value, 1));
    QTRY_COMPARE_WITH_TIMEOUT(dis.linkState(), ComDis::LinkNoAnswer, 30000);
    QCOMPARE(dis.LinkStatusText(), QStringLiteral("Modbus-RTU %1 115200 8E1, station 7: no answer: no answer from "
                                                  "station 7 after 3 tries")
                                       .arg(drive.slaveName()));
    // The drive answers (a refusal is an answer too): connected.
    drive.drain(100);
    QVERIFY(dis.ReadPara(0, 0, &value, 1));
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
    quint32 value = 0;
    QVERIFY(dis.ReadPara(0, 1, &value, 1));
    QTRY_VERIFY_WITH_TIMEOUT(dis.IsIdle(), 10000);
    QVERIFY(dis.IsCommOk());
    QCOMPARE(value, 100000u);

    QCOMPARE(drive->stop(), 0);
    drive = std::make_unique<DriveSimProcess>(args);
    QVERIFY2(drive->start(), qPrintable(drive->errors()));
    value = 0;
    QVERIFY2(dis.ReadPara(0, 1, &value, 1), qPrintable(dis.LastFailure()));
    QTRY_VERIFY_WITH_TIMEOUT(dis.IsIdle(), 10000);
    QVERIFY2(dis.IsCommOk(), qPrintable(dis.LastFailure()));
    QCOMPARE(value, 100000u);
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
