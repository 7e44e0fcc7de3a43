#pragma once
// ktsmart-cli record: the scope's sampling from a command line, into the
// scope's CSV layout; with a trigger, one capture around a crossing.
// Without a trigger the rows go to the file as they come (at least once a
// second); a signal, a full disk or a drive given up on ends the recording
// with a whole file of the rows taken and the cause.

#include <QString>
#include <QStringList>

class Catalogue;
class DriveSession;

namespace Record {

struct Plan
{
    int codes[4][2] = {};  // group, index per channel
    int stations[4] = {};  // the station a channel names; 0: the link's
    int channels = 0;
    int periodMs = 0;
    double seconds = 0;    // 0: --rows gives the length
    long long rows = 0;
    bool triggered = false;
    int source = 0;        // channel of the trigger
    bool rising = true;
    double level = 0;
    double prePercent = 10;
    double giveUpSeconds = 0; // 0: an outage is a gap, however long
    QString csv;
};

// The longest period taken, in ms.
constexpr int MaxPeriodMs = 60000;

// Reads the command's arguments; false with `error` naming what is wrong.
bool parse(const Catalogue &cat, const QStringList &args, Plan *plan, QString *error);
// Samples and writes the CSV; an exit code (0; 1 file; 2 link; 128 + the
// signal that stopped it, see stopsignal.h); `outcome` says how it ended,
// in one line.
int run(const Catalogue &cat, DriveSession &drive, const Plan &plan, bool quiet, bool progress, QString *outcome);

} // namespace Record
