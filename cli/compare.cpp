// compare [--include-hidden GG,...] FILE: one line per parameter whose
// value differs between the drive and the file, in every station of the
// call.

#include "commands.h"

#include "parastore.h"
#include "reportcheck.h"

namespace Cli {

namespace {

int compareOne(Context &c, const ReportArgs &a)
{
    Report report;
    QString error;
    if (!loadReport(c, a, c.drive.station(), &report, &error))
        return fail(Usage, error);
    ParaStore store;
    QStringList skipped;
    if (!readDrive(c, &store, &skipped, &error))
        return fail(LinkProblem, error);
    Tally n;
    for (const ParaFile::Value &v : qAsConst(report.values)) {
        int group = -1, index = -1;
        if (n.differs(c, a, store, v, &group, &index))
            c.say(QStringLiteral("%1 %2 %3 %4")
                      .arg(ParaFile::Code(group, index), c.name(group, index),
                           c.shown(group, index, store.value(v.row)), c.shown(group, index, v.value)));
    }
    // Differences go to standard output, one line each; what was left out
    // of the comparison is told beside them.
    if (!c.quiet && n.readOnly + n.notShown + report.info.withoutValue > 0) {
        err() << "ktsmart-cli: " << stationPrefix() << n.differences << " differ, " << n.notTaken << " not read, "
              << n.equal << " equal, " << n.left(report.info) << '\n';
        err().flush();
    }
    outcome() = QStringLiteral("%1 difference(s), %2 row(s) not read").arg(n.differences).arg(n.notTaken);
    return n.differences + n.notTaken == 0 ? Done : Differences;
}

} // namespace

int compare(Context &c, const QStringList &args)
{
    ReportArgs a;
    QString why;
    if (!parseReportArgs(c, QStringLiteral("compare"), args, &a, &why))
        return fail(Usage, why);
    return eachStation(c, [&] { return compareOne(c, a); });
}

} // namespace Cli
