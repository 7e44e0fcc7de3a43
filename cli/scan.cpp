// scan [--bauds LIST] [--formats LIST] [--stations A-B]: the drives on a
// serial port, at every rate and format asked.

#include "commands.h"

#include "drivescan.h"

#include <atomic>
#include <unistd.h>

namespace Cli {

// Parses the options in pairs, then runs a DriveScan. Its callbacks print each drive found to
// stdout as it answers, and notes and progress to stderr unless quiet. Finding no drive is a
// LinkProblem.
int scan(const QString &device, const QStringList &args, bool quiet)
{
    DriveScan::Options o;
    o.device = device;
    // Options come as option/value pairs. A trailing option without a value, or an empty value,
    // gives the usage message.
    for (int k = 0; k < args.size(); k += 2) {
        const QString option = args.at(k);
        const QString value = args.value(k + 1);
        QString why;
        if (value.isEmpty())
            return fail(Usage, QStringLiteral("scan [--bauds LIST] [--formats LIST] [--stations A-B]"));
        if (option == QLatin1String("--bauds")) {
            if (!DriveScan::parseBauds(value, &o.bauds, &why))
                return fail(Usage, QStringLiteral("--bauds: ") + why);
        } else if (option == QLatin1String("--formats")) {
            if (!DriveScan::parseFormats(value, &o.formats, &why))
                return fail(Usage, QStringLiteral("--formats: ") + why);
        } else if (option == QLatin1String("--stations")) {
            if (!DriveScan::parseStations(value, &o.firstStation, &o.lastStation))
                return fail(Usage, QStringLiteral("--stations A-B within 1-247, not %1").arg(value));
        } else {
            return fail(Usage, QStringLiteral("scan [--bauds LIST] [--formats LIST] [--stations A-B], not %1").arg(option));
        }
    }
    // The \r counter is used only when stderr is a terminal; otherwise there is just one line per
    // setting.
    const bool counting = !quiet && isatty(STDERR_FILENO);
    DriveScan scan;
    QString sweep;
    scan.found = [](const DriveScan::Found &d) {
        out() << d.text() << '\n';
        out().flush();
    };
    scan.note = [quiet](const QString &text) {
        if (!quiet) {
            err() << "ktsmart-cli: " << text << '\n';
            err().flush();
        }
    };
    scan.progress = [&](int done, int total, const QString &where) {
        if (quiet || where.isEmpty())
            return;
        // A line for each rate and format, a counter for each station.
        const QString setting = where.section(QLatin1Char(' '), 0, 1);
        if (setting != sweep) {
            sweep = setting;
            // On a terminal, \r first returns to the start of the counter line that is being
            // overwritten.
            err() << (counting ? "\r" : "") << "scanning " << setting << '\n';
        }
        if (counting)
            err() << '\r' << where << " (" << done << '/' << total << ")  ";
        err().flush();
    };
    if (!quiet) {
        // Adding 999 before dividing rounds the estimate up to whole seconds, so 1500 ms shows as
        // 2 s.
        err() << "ktsmart-cli: " << DriveScan::probeCount(o) << " probes on " << device << ", about "
              << (DriveScan::estimateMs(o) + 999) / 1000 << " s\n";
        err().flush();
    }
    // Nothing ever sets this, so the scan is never cancelled from here.
    const std::atomic<bool> never{false};
    QString error;
    if (!scan.run(o, never, &error))
        return fail(LinkProblem, error);
    // Ends the last counter line so that what follows starts on a new line.
    if (counting)
        err() << '\n';
    if (scan.drives().isEmpty())
        return fail(LinkProblem, QStringLiteral("no drive answered on %1").arg(device));
    QStringList found;
    for (const DriveScan::Found &d : scan.drives())
        found << d.text();
    // The drives' texts are joined with "; " as the command's outcome.
    outcome() = found.join(QStringLiteral("; "));
    return Done;
}

} // namespace Cli
