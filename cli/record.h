#pragma once
// ktsmart-cli record: the scope's sampling from a command line, into the
// scope's CSV layout; with a trigger, one capture around a crossing.

#include <QStringList>

class Catalogue;
class DriveSession;

namespace Record {

struct Plan
{
    int codes[4][2] = {};  // group, index per channel
    int channels = 0;
    int periodMs = 0;
    double seconds = 0;    // 0: --rows gives the length
    long long rows = 0;
    bool triggered = false;
    int source = 0;        // channel of the trigger
    bool rising = true;
    double level = 0;
    double prePercent = 10;
    QString csv;
};

// Reads the command's arguments; false with `error` naming what is wrong.
bool parse(const Catalogue &cat, const QStringList &args, Plan *plan, QString *error);
// Samples and writes the CSV; an exit code (0, 2 link, 1 file).
int run(const Catalogue &cat, DriveSession &drive, const Plan &plan, bool quiet, bool progress);

} // namespace Record
