/*
 * Turns Modbus requests into bytes and judges reply bytes without touching a port: a table-driven
 * CRC-16 built at compile time, three builders that fill a caller's buffer, and a chain of checks
 * on the reply. The link builds a request, then feeds the growing reply to mayStartReply to skip
 * stray bytes and to checkReply until it yields a quantity or a ReplyResult. replyLength sizes the
 * wait and switches to the short exception length as soon as a flagged function byte is in. Only
 * after checkReply returns a quantity may decodeReply read values, while exceptionCode and
 * exceptionText turn a refusal into words.
 */
#include "modbusframe.h"

#include <QCoreApplication>

#include <array>

namespace modbus {
namespace {

struct CrcTables {
    std::array<quint8, 256> low{};
    std::array<quint8, 256> high{};
};

// The usual pair of tables: the low and the high byte of the CRC of each
// byte value, so a step is two look-ups and no shifting.
constexpr CrcTables makeCrcTables()
{
    CrcTables t;
    // Each entry runs byte i through eight reflected shift-and-xor steps with 0xA001, so entry i
    // holds the CRC remainder of that byte alone, split into its low and high byte.
    for (int i = 0; i < 256; ++i) {
        quint16 crc = quint16(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
        t.low[size_t(i)] = quint8(crc & 0xFF);
        t.high[size_t(i)] = quint8(crc >> 8);
    }
    return t;
}

// Computed at compile time, so crc16 needs no first-use setup.
constexpr CrcTables Tables = makeCrcTables();

// Modbus sends addresses, quantities and registers high byte first; the result lies in 0..65535.
int be16(const quint8 *p)
{
    return (p[0] << 8) | p[1];
}

// Only the low 16 bits of `value` reach the frame; anything above is cut off by the casts.
void putBe16(quint8 *p, int value)
{
    p[0] = quint8(value >> 8);
    p[1] = quint8(value);
}

} // namespace

quint16 crc16(const quint8 *data, int length)
{
    // Both halves start at 0xFF, the 0xFFFF start value, so crc16 of zero bytes is 0xFFFF.
    quint8 low = 0xFF;
    quint8 high = 0xFF;
    for (int i = 0; i < length; ++i) {
        // One table step stands for eight shifts: the old high byte moves down into the low byte,
        // xored with the table entry chosen by low ^ data.
        const quint8 index = quint8(low ^ data[i]);
        low = quint8(high ^ Tables.low[index]);
        high = Tables.high[index];
    }
    return quint16((high << 8) | low);
}

int appendCrc(quint8 *frame, int length)
{
    // `frame` needs room for two more bytes; the low byte goes first, as on the line. A 6-byte
    // read request becomes 8 bytes.
    const quint16 crc = crc16(frame, length);
    frame[length] = quint8(crc & 0xFF);
    frame[length + 1] = quint8(crc >> 8);
    return length + CrcLength;
}

bool crcMatches(const quint8 *frame, int lengthWithCrc)
{
    // Fewer than two bytes cannot hold a CRC; exactly two bytes are checked against the CRC of an
    // empty body.
    if (lengthWithCrc < CrcLength)
        return false;
    const int body = lengthWithCrc - CrcLength;
    const quint16 crc = crc16(frame, body);
    return frame[body] == quint8(crc & 0xFF) && frame[body + 1] == quint8(crc >> 8);
}

int buildReadRequest(quint8 *frame, int slave, int address, int quantity)
{
    frame[0] = quint8(slave);
    frame[1] = ReadHoldingRegisters;
    putBe16(frame + 2, address);
    putBe16(frame + 4, quantity);
    return ReadRequestLength;
}

int buildWriteRequest(quint8 *frame, int slave, int address, int quantity, const quint16 *values)
{
    frame[0] = quint8(slave);
    frame[1] = WriteMultipleRegisters;
    putBe16(frame + 2, address);
    putBe16(frame + 4, quantity);
    // Two bytes per register: 3 registers give a count of 6 and a frame of 7 + 6 = 13 bytes before
    // the CRC.
    frame[6] = quint8(2 * quantity);
    for (int k = 0; k < quantity; ++k)
        putBe16(frame + WriteRequestHeaderLength + 2 * k, values[k]);
    return WriteRequestHeaderLength + 2 * quantity;
}

int buildScopeRequest(quint8 *frame, int slave, quint8 sequence, const int *codes, int count)
{
    frame[0] = quint8(slave);
    frame[1] = ScopeSample;
    for (int i = 0; i < 4; ++i)
        frame[2 + i] = ScopeHeader[i];
    frame[6] = sequence;
    frame[7] = quint8(count);
    // Four channels give 4 * 4 + 2 = 18.
    frame[8] = quint8(ScopeChannelLength * count + 2);
    quint8 *channel = frame + ScopeHeaderLength;
    for (int k = 0; k < count; ++k, channel += ScopeChannelLength) {
        // The code is group * 0x100 + index: index first, then group.
        channel[0] = ScopeChannelMark;
        // Group 2, index 5 is code 0x205, so the channel goes out as 01 05 02 00.
        channel[1] = quint8(codes[k] & 0xFF);
        channel[2] = quint8((codes[k] >> 8) & 0xFF);
        channel[3] = 0x00;
    }
    // Four channels give 9 + 16 = 25 bytes before the CRC.
    return ScopeHeaderLength + ScopeChannelLength * count;
}

int expectedReplyLength(const quint8 *request, int requestLength, int checkLength)
{
    // Without a function byte no length can be known; 0 tells callers that the request cannot be
    // sized.
    if (requestLength < 2)
        return 0;
    switch (request[1]) {
    case ReadHoldingRegisters: {
        if (requestLength < ReadRequestLength)
            return 0;
        // A quantity of 4 gives 3 + 8 + 2 = 13 bytes on RTU and 11 over TCP; a quantity above 125
        // gives 0.
        const int quantity = be16(request + 4);
        if (quantity > MaxReadQuantity)
            return 0;
        return ReadReplyHeaderLength + 2 * quantity + checkLength;
    }
    case WriteMultipleRegisters:
        // The write echo has a fixed size: station, function, address and quantity (6 bytes) plus
        // the check.
        return WriteReplyLength - CrcLength + checkLength;
    case ScopeSample: {
        if (requestLength < ScopeHeaderLength)
            return 0;
        const int n = request[7];
        if (n > MaxScopeChannels)
            return 0;
        // The reply echoes the header and channel list, then adds one 5-byte value per channel: 2
        // channels on RTU give 9 + 9 * 2 + 2 = 29.
        return ScopeHeaderLength + (ScopeChannelLength + ScopeValueLength) * n + checkLength;
    }
    default:
        return 0;
    }
}

static bool isException(const quint8 *request, const quint8 *reply, int received)
{
    // The refused function comes back with the flag added, so a refused 0x03 arrives as 0x83.
    return received >= 2 && reply[1] == quint8(request[1] + ExceptionFlag);
}

int replyLength(const quint8 *request, int requestLength, const quint8 *reply, int received, int checkLength)
{
    // Once byte 1 shows an exception, the reply is station, function and code plus the check,
    // whatever the request asked for.
    if (requestLength >= 2 && isException(request, reply, received))
        return ExceptionReplyLength - CrcLength + checkLength;
    return expectedReplyLength(request, requestLength, checkLength);
}

bool mayStartReply(const quint8 *request, int requestLength, const quint8 *reply, int received)
{
    // An empty buffer may begin an answer to any request of two or more bytes; a request too short
    // to carry a function matches nothing.
    if (requestLength < 2 || received < 1)
        return requestLength >= 2;
    // Each byte is judged only once it has arrived, so a partial reply passes while everything
    // received so far agrees.
    if (reply[0] != request[0])
        return false;
    if (received < 2)
        return true;
    if (isException(request, reply, received))
        return true;
    if (reply[1] != request[1])
        return false;
    switch (request[1]) {
    case ReadHoldingRegisters:
        // The byte count must be twice the requested quantity: 4 registers need 8.
        return received < 3 || (requestLength >= ReadRequestLength && reply[2] == 2 * be16(request + 4));
    case ScopeSample:
        return received < 8 || (requestLength >= ScopeHeaderLength && reply[7] == request[7]);
    default:
        return true;
    }
}

int checkReply(const quint8 *request, int requestLength, const quint8 *reply, int received, int checkLength)
{
    // The length comes first, so a 5-byte refusal is not waited on as if it were the full answer.
    const int expected = replyLength(request, requestLength, reply, received, checkLength);
    if (expected == 0)
        return ReplyRejected;
    if (received < expected)
        return ReplyIncomplete;
    // The CRC covers exactly `expected` bytes, so bytes past it are never read; over TCP the check
    // length is 0 and this step is skipped.
    if (checkLength > 0 && !crcMatches(reply, expected))
        return ReplyBadCrc;
    // A frame from another station counts as ReplyOtherStation only once its CRC is good; a
    // damaged frame is ReplyBadCrc.
    if (reply[0] != request[0])
        return ReplyOtherStation;
    // A refusal and a misfit both give ReplyRejected; exceptionCode tells the two apart.
    if (isException(request, reply, received))
        return ReplyRejected;
    // A well-formed frame that answers another function would be decoded
    // against the wrong layout: refuse it like a mismatched quantity.
    if (reply[1] != request[1])
        return ReplyRejected;

    switch (request[1]) {
    case ReadHoldingRegisters: {
        const int quantity = be16(request + 4);
        // A wrong byte count is a misfit (ReplyRejected), not a late answer.
        return reply[2] == 2 * quantity ? quantity : ReplyRejected;
    }
    case WriteMultipleRegisters: {
        // The echo names what was written: another address or quantity is
        // the answer to an earlier write.
        const int quantity = be16(request + 4);
        return be16(reply + 2) == be16(request + 2) && be16(reply + 4) == quantity ? quantity : ReplyStale;
    }
    case ScopeSample:
        // Bytes 2 to 7 come back as sent, the sequence number among them.
        for (int k = 2; k <= 7; ++k) {
            if (reply[k] != request[k])
                return ReplyStale;
        }
        // The channel count is the result, for example 2 for a two-channel sample.
        return int(request[7]);
    default:
        return ReplyRejected;
    }
}

int exceptionCode(const quint8 *request, int requestLength, const quint8 *reply, int received, int checkLength)
{
    // Running checkReply again means the code is read only from a complete frame of the right
    // station with a good CRC; a rejected reply that is not an exception gives 0.
    if (checkReply(request, requestLength, reply, received, checkLength) != ReplyRejected || !isException(request, reply, received))
        return 0;
    return reply[2];
}

QString exceptionText(int code, bool translated)
{
    // Two hex digits, zero-padded and upper case: code 2 gives "(02)".
    const QString number = QStringLiteral("(%1)").arg(code, 2, 16, QLatin1Char('0')).toUpper();
    // QT_TRANSLATE_NOOP only marks the texts for translation; they are translated when
    // `translated` is set, and a code outside the four keeps the word "exception".
    const char *name = QT_TRANSLATE_NOOP("modbus", "exception");
    switch (code) {
    case IllegalFunction:
        name = QT_TRANSLATE_NOOP("modbus", "illegal function");
        break;
    case IllegalDataAddress:
        name = QT_TRANSLATE_NOOP("modbus", "illegal data address");
        break;
    case IllegalDataValue:
        name = QT_TRANSLATE_NOOP("modbus", "illegal data value");
        break;
    case SlaveDeviceFailure:
        name = QT_TRANSLATE_NOOP("modbus", "device failure");
        break;
    default:
        break;
    }
    return (translated ? QCoreApplication::translate("modbus", name) : QString::fromLatin1(name)) + QLatin1Char(' ') +
           number;
}

int scopeDecimals(quint8 format)
{
    switch (format) {
    case ScopeTenths: return 1;
    case ScopeHundredths: return 2;
    case ScopeThousandths: return 3;
    default: return 0;
    }
}

double scopeValue(qint32 raw, quint8 format)
{
    // scopeDecimals gives 0 to 3 and indexes this array: raw 1234 with ScopeHundredths gives
    // 12.34, and an unknown format leaves raw unscaled.
    static const double divisors[] = {1, 10, 100, 1000};
    return raw / divisors[scopeDecimals(format)];
}

void decodeReply(const quint8 *request, const quint8 *reply, quint32 *registers, double *samples)
{
    switch (request[1]) {
    case ReadHoldingRegisters: {
        // Two registers make one parameter; a trailing odd register is ignored.
        const int values = be16(request + 4) / 2;
        const quint8 *p = reply + ReadReplyHeaderLength;
        for (int k = 0; k < values; ++k, p += 4)
            registers[k] = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
        break;
    }
    case ScopeSample: {
        const int n = request[7];
        // The values follow the echoed header and channel list, at 9 + 4 * n: with n = 2 they
        // start at byte 17.
        const quint8 *p = reply + ScopeHeaderLength + ScopeChannelLength * n;
        for (int k = 0; k < n; ++k, p += ScopeValueLength) {
            // Low byte first, unlike register data; the value is assembled unsigned and then
            // reinterpreted, so the top byte supplies the sign.
            const qint32 raw =
                qint32(quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24));
            samples[k] = scopeValue(raw, p[4]);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace modbus
