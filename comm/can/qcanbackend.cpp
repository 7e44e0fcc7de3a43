/*
 * Carries frames between the vendor library's frame record and Qt's CAN bus devices. A Worker,
 * moved onto one process-wide bus thread, owns the QCanBusDevice, and every call that touches the
 * device reaches it through onThread as a blocking queued call. The device's signal handlers fill
 * the shared frame queue, fault text and connection flags under m_lock, and each change wakes
 * m_arrived. connectDevice starts the worker and then waits on m_arrived until the device is
 * connected or connecting is settled; receive waits on the same condition for frames. open always
 * closes first, and transmit connects again a device that fell back to unconnected.
 */
#include "qcanbackend.h"

#include <QCanBus>
#include <QCanBusDevice>
#include <QCanBusFrame>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QThread>
#include <QVariant>
#include <chrono>

namespace canbus {

// A colon wins over a space as the separator: "socketcan:can0" cuts at 9, giving "socketcan" and
// "can0". A separator at either end of the trimmed text, as in ":can0" or "socketcan:", fails
// before `name` is written.
bool BusName::parse(const QString &text, BusName *name)
{
    const QString trimmed = text.trimmed();
    int cut = trimmed.indexOf(QLatin1Char(':'));
    if (cut < 0)
        cut = trimmed.indexOf(QLatin1Char(' '));
    if (cut <= 0 || cut == trimmed.size() - 1)
        return false;
    name->plugin = trimmed.left(cut).trimmed();
    name->interface = trimmed.mid(cut + 1).trimmed();
    return !name->plugin.isEmpty() && !name->interface.isEmpty();
}

QStringList availableBuses()
{
    QStringList buses;
    // A plugin whose listing fails gives an empty list and adds nothing, because the error text is
    // never read. Each entry uses the space form, which parse accepts.
    for (const QString &plugin : QCanBus::instance()->plugins()) {
        QString error;
        const QList<QCanBusDeviceInfo> devices = QCanBus::instance()->availableDevices(plugin, &error);
        for (const QCanBusDeviceInfo &device : devices)
            buses.append(plugin + QLatin1Char(' ') + device.name());
    }
    return buses;
}

void quietPlugins()
{
    // The virtual bus tells of every client that comes and goes; what
    // matters of it reaches the user through the link's own messages.
    // QT_LOGGING_RULES still shows it.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.canbus.plugins.virtualcan.info=false"));
}

// Only the name "virtualcan" answers false; any other name, an unknown one included, answers true.
bool setsBitRate(const QString &plugin)
{
    return plugin != QLatin1String("virtualcan");
}

VCI_CAN_OBJ toRecord(const QCanBusFrame &frame)
{
    // Zero-initialised, so the send type and the reserved bytes stay 0. A payload longer than 8
    // bytes, as a CAN FD frame may carry, is cut to its first 8.
    VCI_CAN_OBJ record{};
    record.id = frame.frameId();
    record.extendedFlag = frame.hasExtendedFrameFormat() ? 1 : 0;
    record.remoteFlag = frame.frameType() == QCanBusFrame::RemoteRequestFrame ? 1 : 0;
    const QByteArray payload = frame.payload();
    record.dataLength = quint8(qMin(payload.size(), 8));
    for (int i = 0; i < record.dataLength; ++i)
        record.data[i] = quint8(payload.at(i));
    const QCanBusFrame::TimeStamp stamp = frame.timeStamp();
    // Tenths of a millisecond, as the vendor's adapters count.
    record.timeStamp = quint32(stamp.seconds() * 10000 + stamp.microSeconds() / 100);
    record.timeFlag = 1;
    return record;
}

QCanBusFrame toFrame(const VCI_CAN_OBJ &record)
{
    // A length above 8 is clamped, so a bad record never reads past data[8]. The frame is built as
    // a data frame, and only the remote flag turns it into a remote request.
    const int length = qMin<int>(record.dataLength, 8);
    QCanBusFrame frame(record.id, QByteArray(reinterpret_cast<const char *>(record.data), length));
    frame.setExtendedFrameFormat(record.extendedFlag != 0);
    if (record.remoteFlag)
        frame.setFrameType(QCanBusFrame::RemoteRequestFrame);
    return frame;
}

} // namespace canbus

namespace {

// An error frame in words; empty for one that reports nothing.
QString errorFrameText(const QCanBusFrame &frame)
{
    const QCanBusFrame::FrameErrors errors = frame.error();
    // Bus-off alone wins over every other bit. Otherwise the set bits are joined in this order:
    // LostArbitration plus BusError gives "bus error frame: arbitration lost, bus error".
    if (errors & QCanBusFrame::BusOffError)
        return QStringLiteral("bus-off: the adapter left the bus after too many errors");
    QStringList words;
    if (errors & QCanBusFrame::TransmissionTimeoutError)
        words << QStringLiteral("transmission time-out");
    if (errors & QCanBusFrame::LostArbitrationError)
        words << QStringLiteral("arbitration lost");
    if (errors & QCanBusFrame::ControllerError)
        words << QStringLiteral("controller problem");
    if (errors & QCanBusFrame::ProtocolViolationError)
        words << QStringLiteral("protocol violation");
    if (errors & QCanBusFrame::TransceiverError)
        words << QStringLiteral("transceiver problem");
    if (errors & QCanBusFrame::MissingAcknowledgmentError)
        words << QStringLiteral("no acknowledgement (nobody else on the bus?)");
    if (errors & QCanBusFrame::BusError)
        words << QStringLiteral("bus error");
    if (errors & QCanBusFrame::ControllerRestartError)
        words << QStringLiteral("controller restarted");
    return words.isEmpty() ? QString() : QStringLiteral("bus error frame: ") + words.join(QStringLiteral(", "));
}

} // namespace

// Owns the device on the backend's thread; everything it does runs there.
class QCanBackend::Worker : public QObject
{
public:
    explicit Worker(QCanBackend *owner) : m_owner(owner) {}
    // Runs on whatever thread deletes the worker; ~QCanBackend arranges that to be the bus thread.
    ~Worker() override { drop(); }

    // Creates the device if needed and starts connecting it.
    bool start(QString *failure)
    {
        // The device is made once and then kept, so later calls for the same worker only connect
        // it again. The bus is read through the owner, which stays fixed for the owner's life.
        const canbus::BusName &bus = m_owner->m_bus;
        if (!m_device) {
            // Checked first so that the failure names the plugins that are installed.
            if (!QCanBus::instance()->plugins().contains(bus.plugin)) {
                *failure = QStringLiteral("no CAN plugin \"%1\" installed (there are: %2)")
                               .arg(bus.plugin, QCanBus::instance()->plugins().join(QStringLiteral(", ")));
                return false;
            }
            QString error;
            m_device = QCanBus::instance()->createDevice(bus.plugin, bus.interface, &error);
            if (!m_device) {
                *failure = QStringLiteral("%1: %2").arg(bus.text(), error);
                return false;
            }
            // Error frames tell of bus-off and the like, where the plugin sends them.
            m_device->setConfigurationParameter(QCanBusDevice::ErrorFilterKey,
                                                QVariant::fromValue(QCanBusFrame::FrameErrors(QCanBusFrame::AnyError)));
            // A bit rate of 0 or less leaves the interface's own setting untouched.
            if (bus.bitRate > 0)
                m_device->setConfigurationParameter(QCanBusDevice::BitRateKey, bus.bitRate);
            // Drains every frame available into the owner's queue, on the bus thread; the m_device
            // test stops the loop once drop has cleared the device.
            connect(m_device, &QCanBusDevice::framesReceived, this, [this] {
                while (m_device && m_device->framesAvailable())
                    m_owner->received(m_device->readFrame());
            });
            // setFault also marks connecting as settled, so a connectDevice that is waiting
            // returns at once with this text.
            connect(m_device, &QCanBusDevice::errorOccurred, this, [this](QCanBusDevice::CanBusError) {
                m_owner->setFault(QStringLiteral("%1: %2").arg(m_owner->m_bus.text(), m_device->errorString()));
            });
            // m_connected follows exactly ConnectedState. Only Connected and Unconnected settle a
            // connect; Connecting and Closing leave the waiter waiting.
            connect(m_device, &QCanBusDevice::stateChanged, this, [this](QCanBusDevice::CanBusDeviceState state) {
                std::lock_guard<std::mutex> lock(m_owner->m_lock);
                const bool was = m_owner->m_connected;
                m_owner->m_connected = state == QCanBusDevice::ConnectedState;
                if (state == QCanBusDevice::ConnectedState || state == QCanBusDevice::UnconnectedState)
                    m_owner->m_settled = true;
                // A fall from connected to unconnected records a lost connection, unless a fault
                // such as bus-off is already set; that fault keeps precedence.
                if (was && state == QCanBusDevice::UnconnectedState && m_owner->m_fault.isEmpty())
                    m_owner->m_fault = QStringLiteral("%1: the connection to the bus was lost").arg(m_owner->m_bus.text());
                m_owner->m_arrived.notify_all();
            });
        }
        if (m_device->state() == QCanBusDevice::ConnectedState)
            return true;
        // Connecting or closing already: no new connect is started here, and the caller's wait
        // covers the outcome.
        if (m_device->state() != QCanBusDevice::UnconnectedState)
            return true; // connecting already
        {
            // Reset before connecting, so the wait in connectDevice does not see the result of an
            // earlier attempt.
            std::lock_guard<std::mutex> lock(m_owner->m_lock);
            m_owner->m_settled = false;
            m_owner->m_fault.clear();
        }
        if (!m_device->connectDevice()) {
            *failure = QStringLiteral("%1: %2").arg(bus.text(), m_device->errorString());
            return false;
        }
        return true;
    }

    bool write(const QCanBusFrame &frame, QString *failure)
    {
        // Writing needs ConnectedState; a missing or unconnected device fails at once instead of
        // queuing the frame.
        if (!m_device || m_device->state() != QCanBusDevice::ConnectedState) {
            *failure = QStringLiteral("%1 is not connected").arg(m_owner->m_bus.text());
            return false;
        }
        if (!m_device->writeFrame(frame)) {
            *failure = QStringLiteral("%1: %2").arg(m_owner->m_bus.text(), m_device->errorString());
            return false;
        }
        return true;
    }

    void drop()
    {
        if (!m_device)
            return;
        // The handlers are cut first, so the state change that disconnecting causes neither
        // records a lost connection nor runs a handler against the device about to be deleted.
        m_device->disconnect(this);
        if (m_device->state() != QCanBusDevice::UnconnectedState)
            m_device->disconnectDevice();
        delete m_device;
        m_device = nullptr;
    }

    // A device that went back to unconnected is connected anew.
    bool needsConnecting() const { return !m_device || m_device->state() == QCanBusDevice::UnconnectedState; }

private:
    QCanBackend *m_owner;
    QCanBusDevice *m_device = nullptr;
};

namespace {

// Runs `work` on the worker's thread and waits for it.
template<typename Work>
auto onThread(QObject *worker, Work work) -> decltype(work())
{
    // Each use returns bool, so a call that cannot run leaves false.
    decltype(work()) result{};
    // Once the application has ended the thread, nothing else runs there.
    if (QThread::currentThread() == worker->thread() || !worker->thread()->isRunning())
        return work();
    // Capturing by reference is sound only because the blocking call does not return until the
    // lambda has run.
    QMetaObject::invokeMethod(worker, [&] { result = work(); }, Qt::BlockingQueuedConnection);
    return result;
}

} // namespace

namespace {

// One thread for every device of the process, to its end: the virtual bus's
// host lives in the thread of the first device that joined it, and would
// fall silent with a thread that ended.
QThread *busThread()
{
    // Made once, on first use, by thread-safe static initialisation.
    static QThread *thread = [] {
        auto *t = new QThread;
        t->setObjectName(QStringLiteral("CAN bus"));
        t->start();
        // Ended with the application, before the plugins' statics go.
        qAddPostRoutine([] {
            busThread()->quit();
            busThread()->wait();
        });
        return t;
    }();
    return thread;
}

} // namespace

// The worker is created without a parent on the calling thread; only a parentless object can be
// moved to the bus thread.
QCanBackend::QCanBackend(const canbus::BusName &bus)
    : m_bus(bus)
{
    canbus::quietPlugins();
    m_worker = new Worker(this);
    m_worker->moveToThread(busThread());
}

QCanBackend::~QCanBackend()
{
    close();
    // A QObject is deleted on its own thread, so the worker goes on the bus thread after close has
    // dropped its device. The true is only there to give onThread a result type.
    onThread(m_worker, [this] {
        delete m_worker;
        return true;
    });
}

bool QCanBackend::connectDevice(QString *failure)
{
    // A start that finds the device connected or still connecting returns true, and the wait below
    // then decides the outcome.
    if (!onThread(m_worker, [&] { return m_worker->start(failure); }))
        return false;
    std::unique_lock<std::mutex> lock(m_lock);
    // Waits up to ConnectWaitMs (3000 ms). With no fault and no connection by then, the failure
    // reads "... did not connect within 3000 ms".
    m_arrived.wait_for(lock, std::chrono::milliseconds(ConnectWaitMs), [this] { return m_settled || m_connected; });
    if (m_connected)
        return true;
    *failure = !m_fault.isEmpty() ? m_fault
                                  : QStringLiteral("%1 did not connect within %2 ms").arg(m_bus.text()).arg(ConnectWaitMs);
    return false;
}

bool QCanBackend::open(QString *failure)
{
    // Closing first means each open creates a fresh device, not one left over from the previous
    // opening.
    close();
    return connectDevice(failure);
}

void QCanBackend::close()
{
    // The device is dropped on the bus thread before the shared state is cleared. Frames still
    // queued and the last fault are lost, while m_settled is left for the next start to reset.
    onThread(m_worker, [this] {
        m_worker->drop();
        return true;
    });
    std::lock_guard<std::mutex> lock(m_lock);
    m_frames.clear();
    m_fault.clear();
    m_connected = false;
    m_arrived.notify_all();
}

bool QCanBackend::transmit(const VCI_CAN_OBJ &record, QString *failure)
{
    // needsConnecting and the connect are separate hops to the bus thread. A missing or
    // unconnected device is connected again, waiting as open does, before the write is attempted.
    if (onThread(m_worker, [this] { return m_worker->needsConnecting(); }) && !connectDevice(failure))
        return false;
    const QCanBusFrame frame = canbus::toFrame(record);
    return onThread(m_worker, [&] { return m_worker->write(frame, failure); });
}

int QCanBackend::receive(VCI_CAN_OBJ *frames, int capacity, int waitMs)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // Waits only for the first frame and then drains without further waiting. With capacity 50 and
    // 70 queued, it returns 50, and the next call returns the other 20 at once. A wait that runs
    // out gives 0.
    m_arrived.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return !m_frames.empty(); });
    int n = 0;
    while (n < capacity && !m_frames.empty()) {
        frames[n++] = m_frames.front();
        m_frames.pop_front();
    }
    return n;
}

QString QCanBackend::fault() const
{
    // The text is copied under the lock, so a reader never sees a half-written fault.
    std::lock_guard<std::mutex> lock(m_lock);
    return m_fault;
}

void QCanBackend::setFault(const QString &text)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_fault = text;
    // Settling here lets a pending connectDevice fail early with this text instead of waiting out
    // ConnectWaitMs.
    m_settled = true;
    m_arrived.notify_all();
}

void QCanBackend::received(const QCanBusFrame &frame)
{
    // Error frames only set the fault and are never queued; one with no known error bits is
    // ignored.
    if (frame.frameType() == QCanBusFrame::ErrorFrame) {
        const QString text = errorFrameText(frame);
        if (!text.isEmpty())
            setFault(QStringLiteral("%1: %2").arg(m_bus.text(), text));
        return;
    }
    // Frames that are neither data nor remote requests are dropped.
    if (frame.frameType() != QCanBusFrame::DataFrame && frame.frameType() != QCanBusFrame::RemoteRequestFrame)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    // A good frame means the bus is back.
    m_fault.clear();
    m_frames.push_back(canbus::toRecord(frame));
    // Wakes receive, and also any connect waiter, which re-checks its own condition.
    m_arrived.notify_all();
}
