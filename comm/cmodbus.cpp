#include "cmodbus.h"
#include "framelog.h"
#include "tcpport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

using namespace modbus;

namespace {
constexpr int MaxAddress = 0xFFFF;

bool isValidAddress(int address)
{
    return address >= 0 && address <= MaxAddress;
}
} // namespace

ModbusCtx *CModbus::new_rtu(const QString &device, int baud, char parity, int dataBits, int stopBits, int slave)
{
    if (parity != 'N' && parity != 'E' && parity != 'O')
        return nullptr;
    if (!isValidSlave(slave) || device.toLocal8Bit().size() > RtuPort::MaxDeviceLength)
        return nullptr;
    auto *ctx = new ModbusCtx;
    ctx->port.device = device;
    ctx->port.baud = baud;
    ctx->port.dataBits = quint8(dataBits);
    ctx->port.stopBits = quint8(stopBits);
    ctx->port.parity = parity;
    ctx->slave = slave;
    ctx->scopeSequence = 1;
    return ctx;
}

ModbusCtx *CModbus::new_tcp(const QString &address, int unit)
{
    QString host;
    int number = 0;
    if (!isValidSlave(unit) || !TcpPort::splitAddress(address, &host, &number))
        return nullptr;
    auto *ctx = new ModbusCtx;
    ctx->port.device = address.trimmed();
    ctx->port.serial = std::make_unique<TcpPort>();
    ctx->transport = ModbusTransport::create(ModbusTransport::Tcp);
    ctx->slave = unit;
    ctx->scopeSequence = 1;
    return ctx;
}

int CModbus::connect(ModbusCtx *ctx)
{
    if (!ctx)
        return -1;
    RtuPort &port = ctx->port;
    const SerialPort &serial = *port.serial;
    // A server on the network is given as long to accept as an answer may
    // take, and never less than a second.
    if (auto *tcp = dynamic_cast<TcpPort *>(port.serial.get()))
        tcp->setConnectTimeoutMs(connectTimeoutMs(ctx->timing));
    ctx->transport->reset();
    switch (rtu_open(port, *this)) {
    case PortStep::Done:
        return 0;
    case PortStep::Open:
        WriteSysRecord(QString::asprintf("ERROR Can't open the device %s (%s)\n", port.device.toLocal8Bit().constData(),
                                         serial.errorString().toLocal8Bit().constData()));
        break;
    case PortStep::GetSettings:
        WriteSysRecord(QStringLiteral("GetCommState"));
        WriteSysRecord(QString::asprintf("ERROR Error getting configuration (LastError %d)\n", serial.errorCode()));
        break;
    case PortStep::ApplySettings:
        std::fprintf(stderr, "SetCommState\n%s\n", serial.errorString().toLocal8Bit().constData());
        break;
    }
    return -1;
}

std::unique_ptr<SerialPort> CModbus::connectServer(const QString &address, const LinkTiming &timing)
{
    auto port = std::make_unique<TcpPort>();
    port->setConnectTimeoutMs(connectTimeoutMs(timing));
    port->open(address);
    return port;
}

void CModbus::close(ModbusCtx *ctx)
{
    if (!ctx)
        return;
    ctx->port.closePort(*this);
    ctx->transport->reset();
}

void CModbus::free(ModbusCtx *ctx)
{
    if (!ctx)
        return;
    close(ctx);
    delete ctx;
}

int CModbus::set_slave(ModbusCtx *ctx, int slave)
{
    if (!ctx || !isValidSlave(slave))
        return -1;
    ctx->slave = slave;
    return 0;
}

LinkTiming LinkTiming::bounded() const
{
    LinkTiming t;
    t.timeoutMs = qBound(0, timeoutMs, MaxTimeoutMs);
    t.retries = qBound(0, retries, MaxRetries);
    t.gapMs = qBound(0, gapMs, MaxGapMs);
    return t;
}

qint64 CModbus::steadyMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

qint64 CModbus::responseTimeoutUs(const ModbusCtx &ctx, int requestLength, int replyLength, int marginMs)
{
    if (!ctx.transport->timedLine())
        return qint64(marginMs) * 1000;
    return responseTimeoutUs(ctx.port, requestLength, replyLength, marginMs);
}

qint64 CModbus::responseTimeoutUs(const RtuPort &port, int requestLength, int replyLength, int marginMs)
{
    // A port set to a rate outside the standard list runs at 9600.
    const qint64 baud = SerialPort::isStandardBaud(port.baud) ? port.baud : 9600;
    const qint64 bits = 1 + port.dataBits + (port.parity == 'N' ? 0 : 1) + (port.stopBits == 1 ? 1 : 2);
    // Both frames and the 3.5-character silence before each, in half
    // characters to stay in integers.
    const qint64 halfChars = 2 * qint64(requestLength + replyLength) + 2 * 7;
    return halfChars * bits * 1000000 / (2 * baud) + qint64(marginMs) * 1000;
}

qint64 CModbus::answerTimeoutUs(const ModbusCtx &ctx, int requestLength, int replyLength)
{
    return qMax(responseTimeoutUs(ctx, requestLength, replyLength), qint64(ctx.timing.timeoutMs) * 1000);
}

qint64 CModbus::wireTimeUs(const ModbusCtx &ctx, int bytes)
{
    return ctx.transport->timedLine() ? wireTimeUs(ctx.port, bytes) : 0;
}

qint64 CModbus::wireTimeUs(const RtuPort &port, int bytes)
{
    const qint64 baud = SerialPort::isStandardBaud(port.baud) ? port.baud : 9600;
    const qint64 bits = 1 + port.dataBits + (port.parity == 'N' ? 0 : 1) + (port.stopBits == 1 ? 1 : 2);
    return qint64(bytes) * bits * 1000000 / baud;
}

qint64 CModbus::answerDelayUs() const
{
    if (m_delayCount < DelaysBeforeOwnTimeout)
        return -1;
    const int n = qMin(m_delayCount, int(DelaysKept));
    qint64 recent[DelaysKept];
    std::copy(m_delays, m_delays + n, recent);
    std::nth_element(recent, recent + n / 2, recent + n);
    return recent[n / 2];
}

void CModbus::measureDelay(const ModbusCtx &ctx)
{
    // The answer to a request sent once: what its whole exchange took
    // beyond the two frames' wire time.
    if (m_triedAgain || m_sentAt <= 0)
        return;
    const qint64 delay = m_now() - m_sentAt - wireTimeUs(ctx, m_requestLength + m_checkLength + m_expected);
    m_delays[m_delayCount % DelaysKept] = qMax<qint64>(0, delay);
    ++m_delayCount;
}

int CModbus::fastestScopePeriodMs(const ModbusCtx &ctx, int channels, qint64 answerDelayUs)
{
    const int check = ctx.transport->checkLength();
    const int request = ScopeHeaderLength + ScopeChannelLength * channels + check;
    const int reply = ScopeHeaderLength + (ScopeChannelLength + ScopeValueLength) * channels + check;
    qint64 wire = responseTimeoutUs(ctx, request, reply) - qint64(TurnaroundMarginMs) * 1000;
    // The silence before the answer is in the wire time already.
    const qint64 silence = (responseTimeoutUs(ctx, 0, 0, 0) + 1) / 2;
    if (answerDelayUs > silence)
        wire += answerDelayUs - silence;
    return int((wire + 999) / 1000);
}

bool CModbus::canSend(const ModbusCtx &ctx)
{
    // A connection that is not made yet, or was refused or dropped, is made
    // again by the link's owner: the request is stored and sent then.
    return ctx.port.isOpen() || ctx.transport->connects();
}

int CModbus::read_registers(ModbusCtx *ctx, int address, int quantity, quint32 *dest)
{
    if (!ctx || !canSend(*ctx) || !isValidAddress(address) || quantity < 1 || quantity > MaxReadQuantity)
        return -1;
    // Values are register pairs; a lone register decodes nothing.
    if (quantity >= 2 && !dest)
        return -1;
    m_registerDest = dest;
    const int length = buildReadRequest(m_request, ctx->slave, address, quantity);
    return sendRequest(ctx, length) < 0 ? WriteFailed : quantity;
}

int CModbus::write_registers(ModbusCtx *ctx, int address, int quantity, const quint16 *src)
{
    if (!ctx || !canSend(*ctx) || !isValidAddress(address) || quantity < 1 || quantity > MaxWriteQuantity || !src)
        return -1;
    const int length = buildWriteRequest(m_request, ctx->slave, address, quantity, src);
    return sendRequest(ctx, length) < 0 ? WriteFailed : quantity;
}

int CModbus::request_scope(ModbusCtx *ctx, const int *codes, int count, double *dest)
{
    if (!ctx || !canSend(*ctx) || count < 0 || count > MaxScopeChannels)
        return -1;
    if (count > 0 && (!codes || !dest))
        return -1;
    // 0 is never sent: after 255 comes 1.
    ctx->scopeSequence = ctx->scopeSequence == 255 ? 1 : quint8(ctx->scopeSequence + 1);
    m_scopeDest = dest;
    const int length = buildScopeRequest(m_request, ctx->slave, ctx->scopeSequence, codes, count);
    const int sent = sendRequest(ctx, length);
    return sent < 0 ? WriteFailed : sent;
}

int CModbus::resend_request(ModbusCtx *ctx)
{
    if (!ctx || m_requestLength == 0)
        return -1;
    m_triedAgain = true;
    const int written = writeStoredRequest(ctx);
    if (written < 0)
        return WriteFailed;
    FrameLog::instance().count(FrameLog::Resends);
    return written;
}

int CModbus::sendRequest(ModbusCtx *ctx, int length)
{
    m_requestLength = length;
    m_triedAgain = false;
    const int written = writeStoredRequest(ctx);
    if (written >= 0)
        FrameLog::instance().count(FrameLog::Requests);
    return written;
}

int CModbus::writeStoredRequest(ModbusCtx *ctx)
{
    // Counters first: a request that cannot be written still runs into its
    // time-out, and the worker sends it again.
    RtuPort &port = ctx->port;
    if (port.isOpen() && ctx->timing.gapMs > 0) {
        // Some drives and converters need a pause after their own answer.
        const qint64 due = m_lastByteAt + qint64(ctx->timing.gapMs) * 1000 - m_now();
        if (due > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(due));
    }
    prepare_reply(*ctx);
    m_unsent = true;
    if (!port.isOpen())
        return -1;
    // Bytes still waiting belong to an earlier, finished transaction (a late
    // reply, line noise); read now they would pass for this request's reply.
    dropStrayBytes(*ctx);
    const int frameLength = ctx->transport->send(port, m_request, m_requestLength);
    if (frameLength < 0)
        return -1;
    m_unsent = false;
    m_lastByteAt = m_now();
    m_sentAt = m_lastByteAt;
    return frameLength;
}

void CModbus::dropStrayBytes(ModbusCtx &ctx)
{
    const int dropped = ctx.transport->dropPending(ctx.port);
    if (dropped > 0) {
        m_strayBytes += quint64(dropped);
        FrameLog::instance().count(FrameLog::StrayBytes, quint64(dropped));
    }
}

void CModbus::recordReceived(const quint8 *bytes, int length)
{
    if (!m_transportRecords)
        FrameLog::instance().record(CapturedFrame::Modbus, CapturedFrame::Received, bytes, length);
}

void CModbus::prepare_reply(const ModbusCtx &ctx)
{
    m_received = 0;
    m_lastException = 0;
    m_quiet = false;
    m_heldResult = ReplyIncomplete;
    m_lateByUs = -1;
    m_badCrcSeen = false;
    m_recheck = false;
    m_sentAt = 0;
    m_checkLength = ctx.transport->checkLength();
    m_transportRecords = ctx.transport->recordsReceived();
    m_expected = expectedReplyLength(m_request, m_requestLength, m_checkLength);
    m_timeoutUs = answerTimeoutUs(ctx, m_requestLength + m_checkLength, m_expected);
    const qint64 delay = answerDelayUs();
    if (isScopeRequest() && !m_scopeFailed && delay >= 0) {
        const qint64 own = responseTimeoutUs(ctx, m_requestLength + m_checkLength, m_expected, 0) + 2 * delay +
                           qint64(ScopeMarginMs) * 1000;
        m_timeoutUs = qMin(m_timeoutUs, own);
    }
    m_deadline = m_now() + m_timeoutUs;
}

int CModbus::beginQuiet(ModbusCtx *ctx, int held)
{
    if (!ctx->transport->timedLine()) {
        // Transaction identifiers pair the answers: a late one is dropped by
        // the transport, whenever it comes.
        m_received = 0;
        m_expected = 0;
        return m_lastResult = held;
    }
    m_quiet = true;
    m_heldResult = held;
    // As long as an answer may take, and at least what a late answer needs
    // to arrive whole: an answer up to a time-out late is caught here.
    m_quietWindowUs = qMax(m_timeoutUs, responseTimeoutUs(*ctx, 0, qMax(m_expected, ExceptionReplyLength)));
    const qint64 now = m_now();
    m_quietUntil = now + m_quietWindowUs;
    m_quietLimit = now + m_quietWindowUs + m_timeoutUs;
    m_received = 0;
    return pollQuiet(ctx, 0);
}

int CModbus::pollQuiet(ModbusCtx *ctx, int waitLimitMs)
{
    const qint64 left = qMin(m_quietUntil, m_quietLimit) - m_now();
    if (ctx && ctx->port.isOpen() && left > 0) {
        const int waitMs = int(qBound<qint64>(0, (left + 999) / 1000, qMax(0, waitLimitMs)));
        quint8 bytes[RtuPort::ReadBufferSize];
        const int ready = ser_select(ctx, int(sizeof bytes), waitMs);
        const int n = ready > 0 ? rtu_take(ctx->port, bytes, int(sizeof bytes)) : 0;
        if (n > 0) {
            const qint64 now = m_now();
            m_lastByteAt = now;
            m_quietUntil = now + m_quietWindowUs;
            // Gathered as a frame, to tell a late answer from noise.
            const int room = qMin(n, ReplyBufferSize - m_received);
            std::memcpy(m_reply + m_received, bytes, size_t(qMax(0, room)));
            m_received += qMax(0, room);
            const int length = replyLength(m_request, m_requestLength, m_reply, m_received, m_checkLength);
            if (length > 0 && m_received >= length) {
                const int late = checkReply(m_request, m_requestLength, m_reply, length, m_checkLength);
                recordReceived(m_reply, m_received);
                if (late >= 0 || late == ReplyRejected) {
                    ++m_staleAnswers;
                    FrameLog::instance().count(FrameLog::LateAnswers);
                    if (m_heldResult == ReplyTimedOut && m_lateByUs < 0)
                        m_lateByUs = now - m_timedOutAt;
                } else {
                    m_strayBytes += quint64(m_received);
                    FrameLog::instance().count(FrameLog::StrayBytes, quint64(m_received));
                }
                m_received = 0;
            }
        } else if (ready < 0) {
            reopen(ctx);
        }
        if (qMin(m_quietUntil, m_quietLimit) - m_now() > 0)
            return m_lastResult = ReplyIncomplete;
    }
    if (m_received > 0) {
        recordReceived(m_reply, m_received);
        m_strayBytes += quint64(m_received);
        FrameLog::instance().count(FrameLog::StrayBytes, quint64(m_received));
    }
    m_quiet = false;
    // Nothing more to take until the next request.
    m_received = 0;
    m_expected = 0;
    return m_lastResult = m_heldResult;
}

void CModbus::skipBytes(int count)
{
    if (count <= 0)
        return;
    recordReceived(m_reply, count);
    m_received -= count;
    std::memmove(m_reply, m_reply + count, size_t(m_received));
    m_skippedBytes += quint64(count);
    FrameLog::instance().count(FrameLog::SkippedBytes, quint64(count));
}

void CModbus::skipToReplyStart()
{
    int skip = 0;
    while (skip < m_received && !mayStartReply(m_request, m_requestLength, m_reply + skip, m_received - skip)) {
        // Another station's whole, valid frame on a shared line is passed
        // over as such.
        const int length = expectedReplyLength(m_request, m_requestLength, m_checkLength);
        const quint8 *at = m_reply + skip;
        if (skip == 0 && at[0] != m_request[0] && length > 0 && m_received >= length && frameChecks(at, length)) {
            recordReceived(m_reply, length);
            FrameLog::instance().count(FrameLog::OtherStation);
            m_received -= length;
            std::memmove(m_reply, m_reply + length, size_t(m_received));
            continue;
        }
        ++skip;
    }
    skipBytes(skip);
}

int CModbus::endScopeTry(int result)
{
    // The sequence number pairs a late answer with its request whenever it
    // comes: no quiet line to wait for.
    m_scopeFailed = result < 0;
    return m_lastResult = result;
}

void CModbus::reopen(ModbusCtx *ctx)
{
    close(ctx);
    // A connection is made again by the link's owner, off the link.
    if (!ctx->transport->connects())
        connect(ctx);
}

// Takes at most `wanted` bytes of the reply from the port.
void CModbus::takeReplyBytes(ModbusCtx *ctx, int wanted, qint64 left, int waitLimitMs)
{
    // Waits until bytes come or the reply is due, whichever is first; the
    // bytes of a reply that completes just in time are still taken.
    const int waitMs = int(qBound<qint64>(0, (left + 999) / 1000, qMax(0, waitLimitMs)));
    if (awaitsConnection(*ctx)) {
        // Nothing to read until the owner has connected; not a busy loop.
        if (waitMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        return;
    }
    const int ready = ctx->port.isOpen() ? ser_select(ctx, wanted, waitMs) : -1;
    if (ready < 0) {
        reopen(ctx);
        WriteSysRecord(QStringLiteral(" ser_select Some kind of error"));
        // A request the port could not take (a connection refused or lost
        // meanwhile) goes out on the port opened again, with a time-out of
        // its own.
        if (ctx->port.isOpen() && m_unsent)
            writeStoredRequest(ctx);
        // A port that stays away must not turn this into a busy loop.
        if (!ctx->port.isOpen() && waitMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    } else if (ready > 0) {
        const int taken = rtu_take(ctx->port, m_reply + m_received, wanted);
        if (taken <= 0) {
            reopen(ctx);
        } else {
            m_received += taken;
            m_lastByteAt = m_now();
            skipToReplyStart();
            if (m_received > 0) {
                // A reply under way is given the time its remaining bytes
                // need, as a master's byte time-out does: a drive that sends
                // in bursts is slow, not silent.
                const int rest = replyLength(m_request, m_requestLength, m_reply, m_received, m_checkLength) - m_received;
                m_deadline = qMax(m_deadline, m_now() + responseTimeoutUs(ctx->port, 0, qMax(0, rest)));
            }
        }
    }
}

int CModbus::poll_reply(ModbusCtx *ctx, int waitLimitMs)
{
    if (m_quiet)
        return pollQuiet(ctx, waitLimitMs);
    if (ctx && m_unsent && m_requestLength > 0 && ctx->port.isOpen() && ctx->transport->connects()) {
        // A request that waited for its connection goes out on it now, with
        // a time-out of its own.
        writeStoredRequest(ctx);
    }
    const qint64 left = m_deadline - m_now();
    if (!ctx)
        return m_lastResult = left <= 0 ? ReplyTimedOut : ReplyIncomplete;
    m_expected = replyLength(m_request, m_requestLength, m_reply, m_received, m_checkLength);
    const int wanted = m_expected - m_received;
    // Nothing more to take: no request, or its reply was already handled;
    // unless what followed a skipped candidate waits to be checked.
    if (wanted <= 0 && !m_recheck)
        return m_lastResult = ReplyIncomplete;
    m_recheck = false;
    if (wanted > 0)
        takeReplyBytes(ctx, wanted, left, waitLimitMs);
    m_expected = replyLength(m_request, m_requestLength, m_reply, m_received, m_checkLength);
    if (m_received < m_expected) {
        if (m_deadline - m_now() > 0)
            return m_lastResult = ReplyIncomplete;
        // A candidate that failed its CRC and no good answer after it.
        const int failed = m_badCrcSeen ? ReplyBadCrc : ReplyTimedOut;
        captureReply(failed);
        if (isScopeRequest())
            return endScopeTry(failed);
        // The answer may still come: it must not meet the next request.
        m_timedOutAt = m_now();
        return beginQuiet(ctx, failed);
    }
    const int result = checkReply(m_request, m_requestLength, m_reply, m_received, m_checkLength);
    if (result == ReplyBadCrc) {
        // The start found may have been a stray byte that looked like one:
        // an answer further on is looked for before the CRC error is told.
        int next = 1;
        while (next < m_received && !mayStartReply(m_request, m_requestLength, m_reply + next, m_received - next))
            ++next;
        if (next < m_received) {
            m_badCrcSeen = true;
            skipBytes(next);
            m_recheck = true;
            return m_lastResult = ReplyIncomplete;
        }
    }
    captureReply(result);
    if (result == ReplyOtherStation || result == ReplyStale) {
        // Another drive's answer on a shared line, or ours to an earlier
        // request: this request's may still come.
        if (result == ReplyStale)
            ++m_staleAnswers;
        m_received = 0;
        return m_lastResult = ReplyIncomplete;
    }
    m_lastException = exceptionCode(m_request, m_requestLength, m_reply, m_received, m_checkLength);
    if (result >= 0) {
        decodeReply(m_request, m_reply, m_registerDest, m_scopeDest);
        measureDelay(*ctx);
    }
    if (isScopeRequest())
        return endScopeTry(result);
    // A broken frame may be followed by the rest of what broke it; the
    // answer to a request sent more than once by the answer to another try.
    if (result == ReplyBadCrc || m_triedAgain)
        return beginQuiet(ctx, result);
    return m_lastResult = result;
}

void CModbus::captureReply(int result)
{
    FrameLog &log = FrameLog::instance();
    if (!log.capturing())
        return;
    // A time-out shows what came of the reply, if anything did.
    if (m_received > 0)
        recordReceived(m_reply, m_received);
    switch (result) {
    case ReplyTimedOut: log.count(FrameLog::TimeOuts); break;
    case ReplyBadCrc: log.count(FrameLog::CrcErrors); break;
    case ReplyOtherStation: log.count(FrameLog::OtherStation); break;
    case ReplyStale: log.count(FrameLog::LateAnswers); break;
    default:
        // From our station with a good CRC: an answer, even a refusal.
        log.count(FrameLog::Replies);
        if (exceptionCode(m_request, m_requestLength, m_reply, m_received, m_checkLength))
            log.count(FrameLog::Exceptions);
        break;
    }
}

int CModbus::ser_select(ModbusCtx *ctx, int maximum, int waitMs)
{
    return ctx ? ctx->transport->receive(ctx->port, maximum, waitMs) : -1;
}
