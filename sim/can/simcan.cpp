// A USB-CAN adapter with one drive on its bus.  The drive answers read
// requests (extended identifier 0x18FF0524, command 0x10) for the parameters
// of a series catalogue with replies whose identifier ends in 0x1103, value
// low byte first.  Replies are queued as the request is sent, so they are
// ready before VCI_Transmit returns, as from a fast drive.

#include "simcan.h"
#include "cananswer.h"
#include "simcatalogue.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMap>
#include <QtDebug>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

namespace {

// The one adapter the simulation plays: device type of the USB-CAN adapter,
// first device, first channel.
constexpr uint32_t DeviceType = 3;
// Only device 0, channel 0 answers; every entry point checks this through isChannel.
constexpr uint32_t DeviceIndex = 0;
constexpr uint32_t ChannelIndex = 0;

static_assert(SimCanUnknownCommand == sim::can::UnknownCommand && SimCanNoSuchParameter == sim::can::NoSuchParameter,
              "the tests' error codes are the drive's");

// What the drive does with the next known request. Normal answers from the store and Error sends
// an error report with nextCode. WriteAck acknowledges as if it were a write, Other replies with
// another parameter's value, and None stays silent.
enum class Reply { Normal, Error, WriteAck, Other, None };

// All of the simulated adapter's state, guarded by lock. Every VCI_ and SimCan_ function takes the
// lock before it touches a field.
struct Adapter {
    std::mutex lock;
    // Notified when replies are queued or the device closes, waking a VCI_Receive that waits for
    // frames.
    std::condition_variable arrived;
    std::condition_variable received;   // a receive began or delivered
    bool open = false;
    bool initialised = false;
    bool started = false;
    VCI_INIT_CONFIG config{};
    bool configured = false;
    // Frames waiting for VCI_Receive, oldest first; cleared on open, close, VCI_ResetCAN and
    // VCI_ClearBuffer.
    std::deque<VCI_CAN_OBJ> toHost;
    sim::Catalogue catalogue;
    // Values written since the adapter was opened, by code.
    QMap<int, uint32_t> written;
    QElapsedTimer clock;

    Reply next = Reply::Normal;
    // nextCode is read only for Error, nextGroup and nextIndex only for Other.
    uint32_t nextCode = 0;
    uint32_t nextGroup = 0;
    uint32_t nextIndex = 0;
    // A bit set of the SimCan_Fail flags; each makes its entry point return 0.
    uint32_t failures = 0;
    uint32_t errorCode = 0;   // what VCI_ReadErrInfo reports
    // When set, VCI_Transmit waits for the host to take the replies before it returns.
    bool holdTransmit = false;
    // When not 0, each VCI_Receive waits this long and delivers nothing.
    uint32_t stallMs = 0;
    int receiving = 0;              // VCI_Receive calls under way
    uint32_t closesDuringReceive = 0;

    uint32_t framesReceived = 0;
    uint32_t framesDelivered = 0;
    uint32_t receiveCalls = 0;
    // Set to receiveCalls by the receive that delivers frames, so a held transmit can wait for a
    // later receive call.
    uint32_t lastDeliveryCall = 0;
    VCI_CAN_OBJ lastFrame{};
    // Calls per entry point, keyed by function name; only the VCI_ functions count, through enter.
    QMap<QByteArray, uint32_t> calls;
};

Adapter &adapter()
{
    // A function-local static: one adapter per process, built on first use, and the language makes
    // that construction thread-safe.
    static Adapter instance;
    return instance;
}

bool isChannel(uint32_t devType, uint32_t devIndex)
{
    return devType == DeviceType && devIndex == DeviceIndex;
}

bool isChannel(uint32_t devType, uint32_t devIndex, uint32_t canIndex)
{
    return isChannel(devType, devIndex) && canIndex == ChannelIndex;
}

// With no catalogue file the drive holds nothing; a failed load only warns, and what the catalogue
// holds then is up to load.
void loadCatalogue(Adapter &a)
{
    const QString fileName = sim::Catalogue::locate();
    QString error;
    if (fileName.isEmpty()) {
        // Not the previous open's catalogue: the drive holds nothing.
        a.catalogue = sim::Catalogue();
        qWarning("simulated CAN drive: no catalogue (set DRIVESIM_CATALOGUE or list a series in SysCfg.cfg)");
    } else if (!a.catalogue.load(fileName, &error)) {
        qWarning().noquote() << "simulated CAN drive:" << error;
    }
}

// The default of a parameter; false when the drive does not hold it.
bool valueOf(const Adapter &a, uint32_t group, uint32_t index, uint32_t *value)
{
    // Group and index beyond the catalogue's limits are refused before the int casts and the
    // lookup.
    if (group > uint32_t(sim::MaxCodeGroup) || index > uint32_t(sim::MaxIndex))
        return false;
    const sim::Parameter *parameter = a.catalogue.find(int(group), int(index));
    if (!parameter)
        return false;
    *value = a.written.value(sim::codeOf(int(group), int(index)), parameter->value);
    return true;
}

uint32_t timeStamp(const Adapter &a)
{
    // Tenths of a millisecond since the adapter was opened, as adapters count.
    return uint32_t(a.clock.nsecsElapsed() / 100000);
}

// The drive's values: the catalogue's defaults and what was written since
// the adapter was opened.
class AdapterStore : public sim::can::Store
{
public:
    explicit AdapterStore(Adapter &a) : m_a(a) {}
    int read(uint8_t group, uint8_t index, uint32_t *value) override
    {
        return valueOf(m_a, group, index, value) ? 0 : sim::can::NoSuchParameter;
    }
    int write(uint8_t group, uint8_t index, uint32_t value) override
    {
        uint32_t old = 0;
        // Only parameters that the drive holds can be written; old serves only to test that the
        // parameter exists.
        if (!valueOf(m_a, group, index, &old))
            return sim::can::NoSuchParameter;
        m_a.written[sim::codeOf(group, index)] = value;
        return 0;
    }

private:
    Adapter &m_a;
};

// What the drive says to one frame from the host; nothing to frames that are
// not its requests.
void answer(Adapter &a, const VCI_CAN_OBJ &frame)
{
    using namespace sim::can;
    Request request;
    // Frames that parse does not take as requests get no reply, as on a real bus.
    if (!parse(frame, &request))
        return;
    VCI_CAN_OBJ out;
    AdapterStore store(a);
    // Unknown requests are answered by sim::can::answer, not by the planned reply, which is kept
    // for the next known request.
    if (request.kind == Request::Unknown) {
        if (sim::can::answer(request, store, &out, timeStamp(a)))
            a.toHost.push_back(out);
        return;
    }

    const Reply next = a.next;
    // Cleared before use, so a planned reply acts on one request only.
    a.next = Reply::Normal;
    uint32_t value = 0;
    switch (next) {
    case Reply::Normal:
        if (sim::can::answer(request, store, &out, timeStamp(a)))
            a.toHost.push_back(out);
        break;
    case Reply::Error:
        // The error report carries the planned code and echoes the request's group and index.
        a.toHost.push_back(reply(ErrorReport, uint8_t(a.nextCode), request.index, request.group, 0, timeStamp(a)));
        break;
    case Reply::WriteAck:
        a.toHost.push_back(reply(WriteAck, 0, request.index, request.group, 0, timeStamp(a)));
        break;
    case Reply::Other:
        // Replies with a parameter other than the one asked for; if the drive does not hold it,
        // the value stays 0.
        valueOf(a, a.nextGroup, a.nextIndex, &value);
        a.toHost.push_back(reply(ReadCommand, 0, uint8_t(a.nextIndex), uint8_t(a.nextGroup), value, timeStamp(a)));
        break;
    case Reply::None:
        break;
    }
}

// Every entry point counts its call under the adapter's lock.
std::unique_lock<std::mutex> enter(Adapter &a, const char *function)
{
    // The lock comes back held, so the caller keeps it for the rest of the call.
    std::unique_lock<std::mutex> lock(a.lock);
    ++a.calls[QByteArray(function)];
    return lock;
}

uint32_t setNext(Reply reply, uint32_t code = 0, uint32_t group = 0, uint32_t index = 0)
{
    Adapter &a = adapter();
    std::lock_guard<std::mutex> lock(a.lock);
    a.next = reply;
    a.nextCode = code;
    a.nextGroup = group;
    a.nextIndex = index;
    return 1;
}

} // namespace

extern "C" {

uint32_t VCI_OpenDevice(uint32_t devType, uint32_t devIndex, uint32_t)
{
    Adapter &a = adapter();
    auto lock = enter(a, __func__);
    // A second open fails, as does an open while SimCanFailOpen is set.
    if (!isChannel(devType, devIndex) || a.open || (a.failures & SimCanFailOpen))
        return 0;
    a.open = true;
    a.initialised = false;
    a.started = false;
    a.toHost.clear();
    // Time stamps count from this open.
    a.clock.start();
    // Read at every open, so a test or a user can change what the drive holds.
    loadCatalogue(a);
    // Values written before are forgotten, so each open starts from the catalogue's defaults.
    a.written.clear();
    return 1;
}

uint32_t VCI_CloseDevice(uint32_t devType, uint32_t devIndex)
{
    Adapter &a = adapter();
    auto lock = enter(a, __func__);
    // Counted before any check, so even a close that fails counts if a receive is waiting.
    if (a.receiving > 0)
        ++a.closesDuringReceive;
    if (!isChannel(devType, devIndex) || !a.open)
        return 0;
    a.open = a.initialised = a.started = false;
    a.toHost.clear();
    // Wakes waiting receives, which see the device closed and return with no frames.
    a.arrived.notify_all();
    return 1;
}

uint32_t VCI_InitCAN(uint32_t devType, uint32_t devIndex, uint32_t channel, const VCI_INIT_CONFIG *config)
{
    Adapter &a = adapter();
    auto lock = enter(a, __func__);
    if (!isChannel(devType, devIndex, channel) || !a.open || !config || (a.failures & SimCanFailInit))
        return 0;
    // Kept so that SimCan_InitConfig can hand it back until SimCan_Reset.
    a.config = *config;
    a.configured = true;
    a.initialised = true;
    return 1;
}

uint32_t VCI_ReadBoardInfo(uint32_t, uint32_t, void *)
{
    auto lock = enter(adapter(), __func__);
    // The unsimulated calls still count in calls and always fail.
    return 0;   // not simulated
}

uint32_t VCI_ReadErrInfo(uint32_t devType, uint32_t devIndex, uint32_t channel, VCI_ERR_INFO *errorInfo)
{
    Adapter &a = adapter();
    auto lock = enter(a, __func__);
    // Adapters answer it while the device is open, channel started or not.
    if (!isChannel(devType, devIndex) || channel != ChannelIndex || !a.open || !errorInfo)
        return 0;
    // Every field but errorCode reads as zero.
    std::memset(errorInfo, 0, sizeof *errorInfo);
    errorInfo->errorCode = a.errorCode;
    return 1;
}

uint32_t VCI_ReadCANStatus(uint32_t, uint32_t, uint32_t, void *)
{
    auto lock = enter(adapter(), __func__);
    return 0;   // not simulated
}

uint32_t VCI_GetReference(uint32_t, uint32_t, uint32_t, uint32_t, void *)
{
    auto lock = enter(adapter(), __func__);
    return 0;   // not simulated
}

uint32_t VCI_SetReference(uint32_t, uint32_t, uint32_t, uint32_t, void *)
{
    auto lock = enter(adapter(), __func__);
    return 0;   // not simulated
}

uint32_t VCI_GetReceiveNum(uint32_t devType, uint32_t devIndex, uint32_t channel)
{
    Adapter &a = adapter();
    auto lock = enter(a, __func__);
    if (!isChannel(devType, devIndex, channel) || !a.open)
        return 0;
    return uint32_t(a.toHost.size());
}

uint32_t VCI_ClearBuffer(uint32_t devType, uint32_t devIndex, uint32_t channel)
{
    Adapter &a = adapter();
    auto lock = enter(a, __func__);
    if (!isChannel(devType, devIndex, channel) || !a.open)
        return 0;
    a.toHost.clear();
    return 1;
}

uint32_t VCI_StartCAN(uint32_t devType, uint32_t devIndex, uint32_t channel)
{
    Adapter &a = adapter();
    auto lock = enter(a, __func__);
    // StartCAN needs an InitCAN since the last open; a close clears initialised.
    if (!isChannel(devType, devIndex, channel) || !a.initialised || (a.failures & SimCanFailStart))
        return 0;
    a.started = true;
    return 1;
}

uint32_t VCI_ResetCAN(uint32_t devType, uint32_t devIndex, uint32_t channel)
{
    Adapter &a = adapter();
    auto lock = enter(a, __func__);
    if (!isChannel(devType, devIndex, channel) || !a.open)
        return 0;
    // ResetCAN leaves initialised set, so StartCAN may follow without a new InitCAN.
    a.started = false;
    a.toHost.clear();
    return 1;
}

uint32_t VCI_Transmit(uint32_t devType, uint32_t devIndex, uint32_t channel, const VCI_CAN_OBJ *frames, uint32_t count)
{
    Adapter &a = adapter();
    auto lock = enter(a, __func__);
    if (!isChannel(devType, devIndex, channel) || !a.started || !frames || (a.failures & SimCanFailTransmit))
        return 0;
    for (uint32_t i = 0; i < count; ++i) {
        ++a.framesReceived;
        a.lastFrame = frames[i];
        // Each frame is answered at once under the lock, so its reply is queued before Transmit
        // returns.
        answer(a, frames[i]);
    }
    if (!a.toHost.empty()) {
        a.arrived.notify_all();
        // The wait lets go of the lock. If receive #5 delivers the replies, lastDeliveryCall is 5,
        // and Transmit returns once the queue is empty and receive #6 has begun, or after one
        // second in any case.
        if (a.holdTransmit)
            a.received.wait_for(lock, std::chrono::seconds(1),
                                [&a] { return a.toHost.empty() && a.receiveCalls > a.lastDeliveryCall; });
    }
    // Every frame counts as sent, whether or not the drive answered it or the held wait timed out.
    return count;
}

uint32_t VCI_Receive(uint32_t devType, uint32_t devIndex, uint32_t channel, VCI_CAN_OBJ *frames, uint32_t capacity,
                     int32_t waitMs)
{
    Adapter &a = adapter();
    auto lock = enter(a, __func__);
    if (!isChannel(devType, devIndex, channel) || !a.open || !frames)
        return 0xFFFFFFFF;
    ++a.receiveCalls;
    // Wakes a held VCI_Transmit to check again whether a receive began after the last delivery.
    a.received.notify_all();
    if (a.stallMs > 0) {
        // The lock is let go while stalled, so a close can come meanwhile.
        ++a.receiving;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(a.stallMs);
        // The predicate holds only once the time is up, so a wake from a queued frame does not end
        // the stall; the frames stay queued and 0 is returned.
        a.arrived.wait_until(lock, until, [until] { return std::chrono::steady_clock::now() >= until; });
        --a.receiving;
        return 0;
    }
    ++a.receiving;
    // Waits up to waitMs, a negative wait taken as 0, for a frame or a close.
    a.arrived.wait_for(lock, std::chrono::milliseconds(qMax(waitMs, 0)),
                       [&a] { return !a.toHost.empty() || !a.open; });
    --a.receiving;
    uint32_t n = 0;
    // At most capacity frames, oldest first; the rest wait for the next call.
    while (n < capacity && !a.toHost.empty()) {
        frames[n++] = a.toHost.front();
        a.toHost.pop_front();
    }
    if (n > 0) {
        a.framesDelivered += n;
        a.lastDeliveryCall = a.receiveCalls;
        a.received.notify_all();
    }
    return n;
}

uint32_t SimCan_NextReplyError(uint32_t code)
{
    return setNext(Reply::Error, code);
}

uint32_t SimCan_NextReplyWriteAck(void)
{
    return setNext(Reply::WriteAck);
}

uint32_t SimCan_NextReplyOther(uint32_t group, uint32_t index)
{
    return setNext(Reply::Other, 0, group, index);
}

uint32_t SimCan_NextReplyNone(void)
{
    return setNext(Reply::None);
}

uint32_t SimCan_ParameterValue(uint32_t group, uint32_t index, uint32_t *value)
{
    Adapter &a = adapter();
    std::lock_guard<std::mutex> lock(a.lock);
    // A null value pointer or a parameter the drive does not hold gives 0.
    return value && valueOf(a, group, index, value) ? 1 : 0;
}

uint32_t SimCan_SetErrorInfo(uint32_t code)
{
    Adapter &a = adapter();
    std::lock_guard<std::mutex> lock(a.lock);
    a.errorCode = code;
    return 1;
}

uint32_t SimCan_SetFailures(uint32_t failures)
{
    Adapter &a = adapter();
    std::lock_guard<std::mutex> lock(a.lock);
    a.failures = failures;
    return 1;
}

uint32_t SimCan_HoldTransmit(uint32_t on)
{
    Adapter &a = adapter();
    std::lock_guard<std::mutex> lock(a.lock);
    a.holdTransmit = on != 0;
    return 1;
}

uint32_t SimCan_StallReceive(uint32_t ms)
{
    Adapter &a = adapter();
    std::lock_guard<std::mutex> lock(a.lock);
    a.stallMs = ms;
    return 1;
}

uint32_t SimCan_ClosesDuringReceive(void)
{
    Adapter &a = adapter();
    std::lock_guard<std::mutex> lock(a.lock);
    return a.closesDuringReceive;
}

uint32_t SimCan_Reset(void)
{
    Adapter &a = adapter();
    std::lock_guard<std::mutex> lock(a.lock);
    // Resets test controls and counters, but leaves the open state, queued frames, written values,
    // receiveCalls and lastDeliveryCall as they are.
    a.next = Reply::Normal;
    a.stallMs = 0;
    a.closesDuringReceive = 0;
    a.failures = 0;
    a.errorCode = 0;
    a.holdTransmit = false;
    a.framesReceived = a.framesDelivered = 0;
    a.lastFrame = VCI_CAN_OBJ{};
    a.configured = false;
    a.calls.clear();
    return 1;
}

uint32_t SimCan_IsOpen(void)
{
    Adapter &a = adapter();
    std::lock_guard<std::mutex> lock(a.lock);
    return a.open;
}

uint32_t SimCan_FramesReceived(void)
{
    Adapter &a = adapter();
    std::lock_guard<std::mutex> lock(a.lock);
    return a.framesReceived;
}

uint32_t SimCan_FramesDelivered(void)
{
    Adapter &a = adapter();
    std::lock_guard<std::mutex> lock(a.lock);
    return a.framesDelivered;
}

uint32_t SimCan_LastFrame(VCI_CAN_OBJ *frame)
{
    Adapter &a = adapter();
    std::lock_guard<std::mutex> lock(a.lock);
    // Gives 0 until a frame has been transmitted since the last reset.
    if (a.framesReceived == 0 || !frame)
        return 0;
    *frame = a.lastFrame;
    return 1;
}

uint32_t SimCan_InitConfig(VCI_INIT_CONFIG *config)
{
    Adapter &a = adapter();
    std::lock_guard<std::mutex> lock(a.lock);
    // Gives 0 unless an InitCAN has succeeded since the last reset.
    if (!a.configured || !config)
        return 0;
    *config = a.config;
    return 1;
}

uint32_t SimCan_CallCount(const char *function)
{
    Adapter &a = adapter();
    std::lock_guard<std::mutex> lock(a.lock);
    // Names are the entry points' __func__, e.g. "VCI_Transmit"; a null name or a function never
    // called gives 0.
    return function ? a.calls.value(QByteArray(function)) : 0;
}

} // extern "C"
