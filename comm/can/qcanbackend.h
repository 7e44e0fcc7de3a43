#pragma once
// A CAN adapter reached through Qt's CAN bus plugins (SocketCAN interfaces,
// PEAK, TinyCAN, PassThru, the virtual bus over localhost TCP) instead of the
// vendor library.  The device lives on the process's CAN bus thread, which
// runs an event loop; the link's threads send and receive through a frame queue, with the
// vendor library's frame record on both sides.

#include "controlcan.h"

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

class QCanBusDevice;
class QCanBusFrame;
class QThread;

namespace canbus {

// The bus a user chose: plugin and interface ("socketcan", "can0"), and the
// bit rate to set, 0 to leave the interface's own.
struct BusName
{
    QString plugin;
    QString interface;
    int bitRate = 0;

    bool isEmpty() const { return plugin.isEmpty(); }
    // "socketcan can0", as the settings list it.
    QString text() const { return plugin + QLatin1Char(' ') + interface; }
    // "socketcan can0" or "socketcan:can0"; false when either half is missing.
    static bool parse(const QString &text, BusName *name);
};

// Every interface of every plugin installed, as "plugin interface"; a plugin
// whose interfaces cannot be listed (its driver library missing) is left out.
QStringList availableBuses();

// Keeps the plugins' chatter about connections off standard error.
void quietPlugins();

// Whether the plugin lets the bit rate be set (the virtual bus has none).
bool setsBitRate(const QString &plugin);

VCI_CAN_OBJ toRecord(const QCanBusFrame &frame);
QCanBusFrame toFrame(const VCI_CAN_OBJ &record);

} // namespace canbus

class QCanBackend
{
public:
    // How long opening waits for a device that connects in the background.
    static constexpr int ConnectWaitMs = 3000;

    explicit QCanBackend(const canbus::BusName &bus);
    ~QCanBackend();
    const canbus::BusName &bus() const { return m_bus; }

    // Creates and connects the device; false with the cause in `failure`
    // ("no CAN plugin ...", "socketcan can0: Network is down").
    bool open(QString *failure);
    void close();
    // Queues the frame on the device; a device that dropped its connection
    // (the virtual bus's server went away) is connected again first.
    bool transmit(const VCI_CAN_OBJ &frame, QString *failure);
    // Up to `capacity` frames received, waiting up to `waitMs` for the first.
    int receive(VCI_CAN_OBJ *frames, int capacity, int waitMs);
    // What is wrong with the bus now (bus-off, a device error, the
    // connection lost); empty while all is well.
    QString fault() const;
    // What the device hands in, on its thread: data frames for receive, error
    // frames (bus-off, ...) for fault.  Public so that a bus-off, which the
    // virtual bus cannot carry, can be shown to the link.
    void received(const QCanBusFrame &frame);

private:
    class Worker;
    bool connectDevice(QString *failure);
    void setFault(const QString &text);

    canbus::BusName m_bus;
    Worker *m_worker = nullptr; // lives on the process's CAN bus thread

    mutable std::mutex m_lock;
    std::condition_variable m_arrived;
    std::deque<VCI_CAN_OBJ> m_frames; // under m_lock
    QString m_fault;                  // under m_lock
    bool m_connected = false;         // under m_lock
    bool m_settled = false;           // under m_lock: connecting is over, either way
};
