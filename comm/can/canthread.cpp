#include "canthread.h"

namespace {

// Extended data frames of the drive carry this in the low half of their
// identifier; everything else on the bus is someone else's traffic.
constexpr quint32 DriveReplyId = 0x1103;

// 0x01/0x1C on the adapter's controller clock is 250 kbit/s; the mask accepts
// every identifier.
VCI_INIT_CONFIG initConfig()
{
    VCI_INIT_CONFIG config{};
    config.acceptanceCode = 0;
    config.acceptanceMask = 0xFFFFFFFF;
    config.reserved = 0;
    config.filter = 1;
    config.timing0 = 0x01;
    config.timing1 = 0x1C;
    config.mode = 0;
    return config;
}

} // namespace

canthread::canthread(QObject *parent)
    : QThread(parent)
{
    QString error, fileName;
    if (LoadControlCan(m_api, error, &fileName))
        WriteSysRecord(QStringLiteral("Load ControlCAN OK! ") + fileName);
    else
        WriteSysRecord(error);
}

canthread::~canthread()
{
    Shutdown();
}

void canthread::Shutdown()
{
    if (isRunning())
        StopThread();
    if (m_openFlag == 1) {
        m_openFlag = 0;
        m_api.CloseDevice(m_devType, m_devIndex);
    }
}

bool canthread::Open()
{
    if (m_openFlag == 1) {
        Shutdown();
        return false;
    }
    if (!m_api.isLoaded() || m_api.OpenDevice(m_devType, m_openDevIndex, 0) != 1) {
        WriteSysRecord(QStringLiteral("Open ZLG CAN fail!"));
        return false;
    }
    WriteSysRecord(tr("Open ZLG CAN OK!"));

    const VCI_INIT_CONFIG config = initConfig();
    if (m_api.InitCAN(m_devType, m_openDevIndex, m_canIndex, &config) != 1) {
        WriteSysRecord(QStringLiteral("Init CAN fail!"));
        m_api.CloseDevice(m_devType, m_openDevIndex);
        return false;
    }
    WriteSysRecord(tr("Init CAN OK!"));
    m_openFlag = 1;

    if (m_api.StartCAN(m_devType, m_devIndex, m_canIndex) == 1)
        WriteSysRecord(QStringLiteral("VCI_StartCAN OK! "));
    else
        WriteSysRecord(QStringLiteral("VCI_StartCAN fail!"));

    StartThread();
    return true;
}

bool canthread::Transmit(const VCI_CAN_OBJ &frame)
{
    if (m_openFlag != 1)
        return false;
    return m_api.Transmit(m_devType, m_devIndex, m_canIndex, &frame, 1) == 1;
}

void canthread::StartThread()
{
    m_stop = false;
    start(QThread::HighestPriority);
}

void canthread::StopThread()
{
    m_stop = true;
    // The loop leaves within one receive wait; waiting for that rather than a
    // fixed sleep keeps the adapter from being closed under a running receive.
    if (!wait(StopWaitMs))
        WriteSysRecord(QStringLiteral("CAN receive thread did not stop"));
    else
        m_runEnd.joined();
}

void canthread::run()
{
    const RunEnd::Mark end(m_runEnd);
    VCI_CAN_OBJ frames[ReceiveBufferFrames];
    while (!m_stop) {
        msleep(1);
        if (m_stop)
            break;
        // A device error comes back as 0xFFFFFFFF: read as signed it is none.
        const int received = int(m_api.Receive(m_devType, m_devIndex, m_canIndex, frames, ReceiveBufferFrames,
                                               ReceiveWaitMs));
        if (received > 0) {
            // Never trust a count beyond the buffer the library was given.
            const int count = qMin(received, ReceiveBufferFrames);
            for (int i = 0; i < count; ++i) {
                if ((frames[i].id & 0xFFFF) == DriveReplyId)
                    DealFrame(frames[i]);
            }
        } else {
            VCI_ERR_INFO errInfo{};
            m_api.ReadErrInfo(m_devType, m_devIndex, m_canIndex, &errInfo);
        }
        AfterReceive();
    }
}

void canthread::DealFrame(const VCI_CAN_OBJ &)
{
}

void canthread::AfterReceive()
{
}
