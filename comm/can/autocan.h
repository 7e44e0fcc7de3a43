#pragma once
// The drive's request/reply protocol on the CAN link: one transaction at a
// time, a read of several parameters being one request per parameter, each
// sent as soon as the previous reply is in.  The receive thread settles the
// requests; the transaction, its outcome and the hand-over of the values on
// the caller's thread are its TransactionSlot's, which answers the
// ParamLink questions.

#include "canframe.h"
#include "canthread.h"
#include "paramlink.h"
#include "transactionslot.h"

#include <chrono>
#include <mutex>

class AutoCan : public canthread, public ParamLink
{
    Q_OBJECT

public:
    // A request whose reply is lost would otherwise block every later one
    // until the program is restarted.  The drive answers within
    // milliseconds; one second also covers a busy bus without freeing a
    // request too early.
    static constexpr int ReadTimeOutMs = 1000;
    // One read asks for at most one group's worth of parameters.
    static constexpr int MaxValues = 256;

    static constexpr quint32 RequestId = 0x18FF0524;
    static constexpr quint8 ReadCommand = canframe::ReadCommand;
    // A write carries the value in data bytes 4-7, low byte first, and is
    // acknowledged with the same command byte, group and index.
    static constexpr quint8 WriteCommand = canframe::WriteCommand;

    explicit AutoCan(QObject *parent = nullptr);
    ~AutoCan() override;

    // The dispatcher's requests (ParamLink).  The CAN link reaches one
    // drive: a request naming a station is not sent.
    Start startRequest(const ParamRequest &request, QString *why) override;
    bool takeOutcome(ParamOutcome *outcome) override { return m_slot.takeOutcome(m_count, outcome); }
    QObject *endNotifier() override { return this; }

    // The link's own request interface, for tests that drive it without the
    // dispatcher.  Reads `count` parameters from (group, index) on; their
    // values reach destination[0..count) on the caller's thread once the
    // read is over (see IsIdle).  False while a transaction is in flight, or
    // when the request could not be sent; the cause is in LastFailure.
    bool ReadPara(quint8 group, quint8 index, quint32 *destination, int count);
    // Also ends a transaction in flight: its reply can no longer come.
    void Close() override;
    bool WritePara(quint8 group, quint8 index, quint32 value);
    // The table goes to the drive over Modbus-RTU only.
    bool WriteTable(int address, const qint32 *values, int count);
    // No transaction in flight.  The first call that finds a read over
    // copies its values to the caller's destination.
    bool IsIdle() const { return m_slot.isIdle(); }
    bool IsCommOk() const { return m_slot.commOk(); }
    bool IsErrorFrame() const { return m_slot.errorFrame(); }
    void ClearErrorFrame() { m_slot.clearErrorFrame(); }
    // The drive's error code of the last error report that ended a
    // transaction; 0 when none.
    int LastException() const { return m_slot.lastException(); }
    QString LastFailure() const;

signals:
    // Raised on the receive thread (or the caller's, for a refused send)
    // when a transaction has ended; connect it queued.
    void TransactionEnded();
    // Never raised: nothing of the link's own holds the line.
    void LineFree();

protected:
    void DealFrame(const VCI_CAN_OBJ &frame) override;
    void AfterReceive() override;
    bool AwaitsFrames() const override;

private:
    enum Transaction { Reading = 1, Writing = 2 };
    using Clock = std::chrono::steady_clock;

    static VCI_CAN_OBJ requestFrame(quint8 command, quint8 group, quint8 index, quint32 value);
    bool start(Transaction kind, quint8 group, quint8 index, quint32 value, quint32 *destination = nullptr,
               int count = 1);
    bool send(const VCI_CAN_OBJ &frame);
    bool readChecked(quint8 group, quint8 index, int count);
    bool refuseBusy();

    TransactionSlot m_slot{MaxValues};

    // Guards the request in flight below (whether one is, is the slot's):
    // the receive thread reads replies against it.  Taken for a few
    // instructions only, never across a library call, a log line or a
    // message.
    std::mutex m_lock;
    int m_kind = Reading;
    quint8 m_group = 0;
    quint8 m_first = 0;
    int m_count = 0;
    int m_done = 0;
    // Data bytes 0-3 of the request in flight, byte 0 in the low byte;
    // replies and error reports are read against it.
    quint32 m_request = 0;
    Clock::time_point m_deadline;
};
