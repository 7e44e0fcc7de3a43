#pragma once
// Master side of Modbus-RTU, split the way the serial worker drives it: a
// request is written at once and never waited for; the worker then calls
// poll_reply, which waits on the port for at most a short while each time,
// until the reply is complete, refused or late.  Late is measured in time:
// the wire time of request and reply at the line's rate plus a margin for
// the drive to turn round, so a lost reply costs what the line needs and
// not whatever the caller's cycle happens to be.
//
// No event loop and no Qt objects: requests may be written on the GUI
// thread and replies gathered on the worker.  The worker's transaction
// state keeps the two apart; the link itself takes no locks.

#include "basefun.h"
#include "modbusframe.h"
#include "rtuport.h"

#include <QString>

struct ModbusCtx
{
    int slave = 1;
    // Last sequence number sent in a scope request; the first request of a
    // link carries 2.
    quint8 scopeSequence = 1;
    RtuPort port;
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
    int connect(ModbusCtx *ctx);
    void close(ModbusCtx *ctx);
    // Closes the port if still open and deletes the context.
    void free(ModbusCtx *ctx);
    int set_slave(ModbusCtx *ctx, int slave);
    void set_clock(ClockFunction now) { m_now = now ? now : &CModbus::steadyMicroseconds; }

    // The time-out of a request of `requestLength` bytes whose reply is
    // `replyLength` bytes long, both with CRC, on the context's line.
    static qint64 responseTimeoutUs(const RtuPort &port, int requestLength, int replyLength);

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
    int ser_select(RtuPort *port, int maximum, int waitMs = 1);

    int lastResult() const { return m_lastResult; }
    int received() const { return m_received; }
    int expected() const { return m_expected; }
    // The time-out of the request in flight, from its (last) sending.
    qint64 timeoutUs() const { return m_timeoutUs; }
    // The exception code of the last reply when the drive refused the
    // request (function | 0x80); 0 otherwise.
    int lastException() const { return m_lastException; }

private:
    static bool isValidSlave(int slave) { return slave >= modbus::MinSlave && slave <= modbus::MaxSlave; }
    int sendRequest(ModbusCtx *ctx, int length);
    int writeStoredRequest(ModbusCtx *ctx);
    void prepare_reply(const RtuPort &port);
    void reopen(ModbusCtx *ctx);
    // Hands the reply gathered so far and its outcome to the monitor.
    void captureReply(int result);

    quint8 m_reply[ReplyBufferSize] = {};
    int m_lastResult = modbus::ReplyIncomplete;
    int m_lastException = 0;
    // Room for the longest request and its CRC.
    quint8 m_request[modbus::MaxFrameLength + modbus::CrcLength] = {};
    int m_requestLength = 0;
    int m_received = 0;
    int m_expected = 0;
    ClockFunction m_now = &CModbus::steadyMicroseconds;
    qint64 m_timeoutUs = 0;
    qint64 m_deadline = 0; // on m_now's clock
    quint32 *m_registerDest = nullptr;
    double *m_scopeDest = nullptr;
};
