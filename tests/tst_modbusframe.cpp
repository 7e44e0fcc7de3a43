/*
 * Tests the byte-level Modbus RTU helpers in the `modbus` namespace with no port: appending and
 * checking the CRC, building read, write and scope requests, judging a reply against the request
 * that asked for it, decoding the values, predicting reply lengths and pulling out exception
 * codes. Each data-driven test is a `_data` function that fills rows and a test function that
 * fetches them. Bytes are compared as hex, so a failure prints both frames readably. In the rows,
 * `checkReply` gives a count on success and a negative code per fault, and `decodeReply` is only
 * reached after that succeeds.
 */
#include "crcframe.h"
#include "modbusframe.h"

#include <QtTest>

// Frames as bytes: building requests and judging replies, with no port.
// Every CRC below was computed with a plain bitwise CRC-16/MODBUS, not with
// the tables under test; 01 03 00 00 00 01 -> 84 0A is the textbook vector.
class TstModbusFrame : public QObject
{
    Q_OBJECT

private slots:
    void crc_data();
    void crc();
    void requests_data();
    void requests();
    void replies_data();
    void replies();
    void expectedLengths();
    void exceptionCodes_data();
    void exceptionCodes();
};

using U32s = QVector<quint32>;
using Doubles = QVector<double>;

// Views the array's storage as unsigned bytes. The pointer lives only as long as the array is
// unchanged.
static const quint8 *bytes(const QByteArray &a)
{
    return reinterpret_cast<const quint8 *>(a.constData());
}

void TstModbusFrame::crc_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("crc");
    QTest::newRow("textbook read") << QByteArray::fromHex("010300000001") << QByteArray::fromHex("840a");
    QTest::newRow("read 0x8307 x10") << QByteArray::fromHex("05038307000a") << QByteArray::fromHex("5c0c");
    QTest::newRow("exception 83/02") << QByteArray::fromHex("058302") << QByteArray::fromHex("8130");
    QTest::newRow("single byte") << QByteArray::fromHex("01000000") << QByteArray::fromHex("01d8");
}

void TstModbusFrame::crc()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, crc);
    // Two zero bytes past the frame give `appendCrc` room for the CRC it writes after the given
    // length; it returns the new length, e.g. 6 + 2 = 8.
    QByteArray buffer = frame + QByteArray(2, '\0');
    QCOMPARE(modbus::appendCrc(reinterpret_cast<quint8 *>(buffer.data()), frame.size()), frame.size() + 2);
    QCOMPARE(buffer.right(2).toHex(), crc.toHex());
    QVERIFY(modbus::crcMatches(bytes(buffer), buffer.size()));
    // Flipping one bit of the first byte must make `crcMatches` fail, so it recomputes over the
    // data rather than trusting the last two bytes.
    buffer[0] = char(buffer[0] ^ 0x01);
    QVERIFY(!modbus::crcMatches(bytes(buffer), buffer.size()));
}

void TstModbusFrame::requests_data()
{
    QTest::addColumn<QByteArray>("built");
    QTest::addColumn<QByteArray>("expected");
    // Each builder fills `f` from the start and returns its byte count. `take` copies that many
    // bytes into the row before the next builder reuses the buffer.
    quint8 f[modbus::MaxFrameLength];
    auto take = [&f](int n) { return QByteArray(reinterpret_cast<const char *>(f), n); };

    QTest::newRow("read 10 registers at 0x8307") << take(modbus::buildReadRequest(f, 5, 0x8307, 10))
                                                 << QByteArray::fromHex("05038307000a");
    // 0x86A0 goes out as 86 a0. The frame carries address 80 01, count 00 02 and byte count 04
    // (two registers of two bytes).
    const quint16 regs[] = {0x0001, 0x86A0};
    QTest::newRow("write 2 registers, high byte first") << take(modbus::buildWriteRequest(f, 5, 0x8001, 2, regs))
                                                         << QByteArray::fromHex("05108001000204000186a0");
    // Code = group * 0x100 + index goes out index first.
    const int codes[] = {0x0002, 0x0103};
    QTest::newRow("scope, 2 channels, sequence 2") << take(modbus::buildScopeRequest(f, 5, 2, codes, 2))
                                                   << QByteArray::fromHex("05400000140002020a0102000001030100");
    // With no channel the frame is nine bytes: sequence 9 sits at offset 6 and a channel count of
    // 00 follows it.
    QTest::newRow("scope, no channel") << take(modbus::buildScopeRequest(f, 5, 9, codes, 0))
                                       << QByteArray::fromHex("054000001400090002");
}

void TstModbusFrame::requests()
{
    QFETCH(QByteArray, built);
    QFETCH(QByteArray, expected);
    QCOMPARE(built.toHex(), expected.toHex());
}

void TstModbusFrame::replies_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("result");
    QTest::addColumn<U32s>("registers");
    QTest::addColumn<Doubles>("samples");

    const QByteArray read4 = QByteArray::fromHex("050380010004");
    const QByteArray good = QByteArray::fromHex("050308000186a00000002a8e47");
    // The reply holds byte count 08, then two 32-bit high-first values: 000186a0 = 100000 and
    // 0000002a = 42. The result 4 is the register count, not the value count.
    QTest::newRow("read 4: 100000 and 42") << read4 << good << 4 << U32s{100000, 42} << Doubles{};
    // Twelve of thirteen bytes gives -1, so shortness is judged before the CRC is looked at.
    QTest::newRow("read 4: one byte short") << read4 << good.left(12) << -1 << U32s{} << Doubles{};
    QTest::newRow("read 4: function byte only") << read4 << good.left(2) << -1 << U32s{} << Doubles{};
    QTest::newRow("read 4: wrong CRC") << read4 << QByteArray::fromHex("050308000186a00000002a8e00") << -3 << U32s{}
                                       << Doubles{};
    QTest::newRow("exception 83/02, good CRC") << read4 << QByteArray::fromHex("0583028130") << -2 << U32s{}
                                               << Doubles{};
    // Length, then CRC: a damaged refusal is sent again like any damaged reply.
    QTest::newRow("exception 83/02, bad CRC") << read4 << QByteArray::fromHex("0583020000") << -3 << U32s{}
                                              << Doubles{};
    // A shared line: station 6 answers someone else with the same layout.
    QTest::newRow("valid reply from another station") << read4 << QByteArray::fromHex("060308000186a00000002a8103")
                                                      << -5 << U32s{} << Doubles{};
    QTest::newRow("exception from another station") << read4 << QByteArray::fromHex("0683027130") << -5 << U32s{}
                                                    << Doubles{};
    QTest::newRow("exception, 3 of 5 bytes") << read4 << QByteArray::fromHex("058302") << -1 << U32s{} << Doubles{};
    // The CRC is valid, but the byte count 06 disagrees with the eight bytes four registers need,
    // giving -2.
    QTest::newRow("byte count does not match") << read4 << QByteArray::fromHex("050306000186a00000002ac227") << -2
                                               << U32s{} << Doubles{};
    // Decoded against the request's layout this would be taken for data.
    QTest::newRow("answer to another function") << read4 << QByteArray::fromHex("050408000186a00000002a3f9d") << -2
                                                << U32s{} << Doubles{};
    // Three registers come back as byte count 06; only the first full 32-bit value, 100000, is
    // decoded, and the half-register 0007 yields nothing.
    QTest::newRow("read 3: the odd register is ignored")
        << QByteArray::fromHex("050380010003") << QByteArray::fromHex("050306000186a0000746dd") << 3 << U32s{100000}
        << Doubles{};

    const QByteArray write2 = QByteArray::fromHex("05108001000204000186a0");
    // A write reply echoes the address and quantity; the result is the quantity, 2.
    QTest::newRow("write 2: echo") << write2 << QByteArray::fromHex("051080010002384c") << 2 << U32s{} << Doubles{};
    // An echo of another write answers an earlier request.
    QTest::newRow("write 2: echo of 1") << write2 << QByteArray::fromHex("051080010001784d") << -6 << U32s{}
                                        << Doubles{};
    QTest::newRow("write 2: echo of another address")
        << write2 << withCrc(QByteArray::fromHex("051080040002")) << -6 << U32s{} << Doubles{};

    const QByteArray scope2 = QByteArray::fromHex("05400000140002020a0102000001030100");
    // The same raw value decodes to different scales, depending on the format byte given for each
    // channel.
    QTest::newRow("scope: -1234 by format 4 and 7")
        << scope2 << QByteArray::fromHex("05400000140002021201020000010301002efbffff042efbffff079d03") << 2 << U32s{}
        << Doubles{-12.34, -1234};
    QTest::newRow("scope: 12345 by format 3 and 5")
        << scope2 << QByteArray::fromHex("054000001400020212010200000103010039300000033930000005f5e3") << 2 << U32s{}
        << Doubles{1234.5, 12.345};
    // The reply carries a channel count of 01 where the request asked for 02, so it answers some
    // other request: -6.
    QTest::newRow("scope: channel count differs")
        << scope2 << QByteArray::fromHex("054000001400020112010200000103010039300000033930000005b1d0") << -6 << U32s{}
        << Doubles{};
    // The answer to the sample before (sequence 1, not 2).
    QTest::newRow("scope: another sequence")
        << scope2 << withCrc(QByteArray::fromHex("05400000140001021201020000010301002efbffff042efbffff07")) << -6
        << U32s{} << Doubles{};
    // A scope exchange with no channel succeeds with 0 and decodes nothing.
    QTest::newRow("scope: no channel") << QByteArray::fromHex("054000001400020002")
                                       << QByteArray::fromHex("054000001400020000a053") << 0 << U32s{} << Doubles{};
}

void TstModbusFrame::replies()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QFETCH(int, result);
    QFETCH(U32s, registers);
    QFETCH(Doubles, samples);

    // `decodeReply` takes no lengths, so it relies on `checkReply` having accepted the pair first;
    // failing rows stop here.
    QCOMPARE(modbus::checkReply(bytes(request), request.size(), bytes(reply), reply.size()), result);
    if (result < 0)
        return;
    // Sentinel values fill every slot, so the loop below shows exactly how many slots
    // `decodeReply` wrote.
    U32s decodedRegisters(4, 0xEEEEEEEEu);
    Doubles decodedSamples(4, 99.0);
    modbus::decodeReply(bytes(request), bytes(reply), decodedRegisters.data(), decodedSamples.data());
    // Exactly the values the reply carries, and nothing past them.
    for (int k = 0; k < 4; ++k) {
        QCOMPARE(decodedRegisters.at(k), k < registers.size() ? registers.at(k) : 0xEEEEEEEEu);
        QVERIFY(qFuzzyCompare(decodedSamples.at(k), k < samples.size() ? samples.at(k) : 99.0));
    }
}

void TstModbusFrame::expectedLengths()
{
    const QByteArray read10 = QByteArray::fromHex("05038307000a");
    const QByteArray scope4 = QByteArray::fromHex("05400000140002041201000000010000000100000001000000");
    // Reading 10 registers: 3 header bytes + 20 data bytes + 2 CRC bytes = 25.
    QCOMPARE(modbus::expectedReplyLength(bytes(read10), read10.size()), 25);
    // Four scope channels: 11 fixed bytes plus 9 per channel, 11 + 36 = 47.
    QCOMPARE(modbus::expectedReplyLength(bytes(scope4), scope4.size()), 9 * 4 + 11);
    const QByteArray write = QByteArray::fromHex("05108001000204000186a0");
    // A write reply is a fixed echo of eight bytes whatever the quantity.
    QCOMPARE(modbus::expectedReplyLength(bytes(write), write.size()), 8);
    // A reply turns into an exception reply once its function byte says so.
    const QByteArray exception = QByteArray::fromHex("0583");
    // With only the station byte received, the exception function byte is not yet seen, so the
    // normal length of 25 still holds.
    QCOMPARE(modbus::replyLength(bytes(read10), read10.size(), bytes(exception), 1), 25);
    // Once byte 0x83 arrives, the expected length drops to the five-byte exception reply.
    QCOMPARE(modbus::replyLength(bytes(read10), read10.size(), bytes(exception), 2), 5);
}

QTEST_GUILESS_MAIN(TstModbusFrame)
#include "tst_modbusframe.moc"

void TstModbusFrame::exceptionCodes_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("code");
    QTest::newRow("02 kept") << QByteArray::fromHex("0583028130") << 2;
    QTest::newRow("04 kept") << QByteArray::fromHex("0583040132") << 4;
    // A code with no name is still returned as its number.
    QTest::newRow("unnamed code kept by number") << QByteArray::fromHex("05830b4136") << 0x0B;
    // Zero means no code: the CRC is bad, the reply comes from another station, or it is not an
    // exception reply.
    QTest::newRow("bad CRC: no code") << QByteArray::fromHex("0583020000") << 0;
    QTest::newRow("another station: no code") << QByteArray::fromHex("0683027130") << 0;
    QTest::newRow("a normal reply: no code") << QByteArray::fromHex("050308000186a00000002a8e47") << 0;
}

void TstModbusFrame::exceptionCodes()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, code);
    const QByteArray read4 = QByteArray::fromHex("050380010004");
    // Every row is judged against the same four-register read request.
    QCOMPARE(modbus::exceptionCode(bytes(read4), read4.size(), bytes(reply), reply.size()), code);
}
