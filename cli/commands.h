#pragma once
// ktsmart-cli's commands, each in a file of its own.  Each answers its exit
// code and leaves its outcome for the run log; those that talk to a drive
// do so to the station the session's link is switched to (eachStation).

#include "context.h"

#include <QStringList>

namespace Cli {

int backup(Context &c, const QStringList &args);
int restore(Context &c, const QStringList &args);
int compare(Context &c, const QStringList &args);
int get(Context &c, const QStringList &codes);
int set(Context &c, const QStringList &items);
// Finds the drives on the serial port `device`; needs no catalogue.
int scan(const QString &device, const QStringList &args, bool quiet);

// What a command names (codes, values, files, the stations a report may
// go to), checked before the port is touched; Done or the exit code.
int checkBackup(const Context &c, const QStringList &args);
int checkReport(Context &c, const QString &command, const QStringList &args);
int checkGet(const Context &c, const QStringList &codes);
int checkSet(const Context &c, const QStringList &items);

} // namespace Cli
