#include "cmodbus.h"
#include "drivesimprocess.h"
#include "linkdriver.h"
#include "modbuspeer.h"
#include "ptypair.h"
#include "testdir.h"

#include <QtTest>
#include <cerrno>
#include <modbus.h>

// Code we did not write on the other end of the line: libmodbus as the
// slave our link talks to, and as the master that talks to drivesim.
class TstLibModbus : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_dir.reset(new TestDir); }
    void cleanup() { m_dir.reset(); }
    void ourLinkAgainstLibmodbusSlave();
    void libmodbusMasterAgainstDriveSim();
    void eachStationOfALineHoldsItsOwn_data();
    void eachStationOfALineHoldsItsOwn();

private:
    QScopedPointer<TestDir> m_dir;
};

namespace {

// libmodbus answers on the master side of a pty: it reads our request from
// the descriptor and writes its reply there.
struct LibmodbusSlave
{
    explicit LibmodbusSlave(int fd)
    {
        ctx = modbus_new_rtu("unused", 19200, 'N', 8, 1);
        modbus_set_slave(ctx, 5);
        modbus_set_socket(ctx, fd);
        modbus_set_indication_timeout(ctx, 5, 0);
        map = modbus_mapping_new_start_address(0, 0, 0, 0, 0x8000, 16, 0, 0);
    }
    ~LibmodbusSlave()
    {
        modbus_mapping_free(map);
        modbus_set_socket(ctx, -1);
        modbus_free(ctx);
    }
    // Takes one request and answers it; false when none came.
    bool serveOne()
    {
        quint8 query[MODBUS_RTU_MAX_ADU_LENGTH];
        const int n = modbus_receive(ctx, query);
        return n > 0 && modbus_reply(ctx, query, n, map) > 0;
    }

    modbus_t *ctx = nullptr;
    modbus_mapping_t *map = nullptr;
};

} // namespace

void TstLibModbus::ourLinkAgainstLibmodbusSlave()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    LibmodbusSlave slave(pty.master());
    QVERIFY(slave.ctx && slave.map);
    slave.map->tab_registers[2] = 0x0001;
    slave.map->tab_registers[3] = 0x86A0;
    slave.map->tab_registers[4] = 0x0000;
    slave.map->tab_registers[5] = 0x002A;

    CModbus link;
    ModbusCtx *ctx = link.new_rtu(pty.slaveName(), 19200, 'N', 8, 1, 5);
    QVERIFY(ctx);
    QCOMPARE(link.connect(ctx), 0);

    quint32 v[2] = {};
    QCOMPARE(link.read_registers(ctx, 0x8002, 4, v), 4);
    QVERIFY(slave.serveOne());
    QCOMPARE(finishTransaction(link, ctx, 5), 4);
    QCOMPARE(v[0], 100000u);
    QCOMPARE(v[1], 42u);

    const quint16 regs[] = {0xFFFF, 0xFB2E, 0x1234, 0x5678};
    QCOMPARE(link.write_registers(ctx, 0x800A, 4, regs), 4);
    QVERIFY(slave.serveOne());
    QCOMPARE(finishTransaction(link, ctx, 5), 4);
    QCOMPARE(slave.map->tab_registers[10], quint16(0xFFFF));
    QCOMPARE(slave.map->tab_registers[11], quint16(0xFB2E));
    QCOMPARE(slave.map->tab_registers[13], quint16(0x5678));

    // Past the end of its mapping libmodbus answers exception 02.
    QCOMPARE(link.read_registers(ctx, 0x800E, 4, v), 4);
    QVERIFY(slave.serveOne());
    QCOMPARE(finishTransaction(link, ctx, 5), int(modbus::ReplyRejected));
    QCOMPARE(v[0], 100000u);

    link.free(ctx);
}

void TstLibModbus::libmodbusMasterAgainstDriveSim()
{
    DriveSimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errors()));
    modbus_t *mb = modbus_new_rtu("ttySIM0", 19200, 'N', 8, 1);
    QVERIFY(mb);
    QCOMPARE(modbus_connect(mb), 0);
    modbus_set_slave(mb, 5);
    modbus_set_response_timeout(mb, 3, 0);

    quint16 regs[8] = {};
    QCOMPARE(modbus_read_registers(mb, 0x8001, 4, regs), 4);
    QCOMPARE(regs[0], quint16(0x0001));
    QCOMPARE(regs[1], quint16(0x86A0));
    QCOMPARE(regs[3], quint16(0x002A));
    // Group 3 follows groups 0 and 1 in the rows of the catalogue.
    QCOMPARE(modbus_read_registers(mb, 0x8300, 2, regs), 2);
    QCOMPARE(regs[0], quint16(0x1234));
    QCOMPARE(regs[1], quint16(0xABCD));

    const quint16 value[] = {0xFFFF, 0xFFFE};
    QCOMPARE(modbus_write_registers(mb, 0x8101, 2, value), 2);
    QCOMPARE(modbus_read_registers(mb, 0x8100, 6, regs), 6);
    QCOMPARE(regs[1], quint16(11));
    QCOMPARE(regs[2], quint16(0xFFFF));
    QCOMPARE(regs[3], quint16(0xFFFE));
    QCOMPARE(regs[5], quint16(13));

    QCOMPARE(modbus_read_registers(mb, 0x8200, 2, regs), -1);
    QCOMPARE(errno, int(EMBXILADD));
    // Over the quantity limit: libmodbus will not build it, so send it raw.
    const quint8 tooMany[] = {5, 0x03, 0x80, 0x00, 0x00, 126};
    QVERIFY(modbus_send_raw_request(mb, tooMany, sizeof tooMany) > 0);
    quint8 reply[MODBUS_RTU_MAX_ADU_LENGTH];
    QCOMPARE(modbus_receive_confirmation(mb, reply), 5);
    QCOMPARE(reply[1], quint8(0x83));
    QCOMPARE(reply[2], quint8(MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE));

    // Another slave address: nobody answers.
    modbus_set_response_timeout(mb, 0, 300000);
    modbus_set_slave(mb, 6);
    QCOMPARE(modbus_read_registers(mb, 0x8001, 2, regs), -1);
    QCOMPARE(errno, ETIMEDOUT);

    modbus_close(mb);
    modbus_free(mb);
}

void TstLibModbus::eachStationOfALineHoldsItsOwn_data()
{
    QTest::addColumn<bool>("overTcp");
    QTest::newRow("one terminal") << false;
    QTest::newRow("Modbus TCP, stations as unit identifiers") << true;
}

// Three drives on one line: libmodbus writes one, the others keep their
// values; each motor starts in its turn; a station not played is silent.
void TstLibModbus::eachStationOfALineHoldsItsOwn()
{
    QFETCH(bool, overTcp);
    const int port = freeTcpPort();
    DriveSimProcess sim(overTcp ? QStringList{"--slave", "1-3", "--tcp", QString::number(port)}
                                : QStringList{"--slave", "1,2,3"});
    QVERIFY2(sim.start(), qPrintable(sim.errors()));
    QVERIFY2(sim.output().contains("drivesim: slaves 1,2,3, "), qPrintable(sim.output()));
    auto peer = [&] { return overTcp ? modbus_new_tcp("127.0.0.1", port) : modbus_new_rtu("ttySIM0", 19200, 'N', 8, 1); };

    const int written = parameterAddress(1, 1);
    for (int station : {1, 2, 3})
        QCOMPARE(readPeerValues(peer(), station, written, 1), QVector<qint32>{12});
    QVERIFY(writePeerValue(peer(), 2, written, -5000));
    QCOMPARE(readPeerValues(peer(), 1, written, 1), QVector<qint32>{12});
    QCOMPARE(readPeerValues(peer(), 2, written, 1), QVector<qint32>{-5000});
    QCOMPARE(readPeerValues(peer(), 3, written, 1), QVector<qint32>{12});

    // Station 1's motor ramps from the start, station 3's two stagger
    // steps (4 s) later.
    QTest::qWait(300);
    const int frequency = parameterAddress(99, 0);
    const QVector<qint32> first = readPeerValues(peer(), 1, frequency, 1);
    const QVector<qint32> third = readPeerValues(peer(), 3, frequency, 1);
    QCOMPARE(first.size(), 1);
    QVERIFY2(first.at(0) > 0, qPrintable(QString::number(first.at(0))));
    QCOMPARE(third, QVector<qint32>{0});

    QVERIFY(withModbusPeer(peer(), 4, [](modbus_t *mb) {
        modbus_set_response_timeout(mb, 0, 300000);
        quint16 regs[2];
        return modbus_read_registers(mb, parameterAddress(1, 1), 2, regs) == -1 && errno == ETIMEDOUT;
    }));
}

QTEST_GUILESS_MAIN(TstLibModbus)
#include "tst_libmodbus.moc"
