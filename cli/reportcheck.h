#pragma once
// A report against a drive, for restore and compare: the arguments, the
// report for the station in hand (FILE, or FILE with {station} made that
// station's number), where it came from, and the rows sorted into what is
// compared and what is left out.

#include "context.h"

class ParaStore;

namespace Cli {

// [--include-hidden GG,...] FILE.  The groups named must be groups of the
// series that the window does not show.
struct ReportArgs
{
    QString file;
    QVector<int> hidden;
};
bool parseReportArgs(const Context &c, const QString &command, const QStringList &args, ReportArgs *a, QString *why);

struct Report
{
    QString file; // as named for the station
    QVector<ParaFile::Value> values;
    ParaFile::ReadInfo info;
};
// The report for `station`; its notes said once per file (unless quiet).
bool loadReport(Context &c, const ReportArgs &a, int station, Report *r, QString *why);
// The station a report came from when it is not `station`, else -1.
int otherStation(const Report &r, int station);

// Whether a row is one a restore writes at all (its group shown or named,
// not read-only).
bool writable(const Context &c, const ReportArgs &a, int group, int index);

// Every parameter of the file ends in exactly one of these.
struct Tally
{
    int differences = 0;
    int notTaken = 0;
    int written = 0;
    int equal = 0;
    int readOnly = 0;
    int notShown = 0;
    // "17 read-only, 7 in groups not shown: 130 parameters in the file"
    QString left(const ParaFile::ReadInfo &info) const;
    // Sorts a row of the file and counts it, unless the drive's value
    // differs (true: the command counts it as it ends); a row the drive
    // did not give is said.
    bool differs(Context &c, const ReportArgs &a, const ParaStore &store, const ParaFile::Value &v, int *group,
                 int *index);
};

} // namespace Cli
