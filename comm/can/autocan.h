#pragma once
// The drive's request/reply protocol on the CAN link: one parameter read at a
// time, settled by the receive thread.

#include "canthread.h"

#include <chrono>
#include <mutex>

class AutoCan : public canthread
{
    Q_OBJECT

public:
    // A read whose reply is lost would otherwise block every later read until
    // the program is restarted.  The drive answers within milliseconds; one
    // second also covers a busy bus without freeing a read too early.
    static constexpr int ReadTimeOutMs = 1000;

    static constexpr quint32 RequestId = 0x18FF0524;
    static constexpr quint8 ReadCommand = 0x10;
    static constexpr quint8 ErrorReport = 0x90;
    static constexpr quint8 WriteAck = 0x41;

    explicit AutoCan(QObject *parent = nullptr);
    ~AutoCan() override;

    // Sends one read request for (group, index); the value goes to
    // *destination when the reply comes.  False while a read is pending or
    // when the request could not be sent.  count is not used: one value per
    // request.
    bool ReadPara(quint8 group, quint8 index, quint32 *destination, int count);
    // No read pending; once true after a read, its value is at the destination.
    bool IsIdle() const;

protected:
    void DealFrame(const VCI_CAN_OBJ &frame) override;
    void AfterReceive() override;

private:
    enum ReadState { Idle = 0, AwaitingRead = 1 };
    using Clock = std::chrono::steady_clock;

    // Guards the pending read below.  Taken for a few instructions only,
    // never across a library call, a log line or a message.
    mutable std::mutex m_readLock;
    int m_readState = Idle;
    quint32 *m_destination = nullptr;
    // Data bytes 0-3 of the last request sent, byte 0 in the low byte;
    // replies and error reports are read against it.
    quint32 m_request = 0;
    Clock::time_point m_deadline;
};
