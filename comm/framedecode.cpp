/*
 * Turns one captured frame into text for the communication monitor: a hex dump, a TX/RX label, a
 * link label and one decoded line. describe picks a decoder by link. The serial Modbus decoder
 * checks length and CRC, then hands the body without CRC to a request reader or a reply reader,
 * chosen by direction. The Modbus TCP decoder checks the MBAP header and passes the PDU to those
 * same two readers. The keypad and CAN decoders check their own layouts. Every reader checks a
 * length before reading the fields behind it, so a bad frame is reported as a length fault instead
 * of being read past its end.
 */
#include "framedecode.h"
#include "registermap.h"

#include "autocan.h"
#include "canframe.h"
#include "keybusframe.h"
#include "modbusframe.h"

#include <QCoreApplication>
#include <cmath>
#include <QStringList>

namespace framedecode {
namespace {


// A decoded frame is read on screen, in the language of the program's texts.
QString T(const char *source)
{
    return QCoreApplication::translate("framedecode", source);
}

// Big-endian 16-bit read: bytes 80 00 give 0x8000 = 32768.
int be16(const quint8 *p)
{
    return (p[0] << 8) | p[1];
}

// Big-endian 32-bit read kept signed, so bytes FF FF FF FE give -2.
qint32 be32(const quint8 *p)
{
    return qint32((quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]));
}

// Little-endian counterpart of be32, used for CAN values and scope samples.
qint32 le32(const quint8 *p)
{
    return qint32(quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24));
}

QString hexNumber(quint32 value, int width)
{
    // Only the digits are uppercased, so the prefix stays "0x": (0x1a, 2) gives "0x1A".
    return QStringLiteral("0x") + QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
}

QString hex4(int value)
{
    return hexNumber(quint32(value), 4);
}

QString groupIndex(int group, int index)
{
    // Zero-padded decimal pair: (3, 7) gives "03:07".
    return QStringLiteral("%1:%2").arg(group, 2, 10, QLatin1Char('0')).arg(index, 2, 10, QLatin1Char('0'));
}

QString addressText(int address)
{
    const QString code = parameterCode(address);
    // Gives the raw address, plus the parameter code in brackets when parameterCode finds one,
    // e.g. "0x8000 (03:07)".
    return code.isEmpty() ? hex4(address) : hex4(address) + QStringLiteral(" (") + code + QLatin1Char(')');
}

// Register pairs as the drive's 32-bit parameters, high word first; an odd
// count is shown register by register.
QString registerValues(const quint8 *data, int registers)
{
    QStringList values;
    // Two registers 00 01 00 02 give one value, 65538; three registers give three separate hex
    // words.
    if (registers % 2 == 0) {
        for (int k = 0; k < registers / 2; ++k)
            values << QString::number(be32(data + 4 * k));
    } else {
        for (int k = 0; k < registers; ++k)
            values << hex4(be16(data + 2 * k));
    }
    return values.join(QStringLiteral(", "));
}

QString functionName(int function)
{
    switch (function) {
    case modbus::ReadHoldingRegisters: return T(QT_TRANSLATE_NOOP("framedecode", "read"));
    case modbus::WriteMultipleRegisters: return T(QT_TRANSLATE_NOOP("framedecode", "write"));
    case modbus::ScopeSample: return T(QT_TRANSLATE_NOOP("framedecode", "scope sample"));
    // Any other function code is shown as its number, e.g. "function 0x41".
    default: return T(QT_TRANSLATE_NOOP("framedecode", "function ")) + hexNumber(quint32(function), 2);
    }
}

QString scaled(qint32 raw, quint8 format)
{
    // The format byte picks both the scaling and the number of decimals, through the modbus
    // helpers.
    return QString::number(modbus::scopeValue(raw, format), 'f', modbus::scopeDecimals(format));
}

QString lengthFault(const QString &what, int length, int expected)
{
    // Callers pass sizes with the CRC added back, so the counts match the bytes on the wire.
    return T(QT_TRANSLATE_NOOP("framedecode", "%1: %2 bytes, expected %3")).arg(what).arg(length).arg(expected);
}

QString modbusRequest(const quint8 *b, int n)
{
    // Here n is the body length with the CRC stripped; b[0] is the station and b[1] the function.
    const QString station = T(QT_TRANSLATE_NOOP("framedecode", "station %1 ")).arg(b[0]);
    switch (b[1]) {
    case modbus::ReadHoldingRegisters:
        // A read request has a fixed size; the register address is at bytes 2-3 and the register
        // count at bytes 4-5.
        if (n != modbus::ReadRequestLength)
            return station + lengthFault(T(QT_TRANSLATE_NOOP("framedecode", "read request")), n + modbus::CrcLength,
                                         modbus::ReadRequestLength + modbus::CrcLength);
        return station + T(QT_TRANSLATE_NOOP("framedecode", "read %1 registers at %2")).arg(be16(b + 4)).arg(addressText(be16(b + 2)));
    case modbus::WriteMultipleRegisters: {
        // The header must be present before the quantity at bytes 4-5 and the byte count at b[6]
        // can be read.
        if (n < modbus::WriteRequestHeaderLength)
            return station + lengthFault(T(QT_TRANSLATE_NOOP("framedecode", "write request")), n + modbus::CrcLength,
                                         modbus::WriteRequestHeaderLength + modbus::CrcLength);
        const int quantity = be16(b + 4);
        // Each register adds two bytes: 2 registers need the header plus 4. The byte count at b[6]
        // must agree as well.
        const int expected = modbus::WriteRequestHeaderLength + 2 * quantity;
        if (n != expected || b[6] != 2 * quantity)
            return station + lengthFault(T(QT_TRANSLATE_NOOP("framedecode", "write request of %1 registers")).arg(quantity),
                                         n + modbus::CrcLength, expected + modbus::CrcLength);
        return station + T(QT_TRANSLATE_NOOP("framedecode", "write %1 registers at %2: %3"))
                             .arg(quantity)
                             .arg(addressText(be16(b + 2)))
                             .arg(registerValues(b + modbus::WriteRequestHeaderLength, quantity));
    }
    case modbus::ScopeSample: {
        if (n < modbus::ScopeHeaderLength)
            return station + lengthFault(T(QT_TRANSLATE_NOOP("framedecode", "scope request")), n + modbus::CrcLength,
                                         modbus::ScopeHeaderLength + modbus::CrcLength);
        // b[6] is the sample number and b[7] is the channel count; a count above MaxScopeChannels
        // is rejected even if the length fits.
        const int count = b[7];
        const int expected = modbus::ScopeHeaderLength + modbus::ScopeChannelLength * count;
        if (count > modbus::MaxScopeChannels || n != expected)
            return station + lengthFault(T(QT_TRANSLATE_NOOP("framedecode", "scope request of %1 channels")).arg(count),
                                         n + modbus::CrcLength, expected + modbus::CrcLength);
        QStringList channels;
        for (int k = 0; k < count; ++k) {
            const quint8 *c = b + modbus::ScopeHeaderLength + modbus::ScopeChannelLength * k;
            // In each channel entry, c[2] is the group and c[1] the index, shown as group:index.
            channels << groupIndex(c[2], c[1]);
        }
        return station + T(QT_TRANSLATE_NOOP("framedecode", "scope sample #%1, %2 channels %3")).arg(b[6]).arg(count).arg(
                             channels.join(QLatin1Char(' ')));
    }
    default:
        // n - 2 is the number of bytes after the station and function bytes.
        return station + functionName(b[1]) + T(QT_TRANSLATE_NOOP("framedecode", ", %1 data bytes")).arg(n - 2);
    }
}

QString modbusReply(const quint8 *b, int n)
{
    const QString station = T(QT_TRANSLATE_NOOP("framedecode", "station %1 ")).arg(b[0]);
    // With the exception flag set, the body has a fixed size. b[2] is the exception code, and the
    // function is named with the flag cleared.
    if (b[1] & modbus::ExceptionFlag) {
        if (n != modbus::ExceptionReplyLength - modbus::CrcLength)
            return station + lengthFault(T(QT_TRANSLATE_NOOP("framedecode", "exception reply")), n + modbus::CrcLength,
                                         modbus::ExceptionReplyLength);
        return station + T(QT_TRANSLATE_NOOP("framedecode", "refused %1: %2"))
                             .arg(functionName(b[1] & ~modbus::ExceptionFlag), modbus::exceptionText(b[2], true));
    }
    switch (b[1]) {
    case modbus::ReadHoldingRegisters: {
        // An odd byte count is reported first, but only when the body is long enough to hold b[2].
        if (n >= modbus::ReadReplyHeaderLength && b[2] % 2 != 0)
            return station + T(QT_TRANSLATE_NOOP("framedecode", "read reply: odd byte count %1")).arg(b[2]);
        // The expected size counts b[2] data bytes only when b[2] exists; otherwise it is just the
        // header plus CRC.
        if (n < modbus::ReadReplyHeaderLength || n != modbus::ReadReplyHeaderLength + b[2])
            return station + lengthFault(T(QT_TRANSLATE_NOOP("framedecode", "read reply")), n + modbus::CrcLength,
                                         (n < modbus::ReadReplyHeaderLength ? 0 : b[2])
                                             + modbus::ReadReplyHeaderLength + modbus::CrcLength);
        const int registers = b[2] / 2;
        return station + T(QT_TRANSLATE_NOOP("framedecode", "read reply, %1 registers: %2"))
                             .arg(registers)
                             .arg(registerValues(b + modbus::ReadReplyHeaderLength, registers));
    }
    case modbus::WriteMultipleRegisters:
        if (n != modbus::WriteReplyLength - modbus::CrcLength)
            return station + lengthFault(T(QT_TRANSLATE_NOOP("framedecode", "write reply")), n + modbus::CrcLength, modbus::WriteReplyLength);
        return station + T(QT_TRANSLATE_NOOP("framedecode", "wrote %1 registers at %2")).arg(be16(b + 4)).arg(addressText(be16(b + 2)));
    case modbus::ScopeSample: {
        // The channel count is read only when the header is present. Otherwise it stays 0, so the
        // expected size is the bare header.
        const int count = n >= modbus::ScopeHeaderLength ? b[7] : 0;
        const int expected = modbus::ScopeHeaderLength
                             + (modbus::ScopeChannelLength + modbus::ScopeValueLength) * count;
        if (n < modbus::ScopeHeaderLength || count > modbus::MaxScopeChannels || n != expected)
            return station + lengthFault(T(QT_TRANSLATE_NOOP("framedecode", "scope reply")), n + modbus::CrcLength,
                                         expected + modbus::CrcLength);
        QStringList values;
        // The values follow all the channel entries. Each value is a little-endian 32-bit number,
        // with its format byte at v[4].
        const quint8 *v = b + modbus::ScopeHeaderLength + modbus::ScopeChannelLength * count;
        for (int k = 0; k < count; ++k, v += modbus::ScopeValueLength)
            values << scaled(le32(v), v[4]);
        return station + T(QT_TRANSLATE_NOOP("framedecode", "scope reply #%1, %2 values: %3"))
                             .arg(b[6])
                             .arg(count)
                             .arg(values.join(QStringLiteral(", ")));
    }
    default:
        return station + functionName(b[1]) + T(QT_TRANSLATE_NOOP("framedecode", " reply, %1 data bytes")).arg(n - 2);
    }
}

QString modbus(const CapturedFrame &f)
{
    const int length = f.length;
    const quint8 *b = f.bytes.data();
    // Station, function and CRC at least.
    if (length < 4)
        return T(QT_TRANSLATE_NOOP("framedecode", "broken: %1 bytes, too short for a frame")).arg(length);
    // The carried CRC is read low byte first from the last two bytes and compared with the CRC
    // computed over the bytes before them.
    if (!modbus::crcMatches(b, length)) {
        const quint16 computed = modbus::crc16(b, length - modbus::CrcLength);
        const int carried = b[length - 2] | (b[length - 1] << 8);
        return T(QT_TRANSLATE_NOOP("framedecode", "CRC error: frame carries %1, its bytes give %2 (station %3, %4)"))
            .arg(hex4(carried), hex4(computed))
            .arg(b[0])
            .arg(functionName(b[1] & ~modbus::ExceptionFlag));
    }
    // The CRC is stripped before the readers see the body; sent frames are read as requests and
    // received frames as replies.
    const int body = length - modbus::CrcLength;
    return f.direction == CapturedFrame::Sent ? modbusRequest(b, body) : modbusReply(b, body);
}

// An ADU as Modbus TCP carries it: MBAP header (transaction, protocol,
// length, unit), then the PDU read as the serial frame's without its CRC.
QString modbusTcp(const CapturedFrame &f)
{
    constexpr int Header = 6; // transaction, protocol, length
    const int length = f.length;
    const quint8 *b = f.bytes.data();
    // Header, unit and function at least.
    if (length < Header + 2)
        return T(QT_TRANSLATE_NOOP("framedecode", "broken: %1 bytes, too short for an ADU")).arg(length);
    const QString transaction = T(QT_TRANSLATE_NOOP("framedecode", "transaction %1, ")).arg(be16(b));
    // A nonzero protocol identifier means the ADU is not Modbus, so the rest is not read.
    const int protocol = be16(b + 2);
    if (protocol != 0)
        return transaction + T(QT_TRANSLATE_NOOP("framedecode", "not Modbus: protocol identifier %1")).arg(protocol);
    const int counted = be16(b + 4);
    // The header's length field counts from the unit byte onward. A 12-byte read request counts 6.
    // A truncated frame skips this check because its bytes were cut.
    if (!f.truncated && counted != length - Header)
        return transaction + T(QT_TRANSLATE_NOOP("framedecode", "broken: its header counts %1 bytes, it carries %2"))
                                 .arg(counted)
                                 .arg(length - Header);
    // The unit byte takes the station's place at b[0] for the request and reply readers.
    const quint8 *body = b + Header;
    return transaction + (f.direction == CapturedFrame::Sent ? modbusRequest(body, length - Header)
                                                             : modbusReply(body, length - Header));
}

QString keyBus(const CapturedFrame &f)
{
    const quint8 *b = f.bytes.data();
    // A display frame must be exactly FrameSize bytes and start with the Start and Length bytes.
    if (f.length != KeyBusFrame::FrameSize || b[0] != KeyBusFrame::Start || b[1] != KeyBusFrame::Length)
        return T(QT_TRANSLATE_NOOP("framedecode", "broken: %1 bytes, a display frame is %2 starting 88 0B"))
            .arg(f.length)
            .arg(KeyBusFrame::FrameSize);
    const quint16 computed = KeyBusFrame::checksum(b);
    // The checksum covers bytes 0..8; the carried sum is stored low byte at 9, high byte at 10.
    const quint16 carried = quint16(b[9] | (b[10] << 8));
    if (computed != carried)
        return T(QT_TRANSLATE_NOOP("framedecode", "checksum error: frame carries %1, its bytes give %2")).arg(hex4(carried), hex4(computed));
    // The five characters start at byte 2; NaN means they form no number.
    const double shown = KeyBusFrame::decodeDisplay(b + 2);
    if (std::isnan(shown))
        return T(QT_TRANSLATE_NOOP("framedecode", "display shows no number"));
    return T(QT_TRANSLATE_NOOP("framedecode", "display %1")).arg(shown);
}

QString can(const CapturedFrame &f)
{
    const quint8 *d = f.bytes.data();
    const int n = f.length;
    // An extended ID is shown with 8 hex digits and a standard ID with 3 followed by "std".
    const QString id = QStringLiteral("ID ") + hexNumber(f.canId, f.canExtended ? 8 : 3)
                       + (f.canExtended ? QStringLiteral(" ") : T(QT_TRANSLATE_NOOP("framedecode", " std ")));
    const QString tooShort = id + T(QT_TRANSLATE_NOOP("framedecode", "broken: %1 data bytes for a %2"));
    // Only sent frames to the request ID are read as requests. A read needs 4 bytes (index at
    // d[2], group at d[3]); a write needs 8, with its value little-endian at d[4].
    if (f.direction == CapturedFrame::Sent && f.canId == AutoCan::RequestId && n >= 1) {
        if (d[0] == canframe::ReadCommand)
            return n < 4 ? tooShort.arg(n).arg(T(QT_TRANSLATE_NOOP("framedecode", "read request")))
                         : id + T(QT_TRANSLATE_NOOP("framedecode", "read %1")).arg(groupIndex(d[3], d[2]));
        if (d[0] == canframe::WriteCommand)
            return n < 8 ? tooShort.arg(n).arg(T(QT_TRANSLATE_NOOP("framedecode", "write request")))
                         : id + T(QT_TRANSLATE_NOOP("framedecode", "write %1 = %2")).arg(groupIndex(d[3], d[2])).arg(le32(d + 4));
    }
    // Only the low 16 bits of a received ID are compared with the drive's reply ID, so the upper
    // bits may hold anything.
    if (f.direction == CapturedFrame::Received && (f.canId & 0xFFFF) == canframe::DriveReplyId && n >= 1) {
        switch (d[0]) {
        case canframe::ReadCommand:
            return n < 8 ? tooShort.arg(n).arg(T(QT_TRANSLATE_NOOP("framedecode", "read reply")))
                         : id + T(QT_TRANSLATE_NOOP("framedecode", "read reply %1 = %2")).arg(groupIndex(d[3], d[2])).arg(le32(d + 4));
        case canframe::ErrorReport:
            return n < 2 ? tooShort.arg(n).arg(T(QT_TRANSLATE_NOOP("framedecode", "error report")))
                         : id + T(QT_TRANSLATE_NOOP("framedecode", "error report, code %1")).arg(d[1]);
        case canframe::WriteAck:
            return n < 4 ? tooShort.arg(n).arg(T(QT_TRANSLATE_NOOP("framedecode", "write acknowledgement")))
                         : id + T(QT_TRANSLATE_NOOP("framedecode", "write acknowledged %1")).arg(groupIndex(d[3], d[2]));
        default:
            break;
        }
    }
    // Anything that matched neither branch ends here, including a request-ID frame with another
    // command byte.
    return id + T(QT_TRANSLATE_NOOP("framedecode", "%1 data bytes, not the drive's protocol")).arg(n);
}

} // namespace

QString parameterCode(int address)
{
    int group = 0;
    int index = 0;
    // regmap fills group and index only for mapped addresses; the empty string lets addressText
    // leave out the brackets.
    if (!regmap::parameterAt(address, &group, &index))
        return QString();
    return groupIndex(group, index);
}

QString hexBytes(const CapturedFrame &frame)
{
    // Only the kept bytes are dumped, space-separated and uppercase; a cut frame gets a trailing
    // ellipsis.
    QString text = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(frame.bytes.data()), frame.length)
                                           .toHex(' ')
                                           .toUpper());
    if (frame.truncated)
        text += QStringLiteral(" …");
    return text;
}

QString directionText(const CapturedFrame &frame)
{
    return frame.direction == CapturedFrame::Sent ? QStringLiteral("TX") : QStringLiteral("RX");
}

QString linkText(const CapturedFrame &frame)
{
    switch (frame.link) {
    case CapturedFrame::Modbus: return QStringLiteral("RTU");
    case CapturedFrame::ModbusTcp: return QStringLiteral("TCP");
    case CapturedFrame::KeyBus: return QStringLiteral("KeyBus");
    case CapturedFrame::Can: return QStringLiteral("CAN");
    }
    // Reached only for a link value outside the enum, which gets an empty label.
    return QString();
}

QString describe(const CapturedFrame &frame)
{
    QString text;
    switch (frame.link) {
    case CapturedFrame::Modbus: text = modbus(frame); break;
    case CapturedFrame::ModbusTcp: text = modbusTcp(frame); break;
    case CapturedFrame::KeyBus: text = keyBus(frame); break;
    case CapturedFrame::Can: text = can(frame); break;
    }
    // The note gives the number of bytes kept, not the number that came.
    if (frame.truncated)
        text += T(QT_TRANSLATE_NOOP("framedecode", " (cut at %1 bytes)")).arg(frame.length);
    return text;
}

} // namespace framedecode
