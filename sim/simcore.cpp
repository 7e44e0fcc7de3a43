/*
 * Simulates a Modbus RTU drive on a byte stream. RtuFramer collects incoming bytes and cuts out
 * CRC-checked requests. DriveSim::handle moves the motor model to the request's time, counts the
 * request, applies the configured faults and builds the answer through answer() and one builder
 * per function, each ending in appendCrc. Parameters come from the catalogue, the monitor group is
 * computed live from MotorModel, and the request and reply counters pace every periodic fault.
 */
#include "simcore.h"

#include "modbusframe.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <poll.h>
#include <unistd.h>

namespace sim {
namespace {

constexpr double Pi = 3.14159265358979323846;
// The smallest frame is a slave byte, a function byte and two CRC bytes; anything shorter is
// rejected by handle, next and silence.
constexpr int FrameOverhead = 4; // slave, function, CRC

quint8 at(const QByteArray &bytes, int i)
{
    return quint8(bytes.at(i));
}

// Modbus fields are high byte first: bytes 0x12, 0x34 give 0x1234.
int be16(const QByteArray &bytes, int i)
{
    return (at(bytes, i) << 8) | at(bytes, i + 1);
}

// Only the low 16 bits of `value` are kept, because the char casts drop the rest.
void appendBe16(QByteArray &bytes, int value)
{
    bytes.append(char(value >> 8));
    bytes.append(char(value));
}

// `count` parameters from code `first` on, all inside one group of the map.
bool inMap(int first, int count)
{
    // The run may not spill from one group into the next: the index of `first` plus count - 1 must
    // stay within MaxIndex, and the group itself within MaxGroup.
    return first >= 0 && first / GroupStride <= MaxGroup && first % GroupStride + count - 1 <= MaxIndex;
}

// The CRC goes low byte first, which is the Modbus RTU order.
void appendCrc(QByteArray &frame)
{
    const quint16 crc = modbus::crc16(reinterpret_cast<const quint8 *>(frame.constData()), frame.size());
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
}

bool crcMatches(const QByteArray &frame, int length)
{
    return modbus::crcMatches(reinterpret_cast<const quint8 *>(frame.constData()), length);
}

} // namespace

// ---------------------------------------------------------------- motor

void MotorModel::setSetPoint(double hz)
{
    m_setPoint = std::clamp(hz, 0.0, MaxFrequency);
}

double MotorModel::load() const
{
    // Swings between 0.2 and 0.9 of full load with a 6 s period of simulated time.
    return 0.55 + 0.35 * std::sin(2 * Pi * m_time / 6.0);
}

void MotorModel::advanceTo(double seconds)
{
    // Small steps keep the current's lag stable after a long pause.
    constexpr double Step = 0.005;
    constexpr double CurrentLag = 0.1; // s
    constexpr double MagnetisingCurrent = 2.0; // A
    constexpr double RatedLoadCurrent = 10.0; // A at 50 Hz and full load
    constexpr double RampCurrent = 2.5; // A while accelerating
    // Runs steps of at most 5 ms until `seconds` is reached; advancing by 0.012 s runs 0.005,
    // 0.005 and 0.002. A time earlier than m_time changes nothing.
    while (m_time < seconds) {
        const double dt = std::min(Step, seconds - m_time);
        m_time += dt;
        const double error = m_setPoint - m_frequency;
        // The frequency moves at most RampHzPerSecond * dt per step, so it lands exactly on the
        // set point once the error fits inside one step.
        const double change = std::clamp(error, -RampHzPerSecond * dt, RampHzPerSecond * dt);
        m_frequency += change;
        const bool ramping = std::abs(error) > RampHzPerSecond * dt;
        // Worked example in steady state at 50 Hz with load 0.55: 2 A + 10 A * 0.55 * 1 = 7.5 A,
        // with no ramp term.
        const double target = MagnetisingCurrent * std::min(1.0, m_frequency / 5.0)
                              + RatedLoadCurrent * load() * m_frequency / 50.0 + (ramping ? RampCurrent : 0.0);
        // This is a first-order lag, exact for each step: with dt 0.005 the current closes about
        // 4.9% of the remaining gap.
        m_current += (target - m_current) * (1.0 - std::exp(-dt / CurrentLag));
    }
}

double MotorModel::busVoltage() const
{
    // 400 V mains rectified, six-pulse ripple at 300 Hz, a sag under current.
    return 537.0 - 0.6 * m_current + 4.0 * std::sin(2 * Pi * 300.0 * m_time);
}

double MotorModel::speed() const
{
    // Four-pole motor; slip grows with the load.
    return m_frequency * 30.0 * (1.0 - 0.04 * load());
}

// ---------------------------------------------------------------- faults

bool Fault::parse(const QString &text, Fault *fault, QString *error)
{
    static const struct {
        const char *name;
        Kind kind;
        int minimum;
    } kinds[] = {{"drop", Drop, 1}, {"crc", Crc, 1}, {"split", Split, 1},
                 {"noise", Noise, 1}, {"exception", Exception, 1}, {"delay", Delay, 0}, {"late", Late, 1}};
    // The kind is the text before the first colon and `arg` is the rest. Plain "drop" leaves `arg`
    // empty, so the default below applies.
    const QString name = text.section(QLatin1Char(':'), 0, 0);
    QString arg = text.section(QLatin1Char(':'), 1);
    // Needs exactly two colons and a positive hold. "late:4:250" gives arg2 250, and `arg` is
    // narrowed to "4".
    if (name == QLatin1String("late")) {
        // late:N:MS, the answer to every Nth request held MS ms.
        bool ok = false;
        fault->arg2 = text.section(QLatin1Char(':'), 2).toInt(&ok);
        if (!ok || fault->arg2 < 1 || text.count(QLatin1Char(':')) != 2) {
            *error = QStringLiteral("fault %1: give late:N:MS, the answer to every Nth request held MS ms").arg(text);
            return false;
        }
        arg = text.section(QLatin1Char(':'), 1, 1);
    }
    for (const auto &k : kinds) {
        if (name != QLatin1String(k.name))
            continue;
        fault->kind = k.kind;
        // Defaults are 100 for delay and 1 for the other kinds. Only delay accepts 0.
        fault->arg = k.kind == Delay ? 100 : 1;
        if (!arg.isEmpty()) {
            bool ok = false;
            fault->arg = arg.toInt(&ok);
            // Non-numbers are refused, and so are values below the kind's minimum: "drop:0" fails.
            if (!ok || fault->arg < k.minimum) {
                *error = QStringLiteral("fault %1: %2 is not a number of %3 or more").arg(name, arg).arg(k.minimum);
                return false;
            }
        }
        return true;
    }
    *error = QStringLiteral("unknown fault kind '%1' (drop, crc, split, noise, exception, delay, late)").arg(name);
    return false;
}

// ---------------------------------------------------------------- slave

DriveSim::DriveSim(const Catalogue &catalogue, int slave, int monitorGroup)
    : m_tableAddress(catalogue.tableAddress())
    , m_slave(slave)
    , m_monitorGroup(monitorGroup)
{
    // Groups beyond the register map cannot be reached by a read or a write,
    // so a scope request does not reach them either.
    const QMap<int, Parameter> &all = catalogue.parameters();
    // QMap walks the codes in ascending order, and the group rises with the code, so the first
    // code past MaxGroup ends the copy.
    for (auto it = all.cbegin(); it != all.cend() && it.key() / GroupStride <= MaxGroup; ++it)
        m_parameters.insert(it.key(), it.value());
}

int DriveSim::faultArg(Fault::Kind kind) const
{
    // Only the first fault of a kind counts. Zero means none, which handle reads as switched off.
    for (const Fault &f : m_faults) {
        if (f.kind == kind)
            return f.arg;
    }
    return 0;
}

bool DriveSim::isMonitor(int code) const
{
    // The first MonitorCount indices of the monitor group are live values. In holds and value they
    // shadow any catalogue parameter with the same code.
    return code / GroupStride == m_monitorGroup && code % GroupStride < MonitorCount;
}

bool DriveSim::holds(int code) const
{
    return isMonitor(code) || m_parameters.contains(code);
}

bool DriveSim::value(int code, qint32 *value) const
{
    // Scaled to integers as follows: frequency and set point in hundredths of a hertz, current in
    // thousandths of an ampere, bus voltage in tenths of a volt, speed unscaled. For example,
    // 49.876 Hz becomes 4988.
    if (isMonitor(code)) {
        double v = 0;
        switch (code % GroupStride) {
        case MonitorFrequency: v = m_motor.frequency() * 100; break;
        case MonitorSetPoint: v = m_motor.setPoint() * 100; break;
        case MonitorCurrent: v = m_motor.current() * 1000; break;
        case MonitorBusVoltage: v = m_motor.busVoltage() * 10; break;
        default: v = m_motor.speed(); break;
        }
        *value = qint32(std::lround(v));
        return true;
    }
    const auto it = m_parameters.constFind(code);
    if (it == m_parameters.constEnd())
        return false;
    *value = qint32(it->value);
    return true;
}

QByteArray DriveSim::handle(const QByteArray &frame, double seconds)
{
    // Short frames, bad CRCs and other slaves' frames get no answer and leave the motor and the
    // counters untouched.
    if (frame.size() < FrameOverhead || !crcMatches(frame, frame.size()) || at(frame, 0) != m_slave)
        return {};
    // The motor is advanced first so that monitor values describe the moment of the request.
    m_motor.advanceTo(seconds);
    ++m_requests;
    m_holdMs = 0;
    // The hold is reset on every request. With late:3:200 it is 200 on requests 3, 6 and 9, and
    // the last matching fault wins.
    for (const Fault &f : qAsConst(m_faults)) {
        if (f.kind == Fault::Late && m_requests % quint64(f.arg) == 0)
            m_holdMs = f.arg2;
    }
    // A dropped request returns before m_replies is counted, so the crc fault counts answered
    // requests only.
    const int drop = faultArg(Fault::Drop);
    if (drop && m_requests % quint64(drop) == 0)
        return {};
    const int failEvery = faultArg(Fault::Exception);
    // An injected exception replaces the real answer, so the request is not carried out and a
    // write changes nothing.
    QByteArray reply = failEvery && m_requests % quint64(failEvery) == 0
                           ? exception(at(frame, 1), modbus::SlaveDeviceFailure)
                           : answer(frame);
    ++m_replies;
    const int crcEvery = faultArg(Fault::Crc);
    // Both CRC bytes are inverted on every crcEvery-th reply, so the master sees a bad checksum.
    if (crcEvery && m_replies % quint64(crcEvery) == 0) {
        reply[reply.size() - 2] = char(~at(reply, reply.size() - 2));
        reply[reply.size() - 1] = char(~at(reply, reply.size() - 1));
    }
    // Unlike the other faults, noise is not periodic: every reply gets the 0xFF bytes in front of
    // it.
    if (const int noise = faultArg(Fault::Noise))
        reply.prepend(QByteArray(noise, char(0xFF)));
    return reply;
}

QByteArray DriveSim::exception(quint8 function, quint8 code) const
{
    QByteArray reply;
    reply.append(char(m_slave));
    reply.append(char(function | modbus::ExceptionFlag));
    reply.append(char(code));
    appendCrc(reply);
    return reply;
}

QByteArray DriveSim::answer(const QByteArray &frame)
{
    switch (at(frame, 1)) {
    case modbus::ReadHoldingRegisters: return readRegisters(frame);
    case modbus::WriteMultipleRegisters:
        // Only a write that starts exactly at the table address goes to the table; any other
        // address is handled as parameters.
        return m_tableAddress >= 0 && be16(frame, 2) == m_tableAddress ? writeTable(frame) : writeRegisters(frame);
    case modbus::ScopeSample: return scopeSample(frame);
    default: return exception(at(frame, 1), modbus::IllegalFunction);
    }
}

QByteArray DriveSim::readRegisters(const QByteArray &frame)
{
    const int address = be16(frame, 2);
    const int quantity = be16(frame, 4);
    // The quantity is checked before the table test, so table reads obey the same limit.
    if (quantity < 1 || quantity > modbus::MaxReadQuantity)
        return exception(modbus::ReadHoldingRegisters, modbus::IllegalDataValue);
    if (m_tableAddress >= 0 && address >= m_tableAddress && address < m_tableAddress + TableRegisters)
        return readTable(frame);
    // Parameter (g, i) starts at its own address; n parameters are 2n registers.
    const int first = address - RegisterBase;
    // An odd quantity rounds up. Three registers cover two parameters, and the second one's low
    // word is left out.
    const int count = (quantity + 1) / 2;
    if (!inMap(first, count))
        return exception(modbus::ReadHoldingRegisters, modbus::IllegalDataAddress);
    QVector<qint32> values(count);
    for (int k = 0; k < count; ++k) {
        // Every parameter in the run must be held. One gap fails the whole read with no partial
        // reply.
        if (!value(first + k, &values[k]))
            return exception(modbus::ReadHoldingRegisters, modbus::IllegalDataAddress);
    }
    QByteArray reply = frame.left(2);
    reply.append(char(2 * quantity));
    for (int r = 0; r < quantity; ++r) {
        const quint32 v = quint32(values.at(r / 2));
        appendBe16(reply, r % 2 == 0 ? int(v >> 16) : int(v & 0xFFFF));
    }
    appendCrc(reply);
    return reply;
}

QByteArray DriveSim::writeRegisters(const QByteArray &frame)
{
    const int address = be16(frame, 2);
    const int quantity = be16(frame, 4);
    // A parameter is a register pair: half of one cannot be written.
    if (quantity < 1 || quantity > modbus::MaxWriteQuantity || at(frame, 6) != 2 * quantity || quantity % 2 != 0)
        return exception(modbus::WriteMultipleRegisters, modbus::IllegalDataValue);
    const int first = address - RegisterBase;
    const int count = quantity / 2;
    if (!inMap(first, count))
        return exception(modbus::WriteMultipleRegisters, modbus::IllegalDataAddress);
    // Every code is checked before any is written, so a rejected request changes nothing. Among
    // monitor codes only the set point is writable.
    for (int k = 0; k < count; ++k) {
        const int code = first + k;
        const bool writable = isMonitor(code) ? code % GroupStride == MonitorSetPoint : m_parameters.contains(code);
        if (!writable)
            return exception(modbus::WriteMultipleRegisters, modbus::IllegalDataAddress);
    }
    for (int k = 0; k < count; ++k) {
        const int at = modbus::WriteRequestHeaderLength + 4 * k;
        // Each value is four bytes, high word first: 00 00 13 88 gives 5000.
        const quint32 v = (quint32(be16(frame, at)) << 16) | quint32(be16(frame, at + 2));
        const int code = first + k;
        if (isMonitor(code))
            m_motor.setSetPoint(qint32(v) / 100.0);
        else
            m_parameters[code].value = v;
    }
    // The reply echoes slave, function, address and quantity.
    QByteArray reply = frame.left(6);
    appendCrc(reply);
    return reply;
}

QByteArray DriveSim::readTable(const QByteArray &frame)
{
    // Any run of the table's registers, each value high word first as it
    // was written.
    const int first = be16(frame, 2) - m_tableAddress;
    const int quantity = be16(frame, 4);
    // readRegisters only sends addresses from the table start on, so `first` is not negative.
    // Reading from first 1 for 2 registers returns value 0's low word and value 1's high word.
    if (first + quantity > TableRegisters)
        return exception(modbus::ReadHoldingRegisters, modbus::IllegalDataAddress);
    QByteArray reply = frame.left(2);
    reply.append(char(2 * quantity));
    for (int r = first; r < first + quantity; ++r) {
        const quint32 v = quint32(m_table.at(r / 2));
        appendBe16(reply, r % 2 == 0 ? int(v >> 16) : int(v & 0xFFFF));
    }
    appendCrc(reply);
    return reply;
}

QByteArray DriveSim::writeTable(const QByteArray &frame)
{
    const int quantity = be16(frame, 4);
    // The table must be written whole in one request; a partial write is refused.
    if (quantity != TableRegisters || at(frame, 6) != 2 * quantity)
        return exception(modbus::WriteMultipleRegisters, modbus::IllegalDataValue);
    QVector<qint32> values(TableValues);
    for (int k = 0; k < TableValues; ++k) {
        const int at = modbus::WriteRequestHeaderLength + 4 * k;
        values[k] = qint32((quint32(be16(frame, at)) << 16) | quint32(be16(frame, at + 2)));
    }
    m_table = values;
    // The callback, when set, sees the values after m_table already holds them.
    if (tableReceived)
        tableReceived(values);
    QByteArray reply = frame.left(6);
    appendCrc(reply);
    return reply;
}

QByteArray DriveSim::scopeSample(const QByteArray &frame)
{
    const int n = at(frame, 7);
    // Byte 7 is the channel count, and byte 8 must equal the channel bytes plus 2.
    if (n > modbus::MaxScopeChannels || at(frame, 8) != modbus::ScopeChannelLength * n + 2)
        return exception(modbus::ScopeSample, modbus::IllegalDataValue);
    const QByteArray channels = frame.mid(modbus::ScopeHeaderLength, modbus::ScopeChannelLength * n);
    QByteArray values;
    for (int k = 0; k < n; ++k) {
        // The code is little-endian in bytes 1 and 2 of each channel entry, with entries taken 4
        // bytes apart.
        const int code = at(channels, 4 * k + 1) | (at(channels, 4 * k + 2) << 8);
        qint32 v = 0;
        if (!value(code, &v))
            return exception(modbus::ScopeSample, modbus::IllegalDataAddress);
        quint8 format = 0;
        if (isMonitor(code)) {
            static const quint8 monitorFormats[MonitorCount] = {modbus::ScopeHundredths, modbus::ScopeHundredths,
                                                                modbus::ScopeThousandths, modbus::ScopeTenths, 0};
            format = monitorFormats[code % GroupStride];
        } else {
            static const quint8 byDecimals[MaxDecimals + 1] = {0, modbus::ScopeTenths, modbus::ScopeHundredths,
                                                               modbus::ScopeThousandths};
            // value() succeeded, so the code is a held parameter and its decimals (0..3) index the
            // table safely.
            format = byDecimals[m_parameters.value(code).decimals];
        }
        // Each channel answers with its value little-endian, then its format byte.
        const quint32 u = quint32(v);
        for (int b = 0; b < 4; ++b)
            values.append(char((u >> (8 * b)) & 0xFF));
        values.append(char(format));
    }
    // Bytes 2 to 6 (the fixed header and the sequence number) come back as sent.
    QByteArray reply = frame.left(7);
    reply.append(char(n));
    reply.append(char(channels.size() + values.size()));
    reply.append(channels);
    reply.append(values);
    appendCrc(reply);
    return reply;
}

// ---------------------------------------------------------------- framing

int RtuFramer::sizeAt(int offset) const
{
    // Returns the full length of the frame starting at `offset`, taken from the function byte and,
    // for variable lengths, the byte-count field. Returns 0 when too few bytes are in or the
    // function is unknown.
    const int left = m_pending.size() - offset;
    if (left < 2)
        return 0;
    switch (at(m_pending, offset + 1)) {
    case modbus::ReadHoldingRegisters: return modbus::ReadRequestLength + modbus::CrcLength;
    case modbus::WriteMultipleRegisters:
        if (left < modbus::WriteRequestHeaderLength)
            return 0;
        // Header, plus the byte count found at offset 6, plus the CRC.
        return modbus::WriteRequestHeaderLength + at(m_pending, offset + 6) + modbus::CrcLength;
    case modbus::ScopeSample:
        if (left < modbus::ScopeHeaderLength)
            return 0;
        return modbus::ScopeHeaderLength + modbus::ScopeChannelLength * at(m_pending, offset + 7) + modbus::CrcLength;
    default:
        return 0; // sized only by the silence after it
    }
}

bool RtuFramer::next(QByteArray *frame)
{
    // The first whole frame with a good CRC wins; whatever stands before it
    // is debris (noise, a cut-off frame).
    for (int offset = 0; offset + FrameOverhead <= m_pending.size(); ++offset) {
        const int need = sizeAt(offset);
        if (need == 0 || offset + need > m_pending.size())
            continue;
        const QByteArray candidate = m_pending.mid(offset, need);
        if (crcMatches(candidate, need)) {
            *frame = candidate;
            m_pending.remove(0, offset + need);
            return true;
        }
    }
    // With no frame found, only the newest MaxPending bytes are kept.
    if (m_pending.size() > MaxPending)
        m_pending.remove(0, m_pending.size() - MaxPending);
    return false;
}

bool RtuFramer::silence(QByteArray *frame)
{
    if (next(frame))
        return true;
    // After a pause, all pending bytes are taken as one frame of unknown length. It is accepted if
    // its CRC matches, and the buffer is emptied either way.
    const bool whole = m_pending.size() >= FrameOverhead && crcMatches(m_pending, m_pending.size());
    if (whole)
        *frame = m_pending;
    m_pending.clear();
    return whole;
}

bool writeAll(int fd, const char *data, int length, const volatile std::sig_atomic_t *stop)
{
    using Clock = std::chrono::steady_clock;
    // Gives up after 1 s in total, or when `stop` is set. EAGAIN, EINTR or a zero-byte write waits
    // up to 100 ms for room. Returns true only when every byte went out.
    const auto deadline = Clock::now() + std::chrono::seconds(1);
    int done = 0;
    while (done < length && !(stop && *stop) && Clock::now() < deadline) {
        const ssize_t n = write(fd, data + done, size_t(length - done));
        if (n > 0) {
            done += int(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        } else {
            struct pollfd p {fd, POLLOUT, 0};
            poll(&p, 1, 100);
        }
    }
    return done == length;
}

} // namespace sim
