/*
 * Reads the arguments shared by restore and compare, loads the report for one station, and sorts
 * each row of the file into counters. parseReportArgs fills a ReportArgs once per command.
 * loadReport then reads the station's own file through readReport, and a per-file flag in the
 * Context keeps its notes from repeating across stations. writable and Tally::differs both decide
 * through ParaFile::WhyNotWritten and the --include-hidden list, so both apply the same rule about
 * which rows a restore may write.
 */
#include "reportcheck.h"

#include "parastore.h"

namespace Cli {

bool parseReportArgs(const Context &c, const QString &command, const QStringList &args, ReportArgs *a, QString *why)
{
    QStringList rest = args;
    // --include-hidden is only recognised as the first of exactly three arguments: the option, the
    // list and FILE. Any other shape falls through to the usage check below.
    if (rest.size() == 3 && rest.first() == QLatin1String("--include-hidden")) {
        for (const QString &item : rest.at(1).split(QLatin1Char(','))) {
            bool ok = false;
            const int group = item.trimmed().toInt(&ok);
            // Each entry must be a number of at most two characters, a group the catalogue has
            // functions for, and a group the window hides. For example "7" or "07" pass for a
            // hidden group 7, while "123" is refused.
            if (!ok || item.trimmed().size() > 2 || c.cat.GetGroupFuncNum(group) < 0 || c.cat.IsGroupDisplayed(group)) {
                *why = QStringLiteral("--include-hidden: %1 is not a group of %2 that the window does not show")
                           .arg(item, c.cat.series());
                return false;
            }
            a->hidden.append(group);
        }
        // Drops the option and its list, so that only the file name is left.
        rest = rest.mid(2);
    }
    // Exactly one name must remain, and it must not look like an option, so a misplaced flag is
    // never taken as FILE.
    if (rest.size() != 1 || rest.first().startsWith(QLatin1String("--"))) {
        *why = command + QStringLiteral(" [--include-hidden GG,...] FILE");
        return false;
    }
    a->file = rest.first();
    return true;
}

bool loadReport(Context &c, const ReportArgs &a, int station, Report *r, QString *why)
{
    r->file = forStation(a.file, station);
    if (!readReport(c, r->file, &r->values, why, &r->info))
        return false;
    // After a successful read this expects an entry for r->file in c.reports. Its flag is shared
    // by every station that names the same file.
    Context::Report &kept = *c.reports[r->file];
    if (!c.quiet && !kept.noted) {
        for (const QString &note : qAsConst(r->info.notes))
            err() << "ktsmart-cli: " << r->file << ": " << note << '\n';
        err().flush();
    }
    // The flag is set even when quiet, so a file's notes are printed at most once.
    kept.noted = true;
    return true;
}

int otherStation(const Report &r, int station)
{
    const int from = r.info.source.station;
    // Returns -1 when either station is unknown (negative) or when the two match. For example,
    // source 3 and station 5 give 3; source 5 and station 5 give -1.
    return from >= 0 && station >= 0 && from != station ? from : -1;
}

bool writable(const Context &c, const ReportArgs &a, int group, int index)
{
    const ParaFile::Skip skip = ParaFile::WhyNotWritten(c.cat, group, index);
    // A negative group means Locate found no group for the row. A hidden group counts only when
    // --include-hidden names it.
    return group >= 0 && skip != ParaFile::Skip::ReadOnly && (skip != ParaFile::Skip::NotShown || a.hidden.contains(group));
}

bool Tally::differs(Context &c, const ReportArgs &a, const ParaStore &store, const ParaFile::Value &v, int *group,
                    int *index)
{
    ParaFile::Locate(c.cat, v.row, group, index);
    // The checks run in a fixed order (read-only, hidden, not read from the drive, equal), so each
    // row lands in exactly one counter. Only a difference returns true, and group and index are
    // then left for the caller's write.
    const ParaFile::Skip skip = ParaFile::WhyNotWritten(c.cat, *group, *index);
    if (skip == ParaFile::Skip::ReadOnly) {
        ++readOnly;
    } else if (skip == ParaFile::Skip::NotShown && !a.hidden.contains(*group)) {
        ++notShown;
    } else if (!store.known(v.row)) {
        ++notTaken;
        c.say(QStringLiteral("%1 %2: not read from the drive").arg(ParaFile::Code(*group, *index), c.name(*group, *index)));
    } else if (store.value(v.row) == v.value) {
        ++equal;
    } else {
        ++differences;
        return true;
    }
    return false;
}

QString Tally::left(const ParaFile::ReadInfo &info) const
{
    // The "without a value" part is left out when that count is zero.
    return QStringLiteral("%1 read-only, %2 in groups not shown").arg(readOnly).arg(notShown) +
           (info.withoutValue > 0 ? QStringLiteral(", %1 without a value").arg(info.withoutValue) : QString()) +
           QStringLiteral(": %1 parameters in the file").arg(info.rows);
}

} // namespace Cli
