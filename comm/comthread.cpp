#include "comthread.h"
#include "modbusframe.h"
#include "notice.h"
#include "registermap.h"

#include <QFileInfo>

#include <thread>

namespace {

using regmap::parameterAddress;

// A port named relative to the working directory (the demo's ttySIM0) by
// its absolute path; a bare name the system knows stays as it is.
QString absoluteDevice(const QString &device)
{
    const QFileInfo info(device);
    if (device.isEmpty() || info.isAbsolute() || !info.exists())
        return device;
    return info.absoluteFilePath();
}

} // namespace

ComThread::ComThread(QObject *parent)
    : QThread(parent)
{
}

ComThread::~ComThread()
{
    StopThread();
    wait();
    m_runEnd.joined();
    std::lock_guard<std::mutex> lock(m_linkLock);
    m_link.free(m_modbus);
    m_keyBus.close();
}

void ComThread::connectFailed(const QString &device, const QString &reason, bool overTcp)
{
    // The system's reason tells the user what to do (port in use, or not in
    // the dialout group); the fixed text comes first.
    QString text = overTcp ? tr("Could not connect to the Modbus TCP server!") : tr("Could not connect serial port!");
    if (!reason.isEmpty())
        text += QStringLiteral("\n") + device + QStringLiteral(": ") + reason;
    Notice::critical(nullptr, tr("Connection failed"), text);
}

bool ComThread::InitModbus(const QString &device, int baud, char parity, int dataBits, int stopBits, int slave,
                           int /*reserved*/)
{
    // Reopened later (a drive that went away and came back) by the same
    // file, whatever the current directory is by then.
    return openModbus(
        device, [&] { return m_link.new_rtu(absoluteDevice(device), baud, parity, dataBits, stopBits, slave); },
        QStringLiteral("port %1: settings not supported (station %2, parity '%3')")
            .arg(device)
            .arg(slave)
            .arg(QLatin1Char(parity ? parity : '?')),
        QStringLiteral("ComThread: InitModbus %1 Baud is %2 parity is %3 data_bit is %4 stop_bit is %5 slaveId is %6")
            .arg(device)
            .arg(baud)
            .arg(QLatin1Char(parity))
            .arg(dataBits)
            .arg(stopBits)
            .arg(slave));
}

bool ComThread::InitModbusTcp(const QString &address, int unit)
{
    return openModbus(
        address, [&] { return m_link.new_tcp(address, unit); },
        QStringLiteral("server %1: not HOST or HOST:PORT with a unit 1..247 (unit %2)").arg(address).arg(unit),
        QStringLiteral("ComThread: InitModbusTcp %1 unit %2").arg(address).arg(unit));
}

bool ComThread::SetStation(int station)
{
    std::lock_guard<std::mutex> lock(m_linkLock);
    return m_modbus && m_link.set_slave(m_modbus, station) == 0;
}

template<typename Make>
bool ComThread::openModbus(const QString &device, Make make, const QString &unsupported, const QString &opened)
{
    std::unique_lock<std::mutex> lock(m_linkLock);
    if (m_modbus) {
        m_link.close(m_modbus);
        m_link.free(m_modbus);
        m_modbus = nullptr;
    }
    // Whatever was in flight, or held the line, belonged to the link just closed.
    m_slot.drop();
    m_keyBusListening = false;
    m_answered = false;
    m_portGone = false;
    m_portReason.clear();
    m_sampler.linkReplaced();
    m_modbus = make();
    if (!m_modbus) {
        setFailure(unsupported);
        return false;
    }
    m_modbus->timing = m_timing;
    ++m_linkGeneration;
    if (m_modbus->transport->connects()) {
        // Connected by the worker, never here: a name look-up and a server
        // that does not answer would hold the window that asked.
        m_connectDue = true;
        setFailure(QString());
        lock.unlock();
        WriteSysRecord(opened);
        wake();
        return true;
    }
    if (m_link.connect(m_modbus) == -1) {
        const QString reason = m_modbus->port.serial->errorString();
        setFailure(QStringLiteral("%1 %2: %3").arg(m_modbus->transport->portWord(), device, reason));
        // The box may wait for the user; the worker must not wait for the box.
        lock.unlock();
        connectFailed(device, reason);
        return false;
    }
    setFailure(QString());
    WriteSysRecord(opened);
    return true;
}

bool ComThread::InitKeyboardBus(const QString &device, int baud, char parity, int dataBits, int stopBits,
                                int reserved)
{
    std::unique_lock<std::mutex> lock(m_linkLock);
    QString reason;
    if (!m_keyBus.open(absoluteDevice(device), baud, parity, dataBits, stopBits, reserved, &reason)) {
        if (!m_keyBus.hasBus()) {
            setFailure(QStringLiteral("port %1: settings not supported (parity '%2')")
                           .arg(device)
                           .arg(QLatin1Char(parity ? parity : '?')));
            return false;
        }
        setFailure(QStringLiteral("port %1: %2").arg(device, reason));
        lock.unlock();
        connectFailed(device, reason);
        return false;
    }
    setFailure(QString());
    WriteSysRecord(QStringLiteral("ComThread: InitKeyboardBus %1 Baud is %2 parity is %3 data_bit is %4 stop_bit is %5")
                       .arg(device)
                       .arg(baud)
                       .arg(QLatin1Char(parity))
                       .arg(dataBits)
                       .arg(stopBits));
    return true;
}

void ComThread::SetLinkTiming(const LinkTiming &timing)
{
    std::lock_guard<std::mutex> lock(m_linkLock);
    m_timing = timing.bounded();
    if (m_modbus)
        m_modbus->timing = m_timing;
}

LinkTiming ComThread::linkTiming() const
{
    std::lock_guard<std::mutex> lock(const_cast<std::mutex &>(m_linkLock));
    return m_timing;
}

int ComThread::FastestScopePeriod() const
{
    std::lock_guard<std::mutex> lock(const_cast<std::mutex &>(m_linkLock));
    if (!m_modbus)
        return 0;
    return m_sampler.fastestPeriod(*m_modbus, m_link.answerDelayUs());
}

void ComThread::StartThread()
{
    m_stop = false;
    WriteSysRecord(QStringLiteral("Start ComThread with HighestPriority"));
    start(QThread::HighestPriority);
}

void ComThread::StopThread()
{
    {
        std::lock_guard<std::mutex> lock(m_sleepLock);
        m_stop = true;
    }
    m_sleepWake.notify_all();
    // The worker leaves run as soon as its sleep is cut short or its current
    // step ends, so a caller that opens another link next can rely on the
    // serial worker having stopped.  The bound keeps a stuck step from
    // holding the caller longer than before.
    if (isRunning() && QThread::currentThread() != this && !wait(StopWaitMs))
        WriteSysRecord(QStringLiteral("ComThread: still running after StopThread"));
    else
        m_runEnd.joined();
}

void ComThread::wake()
{
    // Taken so the change the worker is about to wait for cannot slip in
    // between its look at the state and its wait.
    { std::lock_guard<std::mutex> lock(m_sleepLock); }
    m_sleepWake.notify_all();
}

bool ComThread::waitUntil(Clock::time_point when, int mode)
{
    std::unique_lock<std::mutex> lock(m_sleepLock);
    return !m_sleepWake.wait_until(lock, when, [&] { return m_stop.load() || m_loopMode.load() != mode; });
}

// Parameter transactions are worked on as soon as they are admitted and
// then without pause, the link waiting on the port until the reply is due.
// Sampling, simulation and listening run on a deadline clock: a cycle
// starts one period after the previous one started, however long its step
// took, so the step's own time is not added to every period.
void ComThread::run()
{
    const RunEnd::Mark end(m_runEnd);
    int lastMode = -1;
    bool firstCycle = false;
    Clock::time_point next = Clock::now();
    while (!m_stop) {
        const int mode = m_loopMode.load();
        if (mode != lastMode) {
            lastMode = mode;
            next = Clock::now();
            firstCycle = true;
        }
        if (mode == ParaLoop) {
            if (!m_slot.inFlight()) {
                // Nothing can change until a request is admitted, the mode
                // changes or the worker is stopped: each of them wakes it.
                // A port that went away is tried again meanwhile.
                const auto woken = [this] {
                    return m_stop.load() || m_slot.state() == Requested || m_loopMode.load() != ParaLoop ||
                           m_connectDue.load();
                };
                std::unique_lock<std::mutex> lock(m_sleepLock);
                if (!m_portGone) {
                    m_sleepWake.wait(lock, woken);
                } else if (!m_sleepWake.wait_for(lock, std::chrono::milliseconds(ReopenIntervalMs), woken)) {
                    lock.unlock();
                    recoverPort();
                    continue;
                }
            }
            if (m_stop)
                return;
            connectIfDue();
            ++m_loopCount;
            DealPara();
            continue;
        }
        // A scope cycle ends when its reply is in (or failed); until then
        // the step goes on at once.
        if (mode != ScopeLoop || m_slot.state() == Idle) {
            if (!waitUntil(next, mode))
                continue;
            const auto period = std::chrono::milliseconds(m_sampler.period());
            next += period;
            // Fallen behind by more than a period (a time-out, a reopen):
            // start afresh rather than run the missed cycles in a burst.
            const auto now = Clock::now();
            if (next + period < now)
                next = now;
        } else if (firstCycle) {
            // StartScope sent the run's first request itself: the next one
            // is due a period after it, not as soon as its answer is in.
            next += std::chrono::milliseconds(m_sampler.period());
        }
        firstCycle = false;
        if (m_stop)
            return;
        ++m_loopCount;
        switch (mode) {
        case SimulateLoop:
            Simulate();
            break;
        case ScopeLoop:
            connectIfDue();
            DealScope();
            break;
        case KeyBusLoop:
            DealKeyBus();
            break;
        default:
            break;
        }
    }
}

bool ComThread::IsIdle() const
{
    return !m_keyBusListening && m_slot.isIdle();
}

int ComThread::transactionState() const
{
    return m_keyBusListening ? int(KeyBusListening) : m_slot.state();
}

QString ComThread::LastFailure() const
{
    return m_slot.failure();
}

bool ComThread::refuse(const QString &why)
{
    setFailure(why);
    WriteSysRecord(QStringLiteral("ComThread: request refused: ") + why);
    return false;
}

bool ComThread::refuseBusy()
{
    // Said, not logged: a caller that polls would fill the run log.
    setFailure(m_keyBusListening ? QStringLiteral("the keypad bus holds the line")
                                 : QStringLiteral("the line is busy with another request"));
    return false;
}

template<typename Send>
int ComThread::sendTo(int station, Send send)
{
    // The request is built with the station in the context; its answer is
    // checked against the request as sent.  The context's station stays the
    // link's for the scope's samples.
    const int own = m_modbus->slave;
    if (station >= 0)
        m_modbus->slave = station;
    m_txStation = m_modbus->slave;
    const int sent = send();
    m_modbus->slave = own;
    return sent;
}

template<typename Send>
bool ComThread::startTransaction(Send send, quint32 *dest, int count, bool *busy)
{
    if (!m_modbus)
        return refuse(QStringLiteral("the serial link is not open"));
    if (m_keyBusListening || !m_slot.admit(dest, count)) {
        if (busy)
            *busy = !m_keyBusListening;
        return refuseBusy();
    }
    // A port that went away is tried again for every request: one that is
    // back serves it, one still gone refuses it in words that say so.
    StepReport report;
    bool usable = true;
    {
        std::lock_guard<std::mutex> lock(m_linkLock);
        usable = portUsableLocked(report, true);
        if (!usable)
            setFailure(portGoneText());
    }
    finishStep(report);
    if (!usable) {
        // Said once in the run log when it went; not again per request.
        m_slot.withdraw();
        return false;
    }
    m_scopeInFlight = false;
    m_holdForRequest = false;
    m_txCount = count;
    const int sent = send();
    if (sent == -1) {
        // Nothing was stored: the previous request must not be sent again
        // in this one's name.
        m_slot.withdraw();
        return refuse(QStringLiteral("the link cannot send this request"));
    }
    // A request the port did not take (sent == WriteFailed) is in flight
    // all the same: it runs into its time-out and is sent again, by which
    // time the link has reopened a port that went away.
    if (sent == CModbus::WriteFailed)
        WriteSysRecord(QStringLiteral("ComThread: write failed, ") + m_modbus->port.serial->errorString());
    m_slot.begin();
    wake();
    return true;
}

static QString stationRange(int station)
{
    return QStringLiteral("station %1 is not one a drive answers to (%2..%3)")
        .arg(station)
        .arg(modbus::MinSlave)
        .arg(modbus::MaxSlave);
}

bool ComThread::startRead(int station, quint8 group, quint8 index, quint32 *dest, int count, bool *busy)
{
    if (station >= 0 && (station < modbus::MinSlave || station > modbus::MaxSlave))
        return refuse(stationRange(station));
    if (group > regmap::MaxGroup)
        return refuse(QStringLiteral("group %1 is not a parameter group (0..99)").arg(group));
    if (count < 1 || count > MaxReadValues)
        return refuse(QStringLiteral("a read of %1 parameters (1..%2 at a time)").arg(count).arg(MaxReadValues));
    return startTransaction(
        [&] {
            return sendTo(station, [&] {
                return m_link.read_registers(m_modbus, parameterAddress(group, index), 2 * count, m_slot.values());
            });
        },
        dest, count, busy);
}

bool ComThread::startWrite(int station, quint8 group, quint8 index, quint32 value, bool *busy)
{
    if (station >= 0 && (station < modbus::MinSlave || station > modbus::MaxSlave))
        return refuse(stationRange(station));
    if (group > regmap::MaxGroup)
        return refuse(QStringLiteral("group %1 is not a parameter group (0..99)").arg(group));
    return startTransaction(
        [&] {
            return sendTo(station, [&] {
                m_writeBuffer[0] = quint16(value >> 16);
                m_writeBuffer[1] = quint16(value & 0xFFFF);
                return m_link.write_registers(m_modbus, parameterAddress(group, index), 2, m_writeBuffer);
            });
        },
        nullptr, 0, busy);
}

bool ComThread::startTable(int station, int address, const qint32 *values, int count, bool *busy)
{
    if (station >= 0 && (station < modbus::MinSlave || station > modbus::MaxSlave))
        return refuse(stationRange(station));
    if (count < 1 || count > MaxTableValues || !values)
        return refuse(QStringLiteral("a table of %1 values (1..%2)").arg(count).arg(MaxTableValues));
    return startTransaction(
        [&] {
            return sendTo(station, [&] {
                for (int k = 0; k < count; ++k) {
                    const quint32 v = quint32(values[k]);
                    m_tableBuffer[2 * k] = quint16(v >> 16);
                    m_tableBuffer[2 * k + 1] = quint16(v & 0xFFFF);
                }
                return m_link.write_registers(m_modbus, address, 2 * count, m_tableBuffer);
            });
        },
        nullptr, 0, busy);
}

bool ComThread::ReadPara(quint8 group, quint8 index, quint32 *dest, int count)
{
    if (!dest)
        return refuse(QStringLiteral("a read of %1 parameters with nowhere to put them").arg(count));
    return startRead(-1, group, index, dest, count, nullptr);
}

bool ComThread::WritePara(quint8 group, quint8 index, quint32 value)
{
    return startWrite(-1, group, index, value, nullptr);
}

bool ComThread::WriteTable(int address, const qint32 *values, int count)
{
    return startTable(-1, address, values, count, nullptr);
}

ParamLink::Start ComThread::startRequest(const ParamRequest &request, QString *why)
{
    // Wanted before the try: a sample that ends between a refused try and
    // this mark would otherwise leave the request waiting for nothing.
    m_lineWanted = true;
    bool busy = false;
    bool started = false;
    switch (request.kind) {
    case ParamRequest::Read:
        started = startRead(request.station, request.group, request.index, nullptr, request.count, &busy);
        break;
    case ParamRequest::Write:
        started = startWrite(request.station, request.group, request.index, request.value, &busy);
        break;
    case ParamRequest::Table:
        started = startTable(request.station, request.address, request.table.constData(), request.table.size(), &busy);
        break;
    }
    if (started || !busy)
        m_lineWanted = false;
    if (started)
        return Started;
    if (busy)
        return Busy;
    if (why)
        *why = LastFailure();
    return NotSent;
}

QString ComThread::portFailure() const
{
    if (!m_modbus)
        return QString();
    const QString kind = m_modbus->transport->portWord();
    const SerialPort &port = *m_modbus->port.serial;
    if (!port.isOpen())
        return QStringLiteral(" (%1 %2: %3)").arg(kind, m_modbus->port.device, port.errorString());
    const QString fault = m_modbus->transport->lineFault();
    if (!fault.isEmpty())
        return QStringLiteral(" (%1 %2 %3)").arg(kind, m_modbus->port.device, fault);
    return QString();
}

void ComThread::finishStep(StepReport &report)
{
    for (const QString &line : qAsConst(report.log))
        WriteSysRecord(line);
    if (report.scopeLinkChanged)
        emit ScopeLinkChanged();
    if (report.transactionEnded)
        emit TransactionEnded();
    if (report.lineFree)
        emit LineFree();
}

void ComThread::vacateLocked(StepReport &report)
{
    m_slot.vacate();
    if (!m_lineWanted.exchange(false))
        return;
    // The waiting request goes before the next sample; a dispatcher that
    // does not come for the line within the bound gets it after that sample.
    report.lineFree = true;
    m_holdUntil = Clock::now() + std::chrono::milliseconds(std::max(HoldForRequestMs, 2 * m_sampler.period()));
    m_holdForRequest = true;
}

QString ComThread::failureText(int result, int station) const
{
    const int tries = m_modbus->timing.tries();
    const qint64 late = m_link.lateByUs();
    if (result == modbus::ReplyTimedOut && late >= 0)
        return QStringLiteral("station %1: the answer came %2 ms after the time-out of %3 ms (%4 tries)")
            .arg(station)
            .arg((late + 999) / 1000)
            .arg((m_link.timeoutUs() + 999) / 1000)
            .arg(tries);
    if (result == modbus::ReplyBadCrc)
        return QStringLiteral("station %1: the answer failed its CRC check (%2 tries)").arg(station).arg(tries);
    if (result == modbus::ReplyRejected)
        return QStringLiteral("station %1 refused the request: %2")
            .arg(station)
            .arg(modbus::exceptionText(m_link.lastException()));
    const QString who = m_modbus->transport->stationWord();
    return QStringLiteral("no answer from %1 %2 after %3 tries").arg(who).arg(station).arg(tries) + portFailure();
}

void ComThread::DealPara()
{
    // The state is read under the link lock: InitModbus may have replaced the
    // link and made it idle while this step waited for the lock, and a window
    // may already be writing its next request into the new one.
    StepReport report;
    {
        std::lock_guard<std::mutex> lock(m_linkLock);
        paraStepLocked(report);
    }
    finishStep(report);
}

void ComThread::paraStepLocked(StepReport &report)
{
    const int state = m_slot.state();
    if (state != Requested && state != Awaiting)
        return;
    if (state == Requested) {
        m_slot.take();
        m_paraRetries = 0;
        // A scope request still out when sampling stopped ends here too.
        m_scopeInFlight = false;
    }
    if (!m_modbus) {
        report.transactionEnded = m_slot.finishFailed(QStringLiteral("the serial link is not open"));
        return;
    }
    // The link closes a port that fails under it; while it stays away the
    // transaction has nobody to wait for.
    if (!portUsableLocked(report, false)) {
        m_paraRetries = 0;
        report.transactionEnded = m_slot.finishFailed(portGoneText());
        return;
    }
    const int r = m_link.poll_reply(m_modbus);
    switch (r) {
    case modbus::ReplyIncomplete:
        return;
    case modbus::ReplyRejected: {
        report.log << QStringLiteral("Error Frame");
        const int code = m_link.lastException();
        const int station = m_txStation.load();
        const QString why = code ? QStringLiteral("station %1 refused the request: %2")
                                       .arg(station)
                                       .arg(modbus::exceptionText(code))
                                 : QStringLiteral("station %1 answered with a reply that does not fit the request")
                                       .arg(station);
        m_answered = true;
        report.transactionEnded = m_slot.finishRefused(code, why);
        return;
    }
    case modbus::ReplyBadCrc:
    case modbus::ReplyTimedOut:
        if (++m_paraRetries <= m_modbus->timing.retries) {
            m_link.resend_request(m_modbus);
        } else {
            m_paraRetries = 0;
            report.transactionEnded = m_slot.finishFailed(failureText(r, m_txStation.load()));
        }
        return;
    default:
        m_answered = true;
        report.transactionEnded = m_slot.finishAnswered();
        return;
    }
}

QString ComThread::portGoneText() const
{
    return QStringLiteral("port %1 is gone (%2); it is opened again by itself once it is back")
        .arg(m_modbus->port.device, m_portReason.isEmpty() ? m_modbus->port.serial->errorString() : m_portReason);
}

bool ComThread::portUsableLocked(StepReport &report, bool now)
{
    // A connection is made again by the worker (connectIfDue).
    if (!m_modbus || m_modbus->transport->connects())
        return true;
    RtuPort &port = m_modbus->port;
    if (!port.isOpen() && (now || Clock::now() >= m_nextPortTry)) {
        // Opened without the link's own words: a port that stays away would
        // otherwise add a line to the run log for every try.
        if (rtu_open(port, *this) != PortStep::Done) {
            // Its settings could not be read or applied: not a port to use.
            m_portReason = port.serial->errorString();
            if (port.isOpen())
                port.serial->close();
        }
        m_nextPortTry = Clock::now() + std::chrono::milliseconds(ReopenIntervalMs);
    }
    if (port.isOpen()) {
        if (m_portGone.exchange(false))
            report.log << QStringLiteral("ComThread: port %1 is back; the link works again").arg(port.device);
        return true;
    }
    if (!m_portGone.exchange(true))
        report.log << QStringLiteral("ComThread: ") + portGoneText();
    return false;
}

void ComThread::recoverPort()
{
    StepReport report;
    {
        std::lock_guard<std::mutex> lock(m_linkLock);
        // A request admitted meanwhile tries the port itself.
        if (m_slot.state() == Idle)
            portUsableLocked(report, false);
    }
    finishStep(report);
}

void ComThread::CloseLinks()
{
    std::lock_guard<std::mutex> lock(m_linkLock);
    closeModbusLocked();
    closeKeyBusLocked();
}

void ComThread::CloseModbus()
{
    std::lock_guard<std::mutex> lock(m_linkLock);
    closeModbusLocked();
}

void ComThread::CloseKeyBus()
{
    std::lock_guard<std::mutex> lock(m_linkLock);
    closeKeyBusLocked();
}

void ComThread::closeModbusLocked()
{
    if (!m_modbus)
        return;
    WriteSysRecord(QStringLiteral("ComThread: close ") + m_modbus->port.device);
    m_link.free(m_modbus);
    m_modbus = nullptr;
    ++m_linkGeneration;
    m_connectDue = false;
    m_slot.drop();
    m_portGone = false;
}

void ComThread::closeKeyBusLocked()
{
    const QString device = m_keyBus.close();
    if (device.isEmpty())
        return;
    WriteSysRecord(QStringLiteral("ComThread: close ") + device);
    m_keyBusListening = false;
}

void ComThread::scopeFailedLocked(StepReport &report, const QString &why)
{
    const LinkTiming &timing = m_modbus->timing;
    const ScopeSampler::Verdict verdict =
        m_sampler.failed(timing.retries, timing.tries() * timing.timeoutMs, m_modbus->port.isOpen());
    if (verdict.lost) {
        setFailure(why);
        report.scopeLinkChanged = true;
        report.log << QStringLiteral("Scope sampling lost its answers: ") + why;
    }
    if (!verdict.reopen) {
        vacateLocked(report);
        return;
    }
    // The link stays this step's until the port is open again: a window's
    // request admitted in between would be written into the port while it is
    // closed and opened, or into whatever port got its descriptor meanwhile.
    const bool reopened = reopenLocked();
    vacateLocked(report);
    if (reopened) {
        report.log << QStringLiteral("Open Comm Again");
    } else {
        setFailure(QStringLiteral("port %1: %2").arg(m_modbus->port.device, m_modbus->port.serial->errorString()));
        if (m_sampler.halt())
            report.scopeLinkChanged = true;
        report.log << QStringLiteral("modbus scope ReOpen Comm Could not connect serial port!");
    }
}

bool ComThread::reopenLocked()
{
    m_link.close(m_modbus);
    if (m_modbus->transport->connects()) {
        m_connectDue = true;
        return true;
    }
    return m_link.connect(m_modbus) == 0;
}

bool ComThread::holdLinkLocked(bool *occupied)
{
    // As in the worker's steps: the port is the worker's while a request is
    // in flight, or while it holds the slot itself; a window that has been
    // admitted is writing into it.
    *occupied = false;
    if (m_slot.inFlight())
        return true;
    *occupied = m_slot.occupy();
    return *occupied;
}

void ComThread::connectIfDue()
{
    // Cheap looks first: most turns of the loop have nothing to connect.
    if (!m_connectDue && !m_slot.inFlight())
        return;
    QString device;
    LinkTiming timing;
    quint64 generation = 0;
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(m_linkLock);
        bool occupied = false;
        if (!m_modbus || !holdLinkLocked(&occupied))
            return;
        const bool awaits = CModbus::awaitsConnection(*m_modbus);
        // A window's request tries at once; the scope's samples no more
        // often than a port that went away is tried.
        const bool due = m_slot.inFlight() && (!m_scopeInFlight || Clock::now() >= m_nextConnect);
        if (occupied)
            m_slot.vacate();
        if (!awaits) {
            m_connectDue = false;
            return;
        }
        first = m_connectDue.exchange(false);
        if (!first && !due)
            return;
        device = m_modbus->port.device;
        timing = m_modbus->timing;
        generation = m_linkGeneration;
    }
    // Off the lock: no window waits for a name look-up or a server that
    // does not answer.
    std::unique_ptr<SerialPort> port = CModbus::connectServer(device, timing);
    const bool connected = port->isOpen();
    const QString reason = port->errorString();
    StepReport report;
    for (;;) {
        std::unique_lock<std::mutex> lock(m_linkLock);
        // A link replaced or closed meanwhile keeps what it has.
        if (!m_modbus || generation != m_linkGeneration || m_stop)
            return;
        bool occupied = false;
        if (!holdLinkLocked(&occupied)) {
            // A window is writing its request (into the closed port): the
            // connection goes in once it has.
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        m_nextConnect = Clock::now() + std::chrono::milliseconds(ReopenIntervalMs);
        m_modbus->port.serial = std::move(port);
        m_modbus->port.readCount = 0;
        m_modbus->transport->reset();
        if (connected) {
            report.log << QStringLiteral("ComThread: connected to server ") + device;
        } else {
            const QString text = QStringLiteral("server %1: %2").arg(device, reason);
            report.log << QStringLiteral("ComThread: ") + text;
            if (m_slot.inFlight() && !m_scopeInFlight) {
                m_paraRetries = 0;
                report.transactionEnded = m_slot.finishFailed(text);
            } else {
                setFailure(text);
            }
        }
        if (occupied)
            m_slot.vacate();
        break;
    }
    finishStep(report);
    // The first connection of a link that fails is said as opening a port
    // that fails is, on the GUI thread.
    if (first && !connected)
        QMetaObject::invokeMethod(
            this, [this, device, reason] { connectFailed(device, reason, true); }, Qt::QueuedConnection);
}

void ComThread::DealScope()
{
    StepReport report;
    {
        // Under the link lock, as in DealPara.
        std::lock_guard<std::mutex> lock(m_linkLock);
        scopeStepLocked(report);
    }
    finishStep(report);
}

void ComThread::scopeStepLocked(StepReport &report)
{
    const int state = m_slot.state();
    if (state == Idle) {
        // A new cycle: the worker's loop calls this step once per period
        // while no request is out.
        // The reopen holds the line as the failed sample's does: a window's
        // request admitted meanwhile would be written into the port while it
        // is closed and opened.  A request admitted first goes first; the
        // reopen waits for the next cycle.
        if (m_modbus && m_sampler.reopenDue()) {
            if (!m_slot.occupy())
                return;
            const bool reopened = reopenLocked();
            m_sampler.reopened(reopened);
            vacateLocked(report);
            if (reopened)
                report.log << QStringLiteral("Open Comm Again");
        }
        if (m_holdForRequest && Clock::now() < m_holdUntil)
            return;
        m_holdForRequest = false;
        if (!m_sampler.halted())
            sendScopeRequestLocked();
        return;
    }
    if (state != Requested && state != Awaiting)
        return;
    // Between two cycles a window may have started a parameter transaction;
    // it is finished as such.
    if (!m_scopeInFlight) {
        paraStepLocked(report);
        return;
    }
    if (state == Requested)
        m_slot.take();
    if (!m_modbus) {
        m_scopeInFlight = false;
        vacateLocked(report);
        return;
    }
    const int r = m_link.poll_reply(m_modbus);
    if (r == modbus::ReplyIncomplete)
        return;
    m_scopeInFlight = false;
    if (r >= 0) {
        // The first answer of a run tells the windows the link is connected.
        m_answered = true;
        if (!m_runAnswered.exchange(true))
            report.scopeLinkChanged = true;
        if (m_sampler.answered()) {
            setFailure(QString());
            report.scopeLinkChanged = true;
            report.log << QStringLiteral("Scope sampling gets its answers again");
        }
        if (m_sampler.cycleOpen()) {
            // The channels of the cycle's next station are asked at once; a
            // waiting request goes once the cycle is whole.
            m_slot.vacate();
            sendScopeRequestLocked();
        } else {
            vacateLocked(report);
        }
        return;
    }
    scopeFailedLocked(report, failureText(r, m_modbus->slave));
}

void ComThread::DealKeyBus()
{
    if (!m_keyBusListening)
        return;
    StepReport report;
    {
        std::lock_guard<std::mutex> lock(m_linkLock);
        if (!m_keyBus.hasBus()) {
            m_keyBusListening = false;
            return;
        }
        double value = 0;
        switch (m_keyBus.listen(&value, report.log)) {
        case KeyBusListener::Number:
            m_sampler.appendValue(value);
            break;
        case KeyBusListener::NotANumber:
            m_sampler.appendGap();
            break;
        case KeyBusListener::NoFrame:
            break;
        }
    }
    finishStep(report);
}

bool ComThread::StartScope(int mode)
{
    WriteSysRecord(QStringLiteral("ComThread: StartScope"));
    m_sampler.start();
    {
        // The worker's own counters, which its scope step keeps under the lock.
        std::lock_guard<std::mutex> lock(m_linkLock);
        m_sampler.resetFailures();
        // The run's first answer tells the windows the drive is there,
        // whatever answered before it.
        m_runAnswered = false;
    }
    // The mode goes last: the worker's scope step may send a request as soon
    // as it sees it, and that request must carry the new channels.
    m_loopMode = mode;
    wake();
    if (mode == KeyBusLoop) {
        {
            // Only frames that come after START: what the port holds was
            // shown before.
            std::lock_guard<std::mutex> lock(m_linkLock);
            m_keyBus.discardPending();
        }
        m_keyBusListening = true;
        WriteSysRecord(QStringLiteral("Start Comm poll with com_Listen"));
    } else {
        SendScopeRequest();
    }
    return true;
}

bool ComThread::StopScope()
{
    m_sampler.stop();
    m_loopMode = ParaLoop;
    wake();
    return true;
}

void ComThread::SendScopeRequest()
{
    std::lock_guard<std::mutex> lock(m_linkLock);
    sendScopeRequestLocked();
}

void ComThread::sendScopeRequestLocked()
{
    if (!m_modbus || m_keyBusListening || !m_slot.occupy())
        return;
    m_sampler.request(m_link, m_modbus);
    m_scopeInFlight = true;
    m_slot.post();
}
