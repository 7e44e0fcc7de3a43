#pragma once
// drivesim on a CAN bus of Qt's plugins (the virtual bus, a SocketCAN
// interface): the drive answers CAN read and write requests from its
// parameters and motor model, with its faults.

#include "simcore.h"

#include <QString>
#include <csignal>

namespace sim {

// Serves until `stop` is set; the process's exit code.  `bus` is
// "plugin:interface" ("virtualcan:can0"); `about` starts the line printed
// once the drive is on the bus.  Of the faults drop, exception, delay and late
// apply.
int serveCanBus(DriveSim &drive, const QString &bus, const QVector<Fault> &faults, const QString &about,
                const volatile std::sig_atomic_t *stop);

} // namespace sim
