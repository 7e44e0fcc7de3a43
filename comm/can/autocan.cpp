/*
 * Runs the drive's parameter protocol on top of canthread. start builds a request frame, records
 * it under m_lock as the request in flight, and sends it. The receive thread then settles it in
 * DealFrame, or AfterReceive ends it once its deadline has passed. A read of several parameters is
 * a chain of single requests, each sent from DealFrame when the previous reply arrives. Every
 * outcome goes through m_slot, and TransactionEnded is emitted each time the receive thread ends a
 * transaction.
 */
#include "autocan.h"
#include "framelog.h"
#include "notice.h"

namespace {

// Byte n of a request word, with n = 0 the lowest; byte 3 is the group and byte 2 the index, as
// requestWord packs them.
quint8 byteOf(quint32 word, int n)
{
    return quint8(word >> (8 * n));
}

// Packs data bytes 0-3 low byte first, so a read of group 2 index 5 (0x10, 0, 5, 2) becomes
// 0x02050010.
quint32 requestWord(const VCI_CAN_OBJ &frame)
{
    return quint32(frame.data[0]) | quint32(frame.data[1]) << 8 | quint32(frame.data[2]) << 16
           | quint32(frame.data[3]) << 24;
}

} // namespace

AutoCan::AutoCan(QObject *parent)
    : canthread(parent)
{
    WriteSysRecord(QStringLiteral("CAN read time-out %1 ms").arg(ReadTimeOutMs));
}

AutoCan::~AutoCan()
{
    // The receive thread calls into this part; it must be gone first.
    Shutdown();
}

void AutoCan::Close()
{
    canthread::Close();
    std::lock_guard<std::mutex> lock(m_lock);
    // The base class has stopped the receive thread and closed the adapter, so a transaction still
    // in flight can never be answered and is failed here.
    m_slot.finishFailed(QStringLiteral("the CAN adapter was closed"));
}

VCI_CAN_OBJ AutoCan::requestFrame(quint8 command, quint8 group, quint8 index, quint32 value)
{
    VCI_CAN_OBJ frame{};
    frame.id = RequestId;
    frame.sendType = 0;
    frame.remoteFlag = 0;
    frame.extendedFlag = 1;
    frame.data[0] = command;
    frame.data[1] = 0x00;
    frame.data[2] = index;
    frame.data[3] = group;
    if (command == ReadCommand) {
        frame.dataLength = 4;
    } else {
        // A write adds the value low byte first: 0x12345678 goes out as 78 56 34 12 in bytes 4-7.
        frame.dataLength = 8;
        for (int i = 0; i < 4; ++i)
            frame.data[4 + i] = quint8(value >> (8 * i));
    }
    return frame;
}

bool AutoCan::refuseBusy()
{
    m_slot.setFailure(QStringLiteral("the CAN link is busy with another request"));
    return false;
}

bool AutoCan::readChecked(quint8 group, quint8 index, int count)
{
    // The count must lie in 1..MaxValues and the last index must fit in a byte, so index 250 with
    // count 10 would end at 259 and is refused.
    if (count < 1 || count > MaxValues || index + count - 1 > 255) {
        m_slot.setFailure(QStringLiteral("a CAN read of %1 parameters from index %2").arg(count).arg(index));
        return false;
    }
    return true;
}

bool AutoCan::ReadPara(quint8 group, quint8 index, quint32 *destination, int count)
{
    if (!IsIdle())
        return refuseBusy();
    if (!destination || !readChecked(group, index, count)) {
        m_slot.setFailure(QStringLiteral("a CAN read of %1 parameters from index %2").arg(count).arg(index));
        return false;
    }
    return start(Reading, group, index, 0, destination, count);
}

bool AutoCan::WritePara(quint8 group, quint8 index, quint32 value)
{
    if (!IsIdle())
        return refuseBusy();
    return start(Writing, group, index, value);
}

ParamLink::Start AutoCan::startRequest(const ParamRequest &request, QString *why)
{
    bool started = false;
    if (m_slot.state() != TransactionSlot::Idle) {
        // Only the dispatcher starts transactions, and it waits for each to
        // end; said all the same, never refused without a reason.
        return Busy;
    } else if (request.station >= 0) {
        // Any station number from 0 up is refused; only a negative one means that no station is
        // named.
        m_slot.setFailure(
            QStringLiteral("the CAN link reaches one drive; station %1 cannot be chosen").arg(request.station));
    } else if (request.kind == ParamRequest::Read) {
        started = readChecked(request.group, request.index, request.count)
                  && start(Reading, request.group, request.index, 0, nullptr, request.count);
    } else if (request.kind == ParamRequest::Write) {
        started = start(Writing, request.group, request.index, request.value);
    } else {
        // Any other kind is a table write, which this link always refuses; started stays false, so
        // the caller gets NotSent with WriteTable's failure text.
        WriteTable(request.address, request.table.constData(), request.table.size());
    }
    if (started)
        return Started;
    if (why)
        *why = LastFailure();
    return NotSent;
}

bool AutoCan::start(Transaction kind, quint8 group, quint8 index, quint32 value, quint32 *destination, int count)
{
    // The frame is built first because its bytes also become the request word that replies are
    // matched against.
    const VCI_CAN_OBJ frame = requestFrame(kind == Reading ? ReadCommand : WriteCommand, group, index, value);
    // The slot must admit the transaction, with a read's destination and count, before anything is
    // recorded; if it refuses, nothing is sent.
    if (!m_slot.admit(destination, count))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // In flight before the frame leaves: the drive may answer before
        // Transmit returns, and that reply must find the request in place.
        m_kind = kind;
        m_group = group;
        m_first = index;
        m_count = count;
        m_done = 0;
        m_request = requestWord(frame);
        m_deadline = Clock::now() + std::chrono::milliseconds(ReadTimeOutMs);
        m_slot.begin();
    }
    // Cleared before sending, so that a failure read afterwards comes from this send and not from
    // an earlier one.
    setLinkFailure(QString());
    if (send(frame))
        return true;
    std::lock_guard<std::mutex> lock(m_lock);
    // Refused at once: the caller is told by the answer, not by a report.
    m_slot.setFailure(LinkFailure());
    m_slot.withdraw();
    return false;
}

bool AutoCan::send(const VCI_CAN_OBJ &frame)
{
    const bool sent = Transmit(frame);
    // Logs only the first four data bytes in unpadded hex, for example " 0x10 0x0 0x5 0x2" for a
    // read of group 2 index 5, whether or not Transmit succeeded.
    WriteSysRecord(QStringLiteral(" 0x%1 0x%2 0x%3 0x%4\n")
                       .arg(frame.data[0], 0, 16)
                       .arg(frame.data[1], 0, 16)
                       .arg(frame.data[2], 0, 16)
                       .arg(frame.data[3], 0, 16));
    return sent;
}

bool AutoCan::WriteTable(int, const qint32 *, int)
{
    m_slot.setFailure(QStringLiteral("the table goes to the drive over Modbus-RTU only"));
    return false;
}

QString AutoCan::LastFailure() const
{
    const QString failure = m_slot.failure();
    // Else the adapter's own: not opened, or an error it reported.
    return failure.isEmpty() ? LinkFailure() : failure;
}

void AutoCan::DealFrame(const VCI_CAN_OBJ &frame)
{
    using canframe::Kind;
    const canframe::Reply reply = canframe::decode(frame);
    switch (reply.kind) {
    case Kind::ReadReply: {
        VCI_CAN_OBJ next;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // A late reply to an earlier request must not land in this read.
            if (!m_slot.inFlight() || m_kind != Reading || !canframe::answers(reply, m_request))
                return;
            // Values collect in the slot in request order; the caller's destination receives them
            // later, on the caller's own thread.
            m_slot.values()[m_done++] = reply.value;
            if (m_done == m_count) {
                m_slot.finishAnswered();
                break;
            }
            // The next parameter is requested at once: with first index 10 and count 3, the reply
            // for 10 sends 11, and the reply for 11 sends 12.
            next = requestFrame(ReadCommand, m_group, quint8(m_first + m_done), 0);
            m_request = requestWord(next);
            m_deadline = Clock::now() + std::chrono::milliseconds(ReadTimeOutMs);
        }
        if (send(next))
            return;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // The lock was released for the send, so the read may meanwhile have been closed,
            // timed out or answered; it is failed only if this request is still the one in flight.
            if (!m_slot.inFlight() || m_kind != Reading || m_request != requestWord(next))
                return;
            m_slot.finishFailed(LinkFailure());
        }
        break;
    }
    case Kind::ErrorReport: {
        quint32 request;
        bool pending;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            request = m_request;
            // finishRefused returns whether a transaction was in flight to end. The group and
            // index come from the request in flight, because the report carries only a code.
            pending = m_slot.finishRefused(reply.code,
                                           QStringLiteral("the drive refused group %1 index %2 with error code %3")
                                               .arg(byteOf(request, 3))
                                               .arg(byteOf(request, 2))
                                               .arg(reply.code));
        }
        const QString text = QStringLiteral("Error Code is ") + QString::number(reply.code) + QLatin1Char(' ')
                             + QStringLiteral("Group is ") + QString::number(byteOf(request, 3)) + QLatin1Char(' ')
                             + QStringLiteral("Index is ") + QString::number(byteOf(request, 2)) + QLatin1Char(' ')
                             + QStringLiteral("Command is ") + QString::number(byteOf(request, 0), 16)
                             + QLatin1Char(' ');
        WriteSysRecord(text);
        // Handed to the GUI thread; this thread goes on receiving.
        Notice::information(nullptr, QStringLiteral("ERROR"), text);
        // A report with no transaction in flight is logged and shown but ends nothing, so no
        // TransactionEnded is raised.
        if (!pending)
            return;
        break;
    }
    case Kind::WriteAck: {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // The acknowledgement of our write settles it without a box.
            if (m_slot.inFlight() && m_kind == Writing && canframe::answers(reply, m_request)) {
                m_slot.finishAnswered();
                break;
            }
        }
        // An acknowledgement that matches none of our writes still shows this box, but it ends
        // nothing.
        Notice::information(nullptr, QStringLiteral("Tip"), QStringLiteral("write OK"));
        return;
    }
    case Kind::None:
        return;
    }
    // Reached only through a break, that is, only when this frame ended the transaction in flight.
    emit TransactionEnded();
}

bool AutoCan::AwaitsFrames() const
{
    // While this holds, canthread::run polls every millisecond instead of doing its idle wait.
    return m_slot.inFlight();
}

void AutoCan::AfterReceive()
{
    quint32 request;
    // Read before m_lock is taken; if the adapter reported something, it is appended to the
    // time-out text in parentheses.
    const QString adapter = LinkFailure();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // This runs after every turn of the receive loop, so the time-out is noticed on the first
        // turn after the deadline.
        if (!m_slot.inFlight() || Clock::now() < m_deadline)
            return;
        request = m_request;
        m_slot.finishFailed(QStringLiteral("no answer from the drive over CAN to group %1 index %2 within %3 ms")
                                .arg(byteOf(request, 3))
                                .arg(byteOf(request, 2))
                                .arg(ReadTimeOutMs)
                            + (adapter.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(adapter)));
    }
    FrameLog::instance().count(FrameLog::TimeOuts);
    WriteSysRecord(QStringLiteral("CAN read time-out: Group is %1 Index is %2")
                       .arg(byteOf(request, 3))
                       .arg(byteOf(request, 2)));
    emit TransactionEnded();
}
