/*
 * Checks framedecode's monitor texts for captured frames. describe_data builds CapturedFrame rows
 * through makeFrame. Modbus rows come from rtu, which appends the CRC, or raw, which keeps the
 * bytes as written. Keypad frames come from keyBusFrame's encoder, and CAN frames from can, which
 * carries an identifier and an extended flag. describe compares framedecode::describe with each
 * row's text. columns checks the hex, direction and link columns, the truncation markers and the
 * parameterCode mapping.
 */
#include "crcframe.h"
#include "framedecode.h"
#include "keybusframe.h"
#include "modbusframe.h"

#include <QtTest>

#include <cstring>

// The monitor's decoded line for each kind of frame on the three links, and
// for the broken ones a line carries when a reply is cut, corrupted or does
// not fit its own layout.  The CRC is appended by the tested CRC routine
// (its own vectors are checked elsewhere) unless the row says "raw".
class TstFrameDecode : public QObject
{
    Q_OBJECT

private slots:
    void describe_data();
    void describe();
    void columns();
};

namespace {

// Copies the bytes unchecked, so they must fit in f.bytes. Fields not set here, such as truncated,
// keep their defaults.
CapturedFrame makeFrame(CapturedFrame::Link link, CapturedFrame::Direction direction, const QByteArray &bytes,
                        quint32 canId = 0, bool extended = false)
{
    CapturedFrame f;
    f.link = link;
    f.direction = direction;
    f.length = quint16(bytes.size());
    std::memcpy(f.bytes.data(), bytes.constData(), size_t(bytes.size()));
    f.canId = canId;
    f.canExtended = extended;
    return f;
}

// The value goes first into five display characters with the given decimals, then into a full
// frame of FrameSize bytes with its checksum.
QByteArray keyBusFrame(double value, int decimals)
{
    quint8 chars[5];
    quint8 frame[KeyBusFrame::FrameSize];
    KeyBusFrame::encodeValue(value, decimals, chars);
    KeyBusFrame::encode(chars, frame);
    return QByteArray(reinterpret_cast<const char *>(frame), KeyBusFrame::FrameSize);
}

} // namespace

// Lets QTest::addColumn and QFETCH carry CapturedFrame by value.
Q_DECLARE_METATYPE(CapturedFrame)

void TstFrameDecode::describe_data()
{
    QTest::addColumn<CapturedFrame>("frame");
    QTest::addColumn<QString>("text");
    const auto tx = CapturedFrame::Sent;
    const auto rx = CapturedFrame::Received;
    auto rtu = [](CapturedFrame::Direction d, const char *hex) {
        return makeFrame(CapturedFrame::Modbus, d, withCrc(QByteArray::fromHex(hex)));
    };
    auto raw = [](CapturedFrame::Direction d, const char *hex) {
        return makeFrame(CapturedFrame::Modbus, d, QByteArray::fromHex(hex));
    };

    // Requests.
    QTest::newRow("read 10 registers of 03:07") << rtu(tx, "05038307000a")
                                               << "station 5 read 10 registers at 0x8307 (03:07)";
    QTest::newRow("write one parameter") << rtu(tx, "0510800100020400000063")
                                         << "station 5 write 2 registers at 0x8001 (00:01): 99";
    QTest::newRow("write odd count, off the parameter map") << rtu(tx, "051000100001021234")
                                                            << "station 5 write 1 registers at 0x0010: 0x1234";
    QTest::newRow("scope request, two channels") << rtu(tx, "05400000140002020a0100070001020700")
                                                 << "station 5 scope sample #2, 2 channels 07:00 07:02";
    QTest::newRow("another function") << rtu(tx, "052b0e01") << "station 5 function 0x2B, 2 data bytes";
    // Broken requests.
    QTest::newRow("read request one byte long") << rtu(tx, "05038307000a00")
                                                << "station 5 read request: 9 bytes, expected 8";
    // The byte count announces 4 data bytes but only 2 follow, giving 11 bytes against 13.
    QTest::newRow("write shorter than its byte count") << rtu(tx, "051080010002040000")
                                                       << "station 5 write request of 2 registers: 11 bytes, expected 13";
    QTest::newRow("scope request of 9 channels") << rtu(tx, "054000001400020926")
                                                 << "station 5 scope request of 9 channels: 11 bytes, expected 47";
    // The CRC is read low byte first, so the trailing 5c 0d gives 0x0D5C. The correct bytes 5C 0C,
    // seen in columns, give 0x0C5C.
    QTest::newRow("CRC flipped") << raw(tx, "05038307000a5c0d")
                                 << "CRC error: frame carries 0x0D5C, its bytes give 0x0C5C (station 5, read)";

    // Replies.
    QTest::newRow("read reply, two parameters, one negative") << rtu(rx, "05030800000032fffffffd")
                                                              << "station 5 read reply, 4 registers: 50, -3";
    QTest::newRow("read reply of one register") << rtu(rx, "050302abcd") << "station 5 read reply, 1 registers: 0xABCD";
    QTest::newRow("write reply") << rtu(rx, "051080010002") << "station 5 wrote 2 registers at 0x8001 (00:01)";
    // 0x83 is read (0x03) with the exception bit set. Code 02 has a name, while 0B in the next row
    // has none and is shown only in hex.
    QTest::newRow("exception in words") << rtu(rx, "058302")
                                        << "station 5 refused read: illegal data address (02)";
    QTest::newRow("exception, unknown code") << rtu(rx, "05900b")
                                             << "station 5 refused write: exception (0B)";
    // The value bytes 88 13 00 00, little-endian, are 5000; in hundredths that is 50.00.
    QTest::newRow("scope reply, one value in hundredths")
        << rtu(rx, "054000001400020106010007008813000004") << "station 5 scope reply #2, 1 values: 50.00";
    QTest::newRow("scope reply, negative tenths and plain")
        << rtu(rx, "0540000014000702120100070001020700f6ffffff030700000000")
        << "station 5 scope reply #7, 2 values: -1.0, 7";
    // Broken replies.
    QTest::newRow("read reply cut short, CRC good") << rtu(rx, "05030800000032")
                                                    << "station 5 read reply: 9 bytes, expected 13";
    QTest::newRow("read reply with odd byte count") << rtu(rx, "050303000102")
                                                    << "station 5 read reply: odd byte count 3";
    QTest::newRow("exception reply too long") << rtu(rx, "05830200") << "station 5 exception reply: 6 bytes, expected 5";
    QTest::newRow("scope reply missing its values") << rtu(rx, "05400000140002010601000700")
                                                    << "station 5 scope reply: 15 bytes, expected 20";
    QTest::newRow("two bytes before a time-out") << raw(rx, "0503") << "broken: 2 bytes, too short for a frame";
    QTest::newRow("nothing") << raw(rx, "") << "broken: 0 bytes, too short for a frame";
    // The last two bytes, 00 ff, read low first as 0xFF00. The station and function come from the
    // first two bytes even though the CRC fails.
    QTest::newRow("noise with a wrong CRC") << raw(rx, "ff00ff00ff")
                                            << "CRC error: frame carries 0xFF00, its bytes give 0xB001 (station 255, function 0x00)";

    // Keypad bus.
    QTest::newRow("display 12.34") << makeFrame(CapturedFrame::KeyBus, rx, keyBusFrame(12.34, 2)) << "display 12.34";
    QTest::newRow("display -12.5") << makeFrame(CapturedFrame::KeyBus, rx, keyBusFrame(-12.5, 1)) << "display -12.5";
    QByteArray badSum = keyBusFrame(12.34, 2);
    // Flips one bit of the checksum's low byte. The expected text is built from the damaged bytes
    // and from KeyBusFrame::checksum, so the row names no fixed checksum.
    badSum[9] = char(badSum[9] ^ 0x01);
    // Four uppercase hex digits, with the prefix kept as a lowercase 0x.
    auto hex4 = [](int v) { return QStringLiteral("0x%1").arg(v, 4, 16, QLatin1Char('0')).toUpper().replace("0X", "0x"); };
    QTest::newRow("display checksum wrong")
        << makeFrame(CapturedFrame::KeyBus, rx, badSum)
        << QStringLiteral("checksum error: frame carries %1, its bytes give %2")
               .arg(hex4(quint8(badSum[9]) | (quint8(badSum[10]) << 8)),
                    hex4(KeyBusFrame::checksum(reinterpret_cast<const quint8 *>(badSum.constData()))));
    QTest::newRow("display frame cut") << makeFrame(CapturedFrame::KeyBus, rx, keyBusFrame(1, 0).left(7))
                                       << "broken: 7 bytes, a display frame is 11 starting 88 0B";

    // CAN.
    auto can = [](CapturedFrame::Direction d, quint32 id, bool ext, const char *hex) {
        return makeFrame(CapturedFrame::Can, d, QByteArray::fromHex(hex), id, ext);
    };
    QTest::newRow("CAN read request") << can(tx, 0x18FF0524, true, "10000703") << "ID 0x18FF0524 read 03:07";
    // The value bytes 63 00 00 00 are little-endian 99; in the read reply, 40 e2 01 00 gives
    // 123456.
    QTest::newRow("CAN write request") << can(tx, 0x18FF0524, true, "4100010363000000")
                                       << "ID 0x18FF0524 write 03:01 = 99";
    QTest::newRow("CAN read reply") << can(rx, 0x18FF1103, true, "1000070340e20100")
                                    << "ID 0x18FF1103 read reply 03:07 = 123456";
    QTest::newRow("CAN error report") << can(rx, 0x18FF1103, true, "9002") << "ID 0x18FF1103 error report, code 2";
    QTest::newRow("CAN write acknowledged") << can(rx, 0x18FF1103, true, "41000103")
                                            << "ID 0x18FF1103 write acknowledged 03:01";
    QTest::newRow("CAN read reply without its value") << can(rx, 0x18FF1103, true, "100007")
                                                      << "ID 0x18FF1103 broken: 3 data bytes for a read reply";
    // A standard 11-bit ID is shown with "std" and not taken as the drive's protocol.
    QTest::newRow("CAN someone else's frame") << can(rx, 0x123, false, "010203")
                                              << "ID 0x123 std 3 data bytes, not the drive's protocol";
}

void TstFrameDecode::describe()
{
    QFETCH(CapturedFrame, frame);
    QFETCH(QString, text);
    QCOMPARE(framedecode::describe(frame), text);
}

void TstFrameDecode::columns()
{
    CapturedFrame f = makeFrame(CapturedFrame::Modbus, CapturedFrame::Sent, withCrc(QByteArray::fromHex("05038307000a")));
    // withCrc appended 5C 0C, the low byte first.
    QCOMPARE(framedecode::hexBytes(f), QStringLiteral("05 03 83 07 00 0A 5C 0C"));
    QCOMPARE(framedecode::directionText(f), QStringLiteral("TX"));
    QCOMPARE(framedecode::linkText(f), QStringLiteral("RTU"));
    // A truncated frame gets a note with its length in describe and an ellipsis in the hex column.
    f.truncated = true;
    QVERIFY(framedecode::describe(f).endsWith(" (cut at 8 bytes)"));
    QVERIFY(framedecode::hexBytes(f).endsWith(QStringLiteral(" …")));

    // Group and index are shown in decimal. Group 100 and anything below 0x8000 have no code and
    // give an empty string.
    QCOMPARE(framedecode::parameterCode(0x8000), QStringLiteral("00:00"));
    QCOMPARE(framedecode::parameterCode(0x8000 + 99 * 0x100 + 255), QStringLiteral("99:255"));
    QCOMPARE(framedecode::parameterCode(0x8000 + 100 * 0x100), QString());
    QCOMPARE(framedecode::parameterCode(0x7FFF), QString());
}

QTEST_GUILESS_MAIN(TstFrameDecode)
#include "tst_framedecode.moc"
