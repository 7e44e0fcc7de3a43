#include "cmodbus.h"
#include "linkdriver.h"
#include "ptypair.h"
#include "stdoutcapture.h"
#include "testdir.h"

#include <QtTest>
#include <cstring>

// CModbus over a pseudo-terminal whose far end the test plays byte by byte:
// what goes out, how replies are gathered across cycles, time-outs, refusals
// and port faults.  Replies carry CRCs computed with a bitwise CRC-16.
class TstModbusLink : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void requestsGoOutWhole();
    void scopeSequenceWraps();
    void refusedBeforeWriting_data();
    void refusedBeforeWriting();
    void gathering_data();
    void gathering();
    void timeoutFollowsTheLine_data();
    void timeoutFollowsTheLine();
    void timeoutEndsTransaction();
    void otherStationIsPassedOver();
    void staleBytesAreNotTakenForTheReply();
    void farSideClosingMidReply();
    void openFailuresAreLogged();
    void contextRules();

private:
    QScopedPointer<TestDir> m_dir;
    QScopedPointer<PtyPair> m_pty;
    QScopedPointer<CModbus> m_link;
    ModbusCtx *m_ctx = nullptr;
};

using U32s = QVector<quint32>;
using Chunks = QList<QByteArray>;

void TstModbusLink::init()
{
    m_dir.reset(new TestDir);
    m_pty.reset(new PtyPair);
    QVERIFY(m_pty->isValid());
    m_link.reset(new CModbus);
    m_ctx = m_link->new_rtu(m_pty->slaveName(), 19200, 'N', 8, 1, 5);
    QVERIFY(m_ctx);
    QCOMPARE(m_link->connect(m_ctx), 0);
}

void TstModbusLink::cleanup()
{
    m_link->free(m_ctx);
    m_ctx = nullptr;
    m_link.reset();
    m_pty.reset();
    m_dir.reset();
}

void TstModbusLink::requestsGoOutWhole()
{
    quint32 dest[5];
    QCOMPARE(m_link->read_registers(m_ctx, 0x8307, 10, dest), 10);
    QCOMPARE(m_pty->read(8).toHex(), QByteArray("05038307000a5c0c"));

    const quint16 regs[] = {0x0001, 0x86A0};
    QCOMPARE(m_link->write_registers(m_ctx, 0x8001, 2, regs), 2);
    QCOMPARE(m_pty->read(13).toHex(), QByteArray("05108001000204000186a0754d"));

    // A re-send is the same frame again, CRC and all.
    QVERIFY(m_link->resend_request(m_ctx) > 0);
    QCOMPARE(m_pty->read(13).toHex(), QByteArray("05108001000204000186a0754d"));

    const int codes[] = {0x0002, 0x0103};
    double samples[2];
    QCOMPARE(m_link->request_scope(m_ctx, codes, 2, samples), 19);
    QCOMPARE(m_pty->read(19).toHex(), QByteArray("05400000140002020a0102000001030100a477"));
}

void TstModbusLink::scopeSequenceWraps()
{
    QByteArray sequence;
    for (int i = 0; i < 257; ++i) {
        QCOMPARE(m_link->request_scope(m_ctx, nullptr, 0, nullptr), 11);
        const QByteArray frame = m_pty->read(11);
        QCOMPARE(frame.size(), 11);
        sequence.append(frame.at(6));
    }
    // 2, 3 ... 255, then 1: zero is never sent.
    QCOMPARE(quint8(sequence.at(0)), quint8(2));
    QCOMPARE(quint8(sequence.at(253)), quint8(255));
    QCOMPARE(quint8(sequence.at(254)), quint8(1));
    QCOMPARE(quint8(sequence.at(255)), quint8(2));
    QVERIFY(!sequence.contains('\0'));

    QVERIFY(m_link->resend_request(m_ctx) > 0);
    QCOMPARE(quint8(m_pty->read(11).at(6)), quint8(sequence.at(256)));
}

void TstModbusLink::refusedBeforeWriting_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<bool>("closed");
    QTest::newRow("read 126 registers") << "read" << 126 << false;
    QTest::newRow("read 0 registers") << "read" << 0 << false;
    QTest::newRow("write 124 registers") << "write" << 124 << false;
    QTest::newRow("write 0 registers") << "write" << 0 << false;
    QTest::newRow("scope 5 channels") << "scope" << 5 << false;
    QTest::newRow("scope -1 channels") << "scope" << -1 << false;
    QTest::newRow("read on a closed link") << "read" << 4 << true;
    QTest::newRow("scope on a closed link") << "scope" << 1 << true;
}

void TstModbusLink::refusedBeforeWriting()
{
    QFETCH(QString, kind);
    QFETCH(int, quantity);
    QFETCH(bool, closed);
    if (closed)
        m_link->close(m_ctx);
    quint32 registers[130];
    const quint16 values[130] = {};
    const int codes[5] = {1, 2, 3, 4, 5};
    double samples[5];
    int result = 0;
    if (kind == "read")
        result = m_link->read_registers(m_ctx, 0x8000, quantity, registers);
    else if (kind == "write")
        result = m_link->write_registers(m_ctx, 0x8000, quantity, values);
    else
        result = m_link->request_scope(m_ctx, codes, quantity, samples);
    QCOMPARE(result, -1);
    QCOMPARE(m_ctx->scopeSequence, quint8(1));
    if (!closed)
        QCOMPARE(m_pty->drain(100).toHex(), QByteArray());
}

void TstModbusLink::gathering_data()
{
    QTest::addColumn<Chunks>("chunks");
    QTest::addColumn<int>("result");
    QTest::addColumn<U32s>("values");
    // Reply to a read of 4 registers at 0x8001.
    QTest::newRow("reply in three pieces")
        << Chunks{QByteArray::fromHex("0503"), QByteArray::fromHex("08000186a000"), QByteArray::fromHex("00002a8e47")}
        << 4 << U32s{100000, 42};
    QTest::newRow("exception reply ends after five bytes")
        << Chunks{QByteArray::fromHex("0583"), QByteArray::fromHex("028130")} << -2 << U32s{};
    // Damaged, so not to be believed: sent again like any damaged reply.
    QTest::newRow("exception reply with a broken CRC")
        << Chunks{QByteArray::fromHex("058302"), QByteArray::fromHex("ffff")} << -3 << U32s{};

    QTest::newRow("wrong CRC") << Chunks{QByteArray::fromHex("050308000186a0"), QByteArray::fromHex("0000002a8e00")}
                               << -3 << U32s{};
}

void TstModbusLink::gathering()
{
    QFETCH(Chunks, chunks);
    QFETCH(int, result);
    QFETCH(U32s, values);
    quint32 dest[3] = {7, 7, 7};
    QCOMPARE(m_link->read_registers(m_ctx, 0x8001, 4, dest), 4);
    QCOMPARE(m_pty->read(8).size(), 8);

    int sent = 0;
    for (int i = 0; i < chunks.size() - 1; ++i) {
        QVERIFY(m_pty->write(chunks.at(i)));
        sent += chunks.at(i).size();
        QCOMPARE(pollUntilReceived(*m_link, m_ctx, sent), int(modbus::ReplyIncomplete));
        QCOMPARE(m_link->received(), sent);
        // Nothing is decoded before the last byte.
        QCOMPARE(dest[0], 7u);
    }
    QVERIFY(m_pty->write(chunks.last()));
    QCOMPARE(finishTransaction(*m_link, m_ctx), result);
    QCOMPARE(m_link->lastResult(), result);
    for (int k = 0; k < 3; ++k)
        QCOMPARE(dest[k], k < values.size() ? values.at(k) : 7u);
    // A finished reply is not decoded a second time.
    dest[0] = 7;
    QCOMPARE(m_link->poll_reply(m_ctx), int(modbus::ReplyIncomplete));
    QCOMPARE(dest[0], 7u);
}

namespace {
qint64 g_now = 0;
qint64 fakeNow()
{
    return g_now;
}
} // namespace

void TstModbusLink::timeoutFollowsTheLine_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<QString>("format"); // data bits, parity, stop bits
    QTest::addColumn<int>("request");
    QTest::addColumn<int>("reply");
    QTest::addColumn<qint64>("timeoutUs");
    // Request, reply and a 3.5-character silence before each, at the
    // line's character time, plus the drive's 40 ms turnaround.
    QTest::newRow("read 10 at 19200 8N1") << 19200 << "8N1" << 8 << 25 << qint64(20833 + 40000);
    QTest::newRow("parity adds a bit") << 19200 << "8E1" << 8 << 25 << qint64(22916 + 40000);
    QTest::newRow("read 125 at 9600 8N2") << 9600 << "8N2" << 8 << 255 << qint64(309375 + 40000);
    QTest::newRow("115200 8N1") << 115200 << "8N1" << 8 << 25 << qint64(3472 + 40000);
    QTest::newRow("an odd rate runs at 9600") << 14400 << "8N1" << 8 << 8 << qint64(23958 + 40000);
}

void TstModbusLink::timeoutFollowsTheLine()
{
    QFETCH(int, baud);
    QFETCH(QString, format);
    QFETCH(int, request);
    QFETCH(int, reply);
    QFETCH(qint64, timeoutUs);
    RtuPort port;
    port.baud = baud;
    port.dataBits = quint8(format.at(0).digitValue());
    port.parity = format.at(1).toLatin1();
    port.stopBits = quint8(format.at(2).digitValue());
    QCOMPARE(CModbus::responseTimeoutUs(port, request, reply), timeoutUs);
}

// Late is a matter of time on the link's own clock, however often it is
// asked; a re-send starts the time afresh.
void TstModbusLink::timeoutEndsTransaction()
{
    m_link->set_clock(fakeNow);
    g_now = 5000000;
    quint32 dest[5];
    // No shorter than the line allows, whatever the settings say.
    m_ctx->timing.timeoutMs = 10;
    QCOMPARE(m_link->read_registers(m_ctx, 0x8307, 10, dest), 10);
    QCOMPARE(m_link->expected(), 25);
    QCOMPARE(m_link->timeoutUs(), qint64(60833));
    for (int round = 0; round < 2; ++round) {
        for (int call = 0; call < 20; ++call)
            QCOMPARE(m_link->poll_reply(m_ctx, 0), int(modbus::ReplyIncomplete));
        g_now += 60832;
        QCOMPARE(m_link->poll_reply(m_ctx, 0), int(modbus::ReplyIncomplete));
        // Late now; the outcome waits until the line has been quiet as long
        // as an answer may take, so that a late answer meets no request.
        g_now += 1;
        QCOMPARE(m_link->poll_reply(m_ctx, 0), int(modbus::ReplyIncomplete));
        g_now += 60832;
        QCOMPARE(m_link->poll_reply(m_ctx, 0), int(modbus::ReplyIncomplete));
        g_now += 1;
        QCOMPARE(m_link->poll_reply(m_ctx, 0), int(modbus::ReplyTimedOut));
        QVERIFY(m_link->resend_request(m_ctx) > 0);
    }
    m_ctx->timing = LinkTiming();
    // The settings' time-out where it is the longer.
    QCOMPARE(m_link->read_registers(m_ctx, 0x8307, 10, dest), 10);
    QCOMPARE(m_link->timeoutUs(), qint64(500000));
    m_link->set_clock(nullptr);
}

// On a shared RS-485 line another drive's valid reply must not be taken for
// ours; ours, coming after it, still is.
void TstModbusLink::otherStationIsPassedOver()
{
    quint32 dest[2] = {7, 7};
    QCOMPARE(m_link->read_registers(m_ctx, 0x8001, 4, dest), 4);
    QCOMPARE(m_pty->read(8).size(), 8);
    QVERIFY(m_pty->write(QByteArray::fromHex("060308000186a00000002a8103")));
    QVERIFY(m_pty->write(QByteArray::fromHex("0503080000001100000009bce2")));
    QCOMPARE(finishTransaction(*m_link, m_ctx), 4);
    QCOMPARE(dest[0], 0x11u);
    QCOMPARE(dest[1], 9u);
}

// Bytes left on the line by an earlier transaction (a late reply, noise)
// must not pass for the reply to the next request.
void TstModbusLink::staleBytesAreNotTakenForTheReply()
{
    QVERIFY(m_pty->write(QByteArray::fromHex("050308000186a00000002a8e47")));
    QThread::msleep(100); // let them reach the port's input queue
    quint32 dest[2] = {};
    QCOMPARE(m_link->read_registers(m_ctx, 0x8001, 4, dest), 4);
    QCOMPARE(m_pty->read(8).size(), 8);
    QVERIFY(m_pty->write(QByteArray::fromHex("05030800000001000000023ce6")));
    QCOMPARE(finishTransaction(*m_link, m_ctx), 4);
    QCOMPARE(dest[0], 1u);
    QCOMPARE(dest[1], 2u);
}

void TstModbusLink::farSideClosingMidReply()
{
    quint32 dest[2] = {7, 7};
    QCOMPARE(m_link->read_registers(m_ctx, 0x8001, 4, dest), 4);
    QCOMPARE(m_pty->read(8).size(), 8);
    QVERIFY(m_pty->write(QByteArray::fromHex("050308000186")));
    QCOMPARE(pollUntilReceived(*m_link, m_ctx, 6), int(modbus::ReplyIncomplete));
    m_pty->closeMaster();

    // The port is reopened (and fails: the terminal is gone) every cycle
    // until the time-out count ends the transaction.
    QCOMPARE(finishTransaction(*m_link, m_ctx), int(modbus::ReplyTimedOut));
    QCOMPARE(dest[0], 7u);
    const QStringList log = TestDir::logTexts();
    QVERIFY(log.contains(" ser_select Some kind of error"));
    QVERIFY(log.contains(QString("ERROR Can't open the device %1 (%2)")
                             .arg(m_pty->slaveName(), QString::fromLocal8Bit(std::strerror(ENOENT)))));
}

void TstModbusLink::openFailuresAreLogged()
{
    TestDir::clearLog();
    CModbus other;
    ModbusCtx *missing = other.new_rtu("ttyNOPE", 19200, 'N', 8, 1, 5);
    QCOMPARE(other.connect(missing), -1);
    QCOMPARE(TestDir::logTexts(), QStringList{QString("ERROR Can't open the device ttyNOPE (%1)")
                                                  .arg(QString::fromLocal8Bit(std::strerror(ENOENT)))});
    other.free(missing);

    // The port is held by m_ctx: a second link is told it is in use.
    TestDir::clearLog();
    ModbusCtx *busy = other.new_rtu(m_pty->slaveName(), 19200, 'N', 8, 1, 5);
    QCOMPARE(other.connect(busy), -1);
    const QStringList log = TestDir::logTexts();
    QCOMPARE(log.size(), 1);
    QVERIFY2(log.first().contains("in use"), qPrintable(log.first()));
    other.free(busy);

    // Bit rate 14400 opens at 9600 and says so on the console.
    m_link->close(m_ctx);
    ModbusCtx *odd = other.new_rtu(m_pty->slaveName(), 14400, 'E', 8, 1, 5);
    StdoutCapture out;
    QCOMPARE(other.connect(odd), 0);
    QCOMPARE(out.text(), QString("WARNING Unknown baud rate 14400 for %1 (B9600 used)\n").arg(m_pty->slaveName()));
    struct termios t {};
    QCOMPARE(tcgetattr(m_pty->master(), &t), 0);
    QCOMPARE(cfgetospeed(&t), speed_t(B9600));
    QVERIFY(t.c_iflag & INPCK);
    other.free(odd);
}

void TstModbusLink::contextRules()
{
    CModbus link;
    QVERIFY(!link.new_rtu("ttyS0", 19200, 'X', 8, 1, 5));
    QVERIFY(!link.new_rtu("ttyS0", 19200, 'N', 8, 1, 0));
    QVERIFY(!link.new_rtu("ttyS0", 19200, 'N', 8, 1, 248));
    QVERIFY(!link.new_rtu("/dev/" + QString(4091, 'x'), 19200, 'N', 8, 1, 5)); // 4096 characters
    // A by-id name is long.
    ModbusCtx *ctx = link.new_rtu("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ9XY-if00-port0", 19200, 'O', 8, 2,
                                  247);
    QVERIFY(ctx);
    QCOMPARE(ctx->scopeSequence, quint8(1));
    QVERIFY(!ctx->port.isOpen());
    QCOMPARE(link.set_slave(ctx, 0), -1);
    QCOMPARE(link.set_slave(ctx, 248), -1);
    QCOMPARE(ctx->slave, 247);
    QCOMPARE(link.set_slave(ctx, 1), 0);
    QCOMPARE(ctx->slave, 1);
    link.free(ctx);
}

QTEST_GUILESS_MAIN(TstModbusLink)
#include "tst_modbuslink.moc"
