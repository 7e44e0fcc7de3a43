#include "autocan.h"
#include "notice.h"

namespace {

quint8 byteOf(quint32 word, int n)
{
    return quint8(word >> (8 * n));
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

bool AutoCan::ReadPara(quint8 group, quint8 index, quint32 *destination, int count)
{
    Q_UNUSED(count)
    VCI_CAN_OBJ frame{};
    frame.id = RequestId;
    frame.sendType = 0;
    frame.remoteFlag = 0;
    frame.extendedFlag = 1;
    frame.dataLength = 4;
    frame.data[0] = ReadCommand;
    frame.data[1] = 0x00;
    frame.data[2] = index;
    frame.data[3] = group;
    {
        std::lock_guard<std::mutex> lock(m_readLock);
        if (m_readState != Idle)
            return false;
        // Awaiting before the frame leaves: the drive may answer before
        // Transmit returns, and that reply must find the read in place.
        m_readState = AwaitingRead;
        m_destination = destination;
        m_request = quint32(frame.data[0]) | quint32(frame.data[1]) << 8 | quint32(index) << 16
                    | quint32(group) << 24;
        m_deadline = Clock::now() + std::chrono::milliseconds(ReadTimeOutMs);
    }

    const bool sent = Transmit(frame);
    WriteSysRecord(QStringLiteral(" 0x%1 0x%2 0x%3 0x%4\n")
                       .arg(frame.data[0], 0, 16)
                       .arg(frame.data[1], 0, 16)
                       .arg(frame.data[2], 0, 16)
                       .arg(frame.data[3], 0, 16));
    if (!sent) {
        std::lock_guard<std::mutex> lock(m_readLock);
        m_readState = Idle;
    }
    return sent;
}

bool AutoCan::IsIdle() const
{
    std::lock_guard<std::mutex> lock(m_readLock);
    return m_readState == Idle;
}

void AutoCan::DealFrame(const VCI_CAN_OBJ &frame)
{
    switch (frame.data[0]) {
    case ReadCommand: {
        const quint32 value = quint32(frame.data[4]) | quint32(frame.data[5]) << 8 | quint32(frame.data[6]) << 16
                              | quint32(frame.data[7]) << 24;
        std::lock_guard<std::mutex> lock(m_readLock);
        // A late reply to an earlier request must not land in this read.
        if (m_readState != AwaitingRead || frame.data[2] != byteOf(m_request, 2)
            || frame.data[3] != byteOf(m_request, 3))
            return;
        *m_destination = value;
        m_readState = Idle;
        break;
    }
    case ErrorReport: {
        quint32 request;
        {
            std::lock_guard<std::mutex> lock(m_readLock);
            request = m_request;
            m_readState = Idle;
        }
        const QString text = QStringLiteral("Error Code is ") + QString::number(frame.data[1]) + QLatin1Char(' ')
                             + QStringLiteral("Group is ") + QString::number(byteOf(request, 3)) + QLatin1Char(' ')
                             + QStringLiteral("Index is ") + QString::number(byteOf(request, 2)) + QLatin1Char(' ')
                             + QStringLiteral("Command is ") + QString::number(byteOf(request, 0), 16)
                             + QLatin1Char(' ');
        // Handed to the GUI thread; this thread goes on receiving.
        Notice::information(nullptr, QStringLiteral("ERROR"), text);
        break;
    }
    case WriteAck:
        Notice::information(nullptr, QStringLiteral("Tip"), QStringLiteral("write OK"));
        break;
    default:
        break;
    }
}

void AutoCan::AfterReceive()
{
    quint32 request;
    {
        std::lock_guard<std::mutex> lock(m_readLock);
        if (m_readState != AwaitingRead || Clock::now() < m_deadline)
            return;
        m_readState = Idle;
        request = m_request;
    }
    WriteSysRecord(QStringLiteral("CAN read time-out: Group is %1 Index is %2")
                       .arg(byteOf(request, 3))
                       .arg(byteOf(request, 2)));
}
