#include "canthread.h"
#include "canframe.h"
#include "framelog.h"

namespace {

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

// The adapter's error record as the user and the run log see it.
QString errorInfoText(const VCI_ERR_INFO &info)
{
    return QStringLiteral("adapter error 0x%1 (passive %2 %3 %4, arbitration lost %5)")
        .arg(info.errorCode, 4, 16, QLatin1Char('0'))
        .arg(info.passiveErrorData[0], 2, 16, QLatin1Char('0'))
        .arg(info.passiveErrorData[1], 2, 16, QLatin1Char('0'))
        .arg(info.passiveErrorData[2], 2, 16, QLatin1Char('0'))
        .arg(info.arbitrationLostData, 2, 16, QLatin1Char('0'));
}

} // namespace

canthread::canthread(QObject *parent)
    : QThread(parent)
{
    QString fileName;
    if (LoadControlCan(m_api, m_loadError, &fileName))
        WriteSysRecord(QStringLiteral("Load ControlCAN OK! ") + fileName);
    else
        WriteSysRecord(m_loadError);
}

canthread::~canthread()
{
    Shutdown();
}

void canthread::Shutdown()
{
    // The thread first, the adapter after it: nothing may be inside the
    // library's receive when the device is closed.  (On the receive thread
    // itself nothing is inside it.)
    if (isRunning())
        StopThread();
    if (m_openFlag == 1) {
        m_openFlag = 0;
        if (m_bus)
            m_bus->close();
        else
            m_api.CloseDevice(m_devType, m_devIndex);
    }
}

void canthread::Close()
{
    if (m_openFlag == 1)
        WriteSysRecord(m_bus ? QStringLiteral("Close CAN bus ") + m_bus->bus().text() : QStringLiteral("Close ZLG CAN"));
    Shutdown();
}

void canthread::UseBus(const canbus::BusName &bus)
{
    Close();
    m_bus.reset(bus.isEmpty() ? nullptr : new QCanBackend(bus));
}

bool canthread::openBus()
{
    QString failure;
    m_busFaultLogged.set(QString());
    if (!m_bus->open(&failure)) {
        noteBusFault(failure);
        setLinkFailure(failure);
        return false;
    }
    WriteSysRecord(QStringLiteral("Open CAN bus OK! ") + m_bus->bus().text());
    m_openFlag = 1;
    setLinkFailure(QString());
    StartThread();
    return true;
}

void canthread::noteBusFault(const QString &fault)
{
    if (fault == m_busFaultLogged.get())
        return;
    m_busFaultLogged.set(fault);
    if (!fault.isEmpty())
        WriteSysRecord(QStringLiteral("CAN bus ") + fault);
}

void canthread::setLinkFailure(const QString &text)
{
    m_linkFailure.set(text);
}

QString canthread::LinkFailure() const
{
    return m_linkFailure.get();
}

QString canthread::AdapterError()
{
    if (m_bus)
        return m_bus->fault();
    if (!m_api.isLoaded())
        return QString();
    VCI_ERR_INFO info{};
    if (m_api.ReadErrInfo(m_devType, m_devIndex, m_canIndex, &info) != 1 || info.errorCode == 0)
        return QString();
    return errorInfoText(info);
}

bool canthread::openFailed(const QString &step)
{
    // The adapter says why, where it can; read before it is closed.
    const QString adapter = AdapterError();
    WriteSysRecord(step);
    if (!adapter.isEmpty())
        WriteSysRecord(QStringLiteral("CAN ") + adapter);
    setLinkFailure(adapter.isEmpty() ? step : step + QStringLiteral(" ") + adapter);
    return false;
}

bool canthread::Open()
{
    // Opening again applies the settings anew instead of leaving the user
    // with a closed adapter and no word about it.
    if (m_openFlag == 1)
        Close();
    if (m_bus)
        return openBus();
    if (!m_api.isLoaded()) {
        WriteSysRecord(QStringLiteral("Open ZLG CAN fail!"));
        setLinkFailure(QStringLiteral("no CAN adapter library: ") + m_loadError);
        return false;
    }
    if (m_api.OpenDevice(m_devType, m_openDevIndex, 0) != 1)
        return openFailed(QStringLiteral("Open ZLG CAN fail!"));
    WriteSysRecord(tr("Open ZLG CAN OK!"));

    const VCI_INIT_CONFIG config = initConfig();
    if (m_api.InitCAN(m_devType, m_openDevIndex, m_canIndex, &config) != 1) {
        openFailed(QStringLiteral("Init CAN fail!"));
        m_api.CloseDevice(m_devType, m_openDevIndex);
        return false;
    }
    WriteSysRecord(tr("Init CAN OK!"));

    // A channel that did not start sends nothing: carrying on would only
    // turn every request into a time-out.
    if (m_api.StartCAN(m_devType, m_devIndex, m_canIndex) != 1) {
        openFailed(QStringLiteral("VCI_StartCAN fail!"));
        m_api.CloseDevice(m_devType, m_devIndex);
        return false;
    }
    WriteSysRecord(QStringLiteral("VCI_StartCAN OK! "));
    m_openFlag = 1;
    setLinkFailure(QString());
    StartThread();
    return true;
}

bool canthread::Transmit(const VCI_CAN_OBJ &frame)
{
    if (m_openFlag != 1) {
        setLinkFailure(QStringLiteral("the CAN adapter is not open"));
        return false;
    }
    // Recorded as handed to the adapter, before its reply can be: the
    // receiving thread may hear the drive before Transmit returns.
    {
        // Awake before the drive can answer.
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_sent = true;
    }
    m_wake.notify_all();
    FrameLog &log = FrameLog::instance();
    log.recordCan(CapturedFrame::Sent, frame.id, frame.extendedFlag, frame.data, frame.dataLength);
    QString busFailure;
    const bool sent = m_bus ? m_bus->transmit(frame, &busFailure)
                            : m_api.Transmit(m_devType, m_devIndex, m_canIndex, &frame, 1) == 1;
    if (sent) {
        log.count(FrameLog::Requests);
        return true;
    }
    if (m_bus) {
        noteBusFault(busFailure);
        setLinkFailure(QStringLiteral("the CAN adapter did not send the request: ") + busFailure);
        return false;
    }
    const QString adapter = AdapterError();
    const QString text = QStringLiteral("the CAN adapter did not send the request")
                         + (adapter.isEmpty() ? QString() : QStringLiteral(": ") + adapter);
    WriteSysRecord(QStringLiteral("VCI_Transmit fail! ") + adapter);
    setLinkFailure(text);
    return false;
}

void canthread::StartThread()
{
    m_stop = false;
    start(QThread::HighestPriority);
}

void canthread::StopThread()
{
    {
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_stop = true;
    }
    m_wake.notify_all();
    // Called from the receive thread (a derived class's hook) it cannot wait
    // for itself; it leaves at the top of its loop.
    if (QThread::currentThread() == this)
        return;
    // The loop leaves within one receive wait.  A library whose receive
    // blocks longer is waited for all the same: the adapter must not be
    // closed while the receive thread may still be inside it.
    if (!wait(StopWaitMs)) {
        WriteSysRecord(QStringLiteral("CAN receive thread did not stop within %1 ms; waiting for the adapter's receive to return")
                           .arg(StopWaitMs));
        wait();
    }
    m_runEnd.joined();
}

void canthread::run()
{
    const RunEnd::Mark end(m_runEnd);
    VCI_CAN_OBJ frames[ReceiveBufferFrames];
    while (!m_stop) {
        if (!AwaitsFrames() && !FrameLog::instance().capturing()) {
            // No reply is due and the monitor does not capture: the bus is
            // looked at once every IdleLookMs for the adapter's error state,
            // and at once when a frame is sent.
            std::unique_lock<std::mutex> lock(m_wakeLock);
            m_wake.wait_for(lock, std::chrono::milliseconds(IdleLookMs), [this] { return m_stop.load() || m_sent; });
            m_sent = false;
        } else {
            msleep(1);
        }
        if (m_stop)
            break;
        // A device error comes back as 0xFFFFFFFF: read as signed it is none.
        const int received = m_bus ? m_bus->receive(frames, ReceiveBufferFrames, ReceiveWaitMs)
                                   : int(m_api.Receive(m_devType, m_devIndex, m_canIndex, frames, ReceiveBufferFrames,
                                                       ReceiveWaitMs));
        if (received > 0) {
            // Never trust a count beyond the buffer the library was given.
            const int count = qMin(received, ReceiveBufferFrames);
            for (int i = 0; i < count; ++i) {
                captureReceived(frames[i]);
                if ((frames[i].id & 0xFFFF) == canframe::DriveReplyId)
                    DealFrame(frames[i]);
            }
        } else if (m_bus) {
            const QString fault = m_bus->fault();
            noteBusFault(fault);
            if (!fault.isEmpty())
                setLinkFailure(fault);
        } else {
            VCI_ERR_INFO errInfo{};
            m_api.ReadErrInfo(m_devType, m_devIndex, m_canIndex, &errInfo);
            // Logged when it changes, not every quiet turn of the loop.
            if (errInfo.errorCode != m_lastErrorCode) {
                m_lastErrorCode = errInfo.errorCode;
                if (errInfo.errorCode != 0) {
                    const QString text = errorInfoText(errInfo);
                    WriteSysRecord(QStringLiteral("CAN ") + text);
                    setLinkFailure(text);
                }
            }
        }
        AfterReceive();
    }
}

void canthread::captureReceived(const VCI_CAN_OBJ &frame)
{
    FrameLog &log = FrameLog::instance();
    if (!log.capturing())
        return;
    log.recordCan(CapturedFrame::Received, frame.id, frame.extendedFlag, frame.data, frame.dataLength);
    if ((frame.id & 0xFFFF) != canframe::DriveReplyId || frame.dataLength < 1)
        return;
    log.count(FrameLog::Replies);
    if (frame.data[0] == canframe::ErrorReport)
        log.count(FrameLog::Exceptions);
}

void canthread::DealFrame(const VCI_CAN_OBJ &)
{
}

void canthread::AfterReceive()
{
}
