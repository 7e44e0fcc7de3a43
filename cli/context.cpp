/*
 * Keeps the process-wide state every command writes through and the steps they share. The outcome
 * text, the two output streams and the station prefix are function-local statics, so fail, say and
 * showProgress reach them without passing anything around. eachStation sets the prefix and clears
 * the outcome before each station, gathers each station's outcome, and merges the exit codes
 * through worse. The other helpers add progress to a full drive read, check parameter codes
 * against the loaded catalogue, and read a report file once per name given through
 * Context::reports.
 */
#include "context.h"

#include "parastore.h"
#include "reportpath.h"
#include "stopsignal.h"

namespace Cli {

QString &outcome()
{
    // A single outcome for the whole process: commands assign or append to it, eachStation clears
    // it before each station, and main writes it into the run log.
    static QString text;
    return text;
}

QTextStream &out()
{
    // QTextStream buffers its output, so every writer here flushes after its line to keep stdout
    // and stderr lines in order.
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

QString &stationPrefix()
{
    static QString prefix;
    return prefix;
}

int fail(int code, const QString &text)
{
    // Replaces any earlier outcome rather than appending to it, so the run log names the last
    // failure.
    outcome() = text;
    err() << "ktsmart-cli: " << stationPrefix() << text << '\n';
    err().flush();
    return code;
}

int worse(int a, int b)
{
    // Ranks by how much a code tells. For example, worse(Differences, LinkProblem) compares 1 with
    // 2 and gives LinkProblem, and any code outside the enum, such as 130 or 143, outranks Usage.
    const auto rank = [](int code) {
        switch (code) {
        case Done:
            return 0;
        case Differences:
            return 1;
        case LinkProblem:
            return 2;
        case Usage:
            return 3;
        default:
            return 4; // stopped by a signal
        }
    };
    // On equal ranks the first argument is kept.
    return rank(b) > rank(a) ? b : a;
}

QString Context::shown(int group, int index, qint32 raw) const
{
    // A throwaway store sized to the whole catalogue, holding only this row as if read from the
    // drive. MemoryText can then format a single raw value through its usual path. The store is
    // rebuilt on every call.
    ParaStore one;
    one.reset(cat.GetTotalFunc());
    const int row = cat.GetParaRow(group, index);
    one.set(row, raw, ParaStore::Origin::Drive);
    return ParaFile::OneLine(ParaFile::MemoryText(cat, one, row));
}

void Context::say(const QString &line)
{
    if (!quiet) {
        out() << stationPrefix() << line << '\n';
        out().flush();
    }
}

void Context::showProgress(const QString &what, int done, int total)
{
    if (!progress)
        return;
    // The '\r' returns the cursor to the start of the line, so "reading groups 3/12" is
    // overwritten in place. The newline comes only at done == total.
    err() << '\r' << stationPrefix() << what << ' ' << done << '/' << total << (done == total ? "\n" : "");
    err().flush();
}

QString forStation(const QString &name, int station)
{
    // Works on a copy because replace changes the string in place. Every occurrence is replaced:
    // "drive_{station}.txt" with 3 gives "drive_3.txt".
    QString named = name;
    return named.replace(QLatin1String(StationField), QString::number(station));
}

int eachStation(Context &c, const std::function<int()> &command)
{
    if (!c.several()) {
        // The link was opened for it.
        return command();
    }
    // Starts at Done so that worse takes any station's code that tells more.
    int code = Done;
    QStringList outcomes;
    for (int station : qAsConst(c.stations)) {
        // Set before the command runs, so every line it prints, and fail's too, names this
        // station.
        stationPrefix() = QStringLiteral("station %1: ").arg(station);
        // Cleared so a station that sets no outcome is logged as "done" instead of inheriting the
        // previous station's.
        outcome().clear();
        // A station the link cannot switch to counts as a LinkProblem for that station only; the
        // round goes on to the next one.
        const int one = c.drive.useStation(station)
                            ? command()
                            : fail(LinkProblem, QStringLiteral("the link cannot be switched to this station"));
        outcomes << stationPrefix() + (outcome().isEmpty() ? QStringLiteral("done") : outcome());
        code = worse(code, one);
        // A pending stop ends the round after the station in hand; the later stations are not
        // visited.
        if (StopSignal::pending())
            break;
    }
    stationPrefix().clear();
    // Cleared prefix so main's lines are unprefixed; the joined outcome reads like "station 1:
    // done; station 2: ...".
    outcome() = outcomes.join(QStringLiteral("; "));
    return code;
}

bool readDrive(Context &c, ParaStore *store, QStringList *skipped, QString *error)
{
    return c.drive.readAll(c.cat, store, skipped, error, [&c](int done, int total) {
        c.showProgress(QStringLiteral("reading groups"), done, total);
    });
}

bool parseCode(const Context &c, const QString &code, int *group, int *index, QString *why)
{
    if (!ParaFile::ParseCode(code, group, index)) {
        *why = QStringLiteral("%1 is not a parameter code (01:03, 1:3, F01:03 or P1:3)").arg(code);
        return false;
    }
    if (c.cat.FindParaRow(*group, *index) < 0) {
        *why = QStringLiteral("%1: the series has no such parameter").arg(code);
        return false;
    }
    return true;
}

bool readReport(Context &c, const QString &file, QVector<ParaFile::Value> *values, QString *error,
                ParaFile::ReadInfo *info)
{
    // The entry is created on first use of a name. The readable path, with any copy held in
    // report->copy, is resolved only while report->file is still empty. A later call for the same
    // name, such as the next station's, reuses it, while ParaFile::Read parses it again on every
    // call.
    std::shared_ptr<Context::Report> &report = c.reports[file];
    if (!report)
        report = std::make_shared<Context::Report>();
    if (report->file.isEmpty())
        report->file = ReportPath::readable(file, &report->copy, error);
    // A name that could not be made readable leaves report->file empty, so the next call tries
    // again.
    if (report->file.isEmpty())
        return false;
    if (!ParaFile::Read(c.cat, report->file, values, error, nullptr, info)) {
        *error = QStringLiteral("%1 refused, nothing written:\n%2").arg(file, *error);
        return false;
    }
    return true;
}

} // namespace Cli
