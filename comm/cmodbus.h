#pragma once
// Master side of Modbus-RTU, split the way the serial worker drives it: a
// request is written at once and never waited for; the worker then calls
// poll_reply, which waits on the port for at most a short while each time,
// until the reply is complete, refused or late.  Late is measured in time:
// the answer time-out of the link's settings, never less than the wire time
// of request and reply at the line's rate plus a margin for the drive to
// turn round.
//
// Every answer in its place: RTU frames carry no transaction number, so an
// answer that comes after its time-out would pass for the answer to the next
// request of the same length.  After a time-out or a broken frame, and after
// the answer of a request that had to be sent again, the link therefore waits
// until the line has been quiet for a whole time-out (at least an answer's
// wire time plus the margin), dropping what comes, before it reports the
// outcome and anything else is sent: an answer up to a time-out late never
// meets another request.  Bytes waiting when a request goes out are dropped and counted, and
// answers that echo another request (a write's address, a scope sample's
// sequence) are passed over.  Bytes before an answer that cannot begin it
// (noise an adapter puts on the line at turn-around, the rest of a late
// answer) are skipped up to the answer's start: its station, function and
// length, and a valid CRC.
//
// A scope sample pairs its answer by its sequence number, so it needs no
// quiet line: its time-out is its own, the wire time of request and answer
// plus twice the drive's measured answer delay and a small margin (never
// more than the parameter time-out), so that a lost sample costs about one
// sampling period.  A sample sent after one that failed waits the whole
// parameter time-out, so a drive that has become slower is measured again.
//
// No event loop and no Qt objects: requests may be written on the GUI
// thread and replies gathered on the worker.  The worker's transaction
// state keeps the two apart; the link itself takes no locks.

#include "basefun.h"
#include "modbusframe.h"
#include "modbustransport.h"
#include "rtuport.h"

#include <QString>

// The link settings an engineer may change (settings dialog "Advanced",
// SysCfg.cfg [LinkTiming]): how long an answer may take, how often an
// unanswered request is sent again, and a silent gap before each request for
// drives and converters that need a pause after their own answer.
struct LinkTiming
{
    static constexpr int DefaultTimeoutMs = 500;
    static constexpr int DefaultRetries = 2;
    static constexpr int DefaultGapMs = 0;
    static constexpr int MaxTimeoutMs = 10000;
    static constexpr int MaxRetries = 20;
    static constexpr int MaxGapMs = 1000;

    int timeoutMs = DefaultTimeoutMs;
    int retries = DefaultRetries;
    int gapMs = DefaultGapMs;

    int tries() const { return retries + 1; }
    // Out-of-range values are brought into range.
    LinkTiming bounded() const;
    bool operator==(const LinkTiming &o) const
    {
        return timeoutMs == o.timeoutMs && retries == o.retries && gapMs == o.gapMs;
    }
    bool operator!=(const LinkTiming &o) const { return !(*this == o); }
};

struct ModbusCtx
{
    int slave = 1;
    // Last sequence number sent in a scope request; the first request of a
    // link carries 2.
    quint8 scopeSequence = 1;
    LinkTiming timing;
    RtuPort port;
    // How frames travel on `port`: never null.
    std::unique_ptr<ModbusTransport> transport = ModbusTransport::create(ModbusTransport::Rtu);
};

class CModbus : public basefun
{
public:
    // A request operation's answer when the request was stored and its
    // counters prepared but the port did not take it: the transaction runs
    // into its time-out and is sent again, like an unanswered one.
    static constexpr int WriteFailed = -2;

    static constexpr int ReplyBufferSize = modbus::MaxFrameLength;
    // What the drive may take to turn a request round, beyond the wire time
    // (the slowest drives of the family answer within a few milliseconds).
    static constexpr int TurnaroundMarginMs = 40;
    // What a scope sample's time-out allows beyond the wire time and twice
    // the drive's answer delay.
    static constexpr int ScopeMarginMs = 10;
    // Answers measured before a scope sample gets a time-out of its own, and
    // how many recent ones the drive's answer delay is the median of.
    static constexpr int DelaysBeforeOwnTimeout = 3;
    static constexpr int DelaysKept = 15;
    // The longest one poll_reply waits on the port, so that whoever waits
    // for the link (a new link, a stop) is not held up for a whole time-out.
    static constexpr int PollWaitLimitMs = 20;

    // Microseconds; replaceable so tests and the fuzzer can run the link
    // on a clock of their own.
    using ClockFunction = qint64 (*)();
    static qint64 steadyMicroseconds();

    CModbus() = default;
    CModbus(const CModbus &) = delete;
    CModbus &operator=(const CModbus &) = delete;

    // A new context, or none for a parity other than 'N'/'E'/'O', a slave
    // outside 1..247 or a device name longer than 15 characters.  Opens nothing.
    ModbusCtx *new_rtu(const QString &device, int baud, char parity, int dataBits, int stopBits, int slave);
    // The same over Modbus TCP to `address` (HOST or HOST:PORT), the unit
    // identifier `unit` (1..247); none for an address TcpPort cannot read.
    ModbusCtx *new_tcp(const QString &address, int unit);
    // Opens the port, or connects to the server (blocking up to the answer
    // time-out, at least a second, plus the name look-up).
    int connect(ModbusCtx *ctx);
    // How long connect may take to a server: the answer time-out, at least
    // a second.
    static int connectTimeoutMs(const LinkTiming &timing) { return qMax(1000, timing.timeoutMs); }
    // A new connection to the server `address` of a link whose transport
    // connects: open, or closed with the reason in its errorString().  Uses
    // no link, so its owner can call it without the link's lock.
    static std::unique_ptr<SerialPort> connectServer(const QString &address, const LinkTiming &timing);
    void close(ModbusCtx *ctx);
    // Closes the port if still open and deletes the context.
    void free(ModbusCtx *ctx);
    int set_slave(ModbusCtx *ctx, int slave);
    void set_clock(ClockFunction now) { m_now = now ? now : &CModbus::steadyMicroseconds; }

    // The wire time on a serial line of a request of `requestLength` bytes
    // and its reply of `replyLength` bytes, both with CRC, with the silence
    // before each, plus the turnaround margin: the shortest time-out the
    // line allows.
    static qint64 responseTimeoutUs(const RtuPort &port, int requestLength, int replyLength,
                                    int marginMs = TurnaroundMarginMs);
    // The same for the link's transport: the margin alone where frames are
    // not timed on a line (TCP).
    static qint64 responseTimeoutUs(const ModbusCtx &ctx, int requestLength, int replyLength,
                                    int marginMs = TurnaroundMarginMs);
    // The time-out the link uses: the settings' answer time-out, never less
    // than responseTimeoutUs.
    static qint64 answerTimeoutUs(const ModbusCtx &ctx, int requestLength, int replyLength);
    // The time `bytes` take on the line; 0 where frames are not timed on one.
    static qint64 wireTimeUs(const ModbusCtx &ctx, int bytes);
    // The same on a serial line of `port`'s settings.
    static qint64 wireTimeUs(const RtuPort &port, int bytes);
    // The drive's answer delay: what an exchange takes beyond the wire time
    // of its two frames (the drive's turn-round, and the line's and the
    // system's latency), the median of the last answers measured; -1 until
    // DelaysBeforeOwnTimeout answers were.
    qint64 answerDelayUs() const;
    // The shortest sampling period the line can carry for a scope request of
    // `channels` channels: both frames' wire time with the silence before
    // each, and the drive's answer delay (`answerDelayUs`, when it has been
    // measured) where it is longer than the silence before the answer,
    // rounded up to whole ms.
    static int fastestScopePeriodMs(const ModbusCtx &ctx, int channels, qint64 answerDelayUs = -1);

    // Each returns what it sent (quantity, or bytes for a scope request), -1
    // when refused before anything was stored (see the limits; the previous
    // request stays as it was), or WriteFailed.
    int read_registers(ModbusCtx *ctx, int address, int quantity, quint32 *dest);
    int write_registers(ModbusCtx *ctx, int address, int quantity, const quint16 *src);
    int request_scope(ModbusCtx *ctx, const int *codes, int count, double *dest);
    int resend_request(ModbusCtx *ctx);

    // One look at the reply, waiting on the port until bytes come, the
    // reply is due or `waitLimitMs` has passed: a modbus::ReplyResult, or
    // the quantity of a complete, valid reply once it is decoded.
    int poll_reply(ModbusCtx *ctx, int waitLimitMs = PollWaitLimitMs);
    int ser_select(ModbusCtx *ctx, int maximum, int waitMs = 1);
    // The port is closed and the link does not open it itself: a connection
    // to a server is made by the link's owner (off the link's lock), and
    // the request in flight goes out once it is.
    static bool awaitsConnection(const ModbusCtx &ctx) { return ctx.transport->connects() && !ctx.port.isOpen(); }

    int lastResult() const { return m_lastResult; }
    int received() const { return m_received; }
    int expected() const { return m_expected; }
    // The time-out of the request in flight, from its (last) sending.
    qint64 timeoutUs() const { return m_timeoutUs; }
    // The exception code of the last reply when the drive refused the
    // request (function | 0x80); 0 otherwise.
    int lastException() const { return m_lastException; }
    // When the last try of the request in flight timed out but its complete
    // answer came while the link waited for the line to fall quiet: how late
    // it was, in microseconds after the time-out; -1 otherwise.
    qint64 lateByUs() const { return m_lateByUs; }
    // Bytes dropped because no request was waiting for them, since the link
    // was made.
    quint64 strayBytes() const { return m_strayBytes; }
    // Answers passed over as another request's (late, or echoing another
    // request), since the link was made.
    quint64 staleAnswers() const { return m_staleAnswers; }
    // Bytes skipped before an answer's start, since the link was made.
    quint64 skippedBytes() const { return m_skippedBytes; }

private:
    static bool isValidSlave(int slave) { return slave >= modbus::MinSlave && slave <= modbus::MaxSlave; }
    static bool canSend(const ModbusCtx &ctx);
    int sendRequest(ModbusCtx *ctx, int length);
    int writeStoredRequest(ModbusCtx *ctx);
    void prepare_reply(const ModbusCtx &ctx);
    void reopen(ModbusCtx *ctx);
    // Hands the reply gathered so far and its outcome to the monitor.
    void captureReply(int result);
    // Starts the wait for a quiet line, after which poll_reply reports `held`;
    // over TCP reports it at once.
    int beginQuiet(ModbusCtx *ctx, int held);
    int pollQuiet(ModbusCtx *ctx, int waitLimitMs);
    // Drops (and counts) what waits on the port before a request goes out.
    void dropStrayBytes(ModbusCtx &ctx);
    // Received bytes to the monitor, unless the transport records its own.
    void recordReceived(const quint8 *bytes, int length);
    // A candidate frame of `length` bytes passes the transport's check.
    bool frameChecks(const quint8 *frame, int length) const
    {
        return m_checkLength == 0 || modbus::crcMatches(frame, length);
    }
    // Removes what cannot begin the answer from the front of the reply
    // gathered so far (another station's whole frame is dropped as such).
    void skipToReplyStart();
    // Removes `count` bytes from the front of the reply gathered so far,
    // counted as skipped.
    void skipBytes(int count);
    void takeReplyBytes(ModbusCtx *ctx, int wanted, qint64 left, int waitLimitMs);
    bool isScopeRequest() const { return m_requestLength >= 2 && m_request[1] == modbus::ScopeSample; }
    // The end of a scope sample's try: no quiet line to wait for.
    int endScopeTry(int result);
    void measureDelay(const ModbusCtx &ctx);

    quint8 m_reply[ReplyBufferSize] = {};
    int m_lastResult = modbus::ReplyIncomplete;
    int m_lastException = 0;
    // Room for the longest request and its CRC.
    quint8 m_request[modbus::MaxFrameLength + modbus::CrcLength] = {};
    int m_requestLength = 0;
    // The transport of the request in flight: its check after the PDU, and
    // whether it records received frames itself.
    int m_checkLength = modbus::CrcLength;
    bool m_transportRecords = false;
    int m_received = 0;
    int m_expected = 0;
    ClockFunction m_now = &CModbus::steadyMicroseconds;
    qint64 m_timeoutUs = 0;
    qint64 m_deadline = 0; // on m_now's clock
    quint32 *m_registerDest = nullptr;
    double *m_scopeDest = nullptr;

    // The wait for a quiet line (see above).
    bool m_quiet = false;
    int m_heldResult = modbus::ReplyIncomplete;
    qint64 m_quietWindowUs = 0;
    qint64 m_quietUntil = 0;  // on m_now's clock: the line's quiet once this passes without a byte
    qint64 m_quietLimit = 0;  // a line that never falls quiet is given up on here
    qint64 m_timedOutAt = 0;  // when the try in flight timed out
    bool m_triedAgain = false; // the request in flight was sent more than once
    bool m_unsent = false;     // the port did not take the request in flight
    qint64 m_lateByUs = -1;
    quint64 m_strayBytes = 0;
    quint64 m_staleAnswers = 0;
    quint64 m_skippedBytes = 0;
    // A candidate answer failed its CRC and the link looks for one further on.
    bool m_badCrcSeen = false;
    // Bytes after a skipped candidate are still to be checked, even when
    // they already hold a whole answer and nothing more is to be read.
    bool m_recheck = false;
    qint64 m_sentAt = 0;        // the request in flight left the port
    qint64 m_delays[DelaysKept] = {};
    int m_delayCount = 0;       // measured so far (the ring holds the last DelaysKept)
    bool m_scopeFailed = false; // the last scope sample got no valid answer
    qint64 m_lastByteAt = 0;  // the last byte received or sent, for the silent gap
};
