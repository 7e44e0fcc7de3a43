/*
 * Puts Modbus frames on a port and brings the answers back, for a serial line and for TCP. RTU
 * appends the CRC, leaves reception to rtu_select and drains stray bytes before each request. TCP
 * wraps each frame in an MBAP header with a new transaction number. fetch collects the stream in
 * m_in and cuts it into whole ADUs; bodies from the current transaction gather in m_answer.
 * receive then feeds these bodies into the port's read buffer in pieces, so the link sees station
 * + PDU just as on a serial line. reset must follow a change of connection, because m_in and
 * m_answer hold bytes from the old one.
 */
#include "modbustransport.h"

#include "modbusframe.h"

#include <cerrno>
#include <cstring>

namespace {

int be16(const char *p)
{
    // Each char is cast through quint8 so its sign does not spill into the result.
    return (quint8(p[0]) << 8) | quint8(p[1]);
}

// Moves up to `maximum` bytes of `from` into the port's read buffer.
int handOn(RtuPort &port, QByteArray &from, int maximum)
{
    // Hands on the smallest of `maximum`, the buffer size and what is waiting; the rest stays in
    // `from` for the next call. It returns 1 or 0 in the manner of rtu_select.
    const int n = qMin(qMin(maximum, int(RtuPort::ReadBufferSize)), from.size());
    if (n <= 0)
        return 0;
    std::memcpy(port.readBuffer, from.constData(), size_t(n));
    port.readCount = n;
    from.remove(0, n);
    return 1;
}

} // namespace

std::unique_ptr<ModbusTransport> ModbusTransport::create(Kind kind)
{
    // Any kind other than Tcp gets the serial transport.
    if (kind == Tcp)
        return std::make_unique<TcpTransport>();
    return std::make_unique<RtuTransport>();
}

int RtuTransport::checkLength() const
{
    return modbus::CrcLength;
}

int RtuTransport::send(RtuPort &port, const quint8 *frame, int length)
{
    // Leaves room for the CRC after the longest frame; a longer frame is refused before anything
    // is copied.
    quint8 bytes[modbus::MaxFrameLength + modbus::CrcLength];
    if (length < 2 || length > modbus::MaxFrameLength)
        return -1;
    std::memcpy(bytes, frame, size_t(length));
    const int frameLength = modbus::appendCrc(bytes, length);
    // A short write counts as a failure, and the frame is logged only once it was written whole.
    if (port.serial->write(bytes, frameLength) != frameLength)
        return -1;
    FrameLog::instance().record(CapturedFrame::Modbus, CapturedFrame::Sent, bytes, frameLength);
    return frameLength;
}

int RtuTransport::receive(RtuPort &port, int maximum, int waitMs)
{
    return rtu_select(port, maximum, waitMs);
}

int RtuTransport::dropPending(RtuPort &port)
{
    // Bytes already sitting in the read buffer count as dropped too.
    int dropped = port.readCount;
    port.readCount = 0;
    quint8 stray[RtuPort::ReadBufferSize];
    // Bounded: a line that babbles without end must not hold the request.
    for (int round = 0; round < 8; ++round) {
        const int n = port.serial->read(stray, int(sizeof stray), 0);
        if (n <= 0)
            break;
        dropped += n;
        FrameLog::instance().record(CapturedFrame::Modbus, CapturedFrame::Received, stray, n);
    }
    port.serial->discardInput();
    return dropped;
}

int TcpTransport::send(RtuPort &port, const quint8 *frame, int length)
{
    if (length < 2 || length > MaxAduBody)
        return -1;
    // The number is raised before it is used, so every send, a re-send too, gets a new one; after
    // 65535 it wraps to 0.
    ++m_transaction;
    // Six header bytes: transaction, protocol (left 0) and length. The unit is the frame's first
    // byte and completes the seven-byte MBAP, so a 6-byte request gives length 6 and a 12-byte
    // ADU.
    QByteArray adu(6, '\0');
    adu[0] = char(m_transaction >> 8);
    adu[1] = char(m_transaction & 0xFF);
    adu[4] = char(length >> 8);
    adu[5] = char(length & 0xFF);
    adu.append(reinterpret_cast<const char *>(frame), length);
    const auto *bytes = reinterpret_cast<const quint8 *>(adu.constData());
    if (port.serial->write(bytes, adu.size()) != adu.size())
        return -1;
    FrameLog::instance().record(CapturedFrame::ModbusTcp, CapturedFrame::Sent, bytes, adu.size());
    return adu.size();
}

int TcpTransport::fetch(RtuPort &port, int waitMs)
{
    char bytes[RtuPort::ReadBufferSize];
    const int n = port.serial->read(reinterpret_cast<quint8 *>(bytes), int(sizeof bytes), waitMs);
    if (n < 0) {
        // Whatever was cut off belongs to the connection that is gone.
        m_in.clear();
        return -1;
    }
    m_in.append(bytes, n);
    FrameLog &log = FrameLog::instance();
    // A header is judged as soon as its seven bytes are in, before the rest of the ADU arrives, so
    // a bogus length is never waited on.
    while (m_in.size() >= MbapLength) {
        const quint16 transaction = quint16(be16(m_in.constData()));
        const int protocol = be16(m_in.constData() + 2);
        const int length = be16(m_in.constData() + 4);
        if (protocol != 0 || length < 2 || length > MaxAduBody) {
            m_fault = QStringLiteral("answers, but not in Modbus TCP (protocol identifier %1, length %2)")
                          .arg(protocol)
                          .arg(length);
            log.record(CapturedFrame::ModbusTcp, CapturedFrame::Received,
                       reinterpret_cast<const quint8 *>(m_in.constData()), m_in.size());
            m_in.clear();
            port.serial->closeWithError(EPROTO, m_fault);
            return -1;
        }
        // The length field counts the unit byte, the seventh header byte, so length 11 means 17
        // bytes in all.
        const int whole = 6 + length;
        if (m_in.size() < whole)
            break;
        log.record(CapturedFrame::ModbusTcp, CapturedFrame::Received, reinterpret_cast<const quint8 *>(m_in.constData()),
                   whole);
        // Only the current transaction's body is kept; any other is counted and dropped.
        if (transaction == m_transaction) {
            m_answer.append(m_in.constData() + 6, length);
            // The fault text is kept only until an answer arrives.
            m_fault.clear();
        } else {
            ++m_staleAnswers;
            log.count(FrameLog::LateAnswers);
        }
        m_in.remove(0, whole);
    }
    // Returns the raw bytes read, not the number of answers, and 0 when nothing came.
    return n;
}

void TcpTransport::reset()
{
    m_in.clear();
    m_answer.clear();
}

int TcpTransport::receive(RtuPort &port, int maximum, int waitMs)
{
    // Bytes left in the read buffer are served first, without reading.
    if (port.readCount > 0)
        return 1;
    // The connection is read only when no answer body is waiting.
    if (m_answer.isEmpty() && fetch(port, waitMs) < 0)
        return -1;
    return handOn(port, m_answer, maximum);
}

int TcpTransport::dropPending(RtuPort &port)
{
    int dropped = port.readCount + m_answer.size();
    port.readCount = 0;
    m_answer.clear();
    // Whole ADUs only: a partial one stays, the rest of it is on its way
    // and without its start the stream could not be cut into ADUs again.
    for (int round = 0; round < 8 && port.serial->isOpen(); ++round) {
        if (fetch(port, 0) <= 0)
            break;
    }
    // Answers of the current transaction found while draining are dropped and counted as well.
    dropped += m_answer.size();
    m_answer.clear();
    return dropped;
}
