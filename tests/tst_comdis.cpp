#include "comdis.h"
#include "drivesimprocess.h"
#include "modbusframe.h"
#include "notice.h"
#include "ptypair.h"
#include "testdir.h"

#include <QtTest>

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
    void canReadGoesToAdapter();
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
    QVERIFY(TestDir::logTexts().contains("Set Protocal is 2"));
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
    quint32 value = 0;
    QVERIFY(!dis.ReadPara(0, 0, &value, 1));
    QVERIFY(dis.StartScope(3));
    QVERIFY(dis.StopScope());

    // Switching to CAN stops the serial worker before the adapter opens.
    dis.OpenCan();
    QCOMPARE(dis.protocol(), int(ComDis::CanProtocol));
    QVERIFY(!dis.serialWorker().isRunning());
    QVERIFY(!dis.WritePara(0, 0, 1));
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
    QVERIFY(TestDir::logTexts().contains("Set Protocal is 3"));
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

void TstComDis::canReadGoesToAdapter()
{
    if (qEnvironmentVariableIsEmpty("DRIVESIM_CATALOGUE"))
        QSKIP("runs with the simulated adapter library on the path (see tests/CMakeLists.txt)");
    ComDis dis;
    dis.OpenCan();
    quint32 value[2] = {0, 0xBEEF};
    QVERIFY(dis.ReadPara(3, 7, value, 5));
    QTRY_VERIFY_WITH_TIMEOUT(dis.canWorker().IsIdle(), 5000);
    // One value per CAN request, whatever the count.
    QCOMPARE(value[0], 123456u);
    QCOMPARE(value[1], 0xBEEFu);
    QVERIFY(!dis.WritePara(3, 7, 1));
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
