#pragma once
// The simulated drive without its line: the parameter map read from a
// series catalogue, a small motor model, the Modbus-RTU slave that answers
// requests from both, and the faults it can be told to make.  drivesim puts
// it on a pseudo-terminal; tests may call it directly.

#include "simcatalogue.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVector>
#include <csignal>
#include <functional>

namespace sim {

constexpr int RegisterBase = regmap::ParameterBase;
constexpr int MaxGroup = regmap::MaxGroup;
constexpr int TableValues = 24; // 12 X, then 12 Y
constexpr int TableRegisters = 2 * TableValues;

// Frequency ramp towards the set point, a load that swells and eases, the
// current that follows both, and a bus voltage that sags with the current
// and carries rectifier ripple.
class MotorModel
{
public:
    static constexpr double RampHzPerSecond = 5.0;
    static constexpr double MaxFrequency = 400.0;

    void setSetPoint(double hz);
    double setPoint() const { return m_setPoint; }
    // Moves the model to `seconds` since the drive started; time never runs back.
    void advanceTo(double seconds);

    double frequency() const { return m_frequency; }
    double current() const { return m_current; }
    double busVoltage() const;
    double speed() const;

private:
    double load() const;

    double m_time = 0;
    double m_setPoint = 50.0;
    double m_frequency = 0;
    double m_current = 0;
};

struct Fault
{
    enum Kind { Drop, Crc, Split, Noise, Exception, Delay, Late };
    Kind kind = Drop;
    int arg = 1;
    int arg2 = 0; // late: how long the answer is held, in ms

    // "drop:3", "crc", "delay:250", "late:3:150"...; false with `error` set otherwise.
    static bool parse(const QString &text, Fault *fault, QString *error);
};

// The live quantities of the motor, at indices of the monitor group.
enum MonitorIndex {
    MonitorFrequency = 0, // 0.01 Hz
    MonitorSetPoint = 1, // 0.01 Hz, the only writable one
    MonitorCurrent = 2, // 0.001 A
    MonitorBusVoltage = 3, // 0.1 V
    MonitorSpeed = 4, // rpm
    MonitorCount = 5,
};

class DriveSim
{
public:
    DriveSim(const Catalogue &catalogue, int slave, int monitorGroup);

    void setFaults(const QVector<Fault> &faults) { m_faults = faults; }
    // Called with the 24 values of every table the master downloads, which
    // the drive keeps and answers reads of its 48 registers with.
    std::function<void(const QVector<qint32> &)> tableReceived;

    // The bytes to send for one request frame (CRC included), at `seconds`
    // since the drive started; empty when the drive stays silent (a frame for
    // another slave, a broken CRC, a dropped request).
    QByteArray handle(const QByteArray &frame, double seconds);
    // How long the reply handle() gave last is to be held before it goes
    // out (the late fault), while the drive goes on serving; 0 for at once.
    int holdMs() const { return m_holdMs; }

    // The stored value of a parameter, or the live value of a monitor index.
    bool value(int code, qint32 *value) const;
    int parameterCount() const { return m_parameters.size(); }
    int slave() const { return m_slave; }
    int monitorGroup() const { return m_monitorGroup; }

private:
    QByteArray answer(const QByteArray &frame);
    QByteArray readRegisters(const QByteArray &frame);
    QByteArray writeRegisters(const QByteArray &frame);
    QByteArray readTable(const QByteArray &frame);
    QByteArray writeTable(const QByteArray &frame);
    QByteArray scopeSample(const QByteArray &frame);
    QByteArray exception(quint8 function, quint8 code) const;
    bool isMonitor(int code) const;
    bool holds(int code) const;
    int faultArg(Fault::Kind kind) const; // 0 when not asked for

    QMap<int, Parameter> m_parameters;
    int m_tableAddress;
    // The last table the master downloaded (zeros before the first); reads
    // of its registers answer it.
    QVector<qint32> m_table = QVector<qint32>(TableValues, 0);
    int m_slave;
    int m_monitorGroup;
    MotorModel m_motor;
    QVector<Fault> m_faults;
    quint64 m_requests = 0;
    quint64 m_replies = 0;
    int m_holdMs = 0;
};

// Cuts the byte stream of the line into request frames.  A frame's length
// follows from its function code, so frames are found wherever they start;
// a frame of another function is taken whole once the line falls silent.
class RtuFramer
{
public:
    void feed(const QByteArray &bytes) { m_pending += bytes; }
    // The next complete frame with a good CRC, if any.
    bool next(QByteArray *frame);
    // The line went quiet: what is pending is either a whole frame of a
    // function we cannot size, or debris.
    bool silence(QByteArray *frame);
    bool hasPending() const { return !m_pending.isEmpty(); }

private:
    // Longer than any frame: what is older cannot belong to one.
    static constexpr int MaxPending = 1024;
    int sizeAt(int offset) const; // 0 when not known (yet)

    QByteArray m_pending;
};

// Writes all `length` bytes to a non-blocking descriptor, waiting for room as
// a line would.  A real line never blocks the drive; a terminal nobody reads
// does, so after a second the write is given up, and at once when `stop` is
// set.
bool writeAll(int fd, const char *data, int length, const volatile std::sig_atomic_t *stop = nullptr);

} // namespace sim
