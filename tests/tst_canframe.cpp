/*
 * Table-driven checks of canframe::decode and canframe::answers, with no bus or adapter involved.
 * frameOf builds a received frame from an id, some bytes and a stated length. decode turns that
 * frame into a Reply holding a kind, group, index, value and error code, and the decode rows
 * compare each of these fields. The answers rows pass the decoded Reply, with a request packed
 * into a quint32, to answers, and check whether the reply settles that request. The rows pair a
 * reply's first byte with its kind: 0x10 for a read reply, 0x41 for a write acknowledgement and
 * 0x90 for an error report.
 */
#include "canframe.h"

#include <QtTest>

// What a received frame says, from the frame alone.
class TstCanFrame : public QObject
{
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void answers_data();
    void answers();
};

namespace {

// Builds an extended-id frame; length may differ from the bytes given so that rows can test a
// dataLength that disagrees with what the frame holds.
VCI_CAN_OBJ frameOf(quint32 id, const QByteArray &data, int length = -1)
{
    VCI_CAN_OBJ frame{};
    frame.id = id;
    frame.extendedFlag = 1;
    // A negative length takes the byte count, so answers rows need no length; an explicit 15 with
    // 8 bytes tests the over-long case.
    frame.dataLength = quint8(length < 0 ? data.size() : length);
    // At most 8 bytes fit the data array; the {} initialisation leaves every byte not copied at
    // zero.
    for (int i = 0; i < data.size() && i < 8; ++i)
        frame.data[i] = quint8(data[i]);
    return frame;
}

} // namespace

// Needed so that QTest::addColumn and QFETCH can carry canframe::Kind in the data table.
Q_DECLARE_METATYPE(canframe::Kind)

void TstCanFrame::decode_data()
{
    QTest::addColumn<quint32>("id");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("length");
    QTest::addColumn<canframe::Kind>("kind");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("index");
    QTest::addColumn<quint32>("value");
    QTest::addColumn<int>("code");

    using K = canframe::Kind;
    // Byte 2 is the index and byte 3 the group; the value bytes 40 e2 01 00, read low byte first,
    // give 0x0001E240 = 123456.
    const QByteArray read37 = QByteArray::fromHex("10000703" "40e20100");
    QTest::newRow("read reply, value low byte first") << 0x18FF1103u << read37 << 8 << K::ReadReply << 3 << 7 << 123456u << 0;
    QTest::newRow("only the low half of the id counts") << 0x00001103u << read37 << 8 << K::ReadReply << 3 << 7 << 123456u << 0;
    QTest::newRow("someone else's traffic") << 0x18FF1104u << read37 << 8 << K::None << 0 << 0 << 0u << 0;
    // The value bytes are past the frame's end: stale, not the drive's.
    QTest::newRow("read reply cut short") << 0x18FF1103u << read37 << 6 << K::None << 0 << 0 << 0u << 0;
    QTest::newRow("error report") << 0x18FF1103u << QByteArray::fromHex("9002") << 2 << K::ErrorReport << 0 << 0 << 0u << 2;
    QTest::newRow("error report without its code") << 0x18FF1103u << QByteArray::fromHex("9002") << 1 << K::None << 0 << 0 << 0u << 0;
    QTest::newRow("write acknowledgement") << 0x18FF1103u << QByteArray::fromHex("41000203") << 4 << K::WriteAck << 3 << 2 << 0u << 0;
    QTest::newRow("unknown command") << 0x18FF1103u << QByteArray::fromHex("7700020300000000") << 8 << K::None << 0 << 0 << 0u << 0;
    QTest::newRow("no data") << 0x18FF1103u << QByteArray() << 0 << K::None << 0 << 0 << 0u << 0;
    QTest::newRow("length above 8 is read as 8") << 0x18FF1103u << read37 << 15 << K::ReadReply << 3 << 7 << 123456u << 0;
}

void TstCanFrame::decode()
{
    QFETCH(quint32, id);
    QFETCH(QByteArray, data);
    QFETCH(int, length);
    QFETCH(canframe::Kind, kind);
    QFETCH(int, group);
    QFETCH(int, index);
    QFETCH(quint32, value);
    QFETCH(int, code);
    const canframe::Reply reply = canframe::decode(frameOf(id, data, length));
    QCOMPARE(int(reply.kind), int(kind));
    QCOMPARE(int(reply.group), group);
    QCOMPARE(int(reply.index), index);
    QCOMPARE(reply.value, value);
    QCOMPARE(int(reply.code), code);
}

void TstCanFrame::answers_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<quint32>("request"); // data bytes 0-3, byte 0 lowest
    QTest::addColumn<bool>("answers");

    // Packed low byte first, 0x03070010 is the bytes 10 00 07 03, the first four bytes of the
    // matching read reply.
    const quint32 read37 = 0x03070010;
    const quint32 write37 = 0x03070041;
    QTest::newRow("read reply for the read") << QByteArray::fromHex("1000070340e20100") << read37 << true;
    QTest::newRow("another index") << QByteArray::fromHex("1000080340e20100") << read37 << false;
    QTest::newRow("another group, same index") << QByteArray::fromHex("1000070040e20100") << read37 << false;
    QTest::newRow("acknowledgement for the write") << QByteArray::fromHex("41000703") << write37 << true;
    // An acknowledgement does not settle a read, nor a read reply a write.
    QTest::newRow("acknowledgement during a read") << QByteArray::fromHex("41000703") << read37 << false;
    QTest::newRow("read reply during a write") << QByteArray::fromHex("1000070340e20100") << write37 << false;
    QTest::newRow("error report answers nothing") << QByteArray::fromHex("9002") << read37 << false;
}

void TstCanFrame::answers()
{
    QFETCH(QByteArray, reply);
    QFETCH(quint32, request);
    QFETCH(bool, answers);
    // Every reply uses the same id, so only the data bytes decide each outcome.
    QCOMPARE(canframe::answers(canframe::decode(frameOf(0x18FF1103u, reply)), request), answers);
}

QTEST_GUILESS_MAIN(TstCanFrame)
#include "tst_canframe.moc"
