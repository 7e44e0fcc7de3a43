// restore [--include-hidden GG,...] FILE: the drive's values that differ
// from the file's are written and read back, in every station of the call.

#include "commands.h"

#include "parastore.h"
#include "reportcheck.h"
#include "stopsignal.h"

namespace Cli {

namespace {

// Runs once per station through eachStation. It loads that station's report, reads the whole drive
// into a ParaStore, then walks the file's rows in order. Tally::differs sorts each row, and only
// differing rows are written, read back and counted as written or not taken.
int restoreOne(Context &c, const ReportArgs &a)
{
    const int station = c.drive.station();
    Report report;
    QString error;
    // A report that cannot be loaded is a usage error, raised before any drive traffic.
    if (!loadReport(c, a, station, &report, &error))
        return fail(Usage, error);
    const QVector<ParaFile::Value> &values = report.values;
    // Checked before the port was opened: without --station it would have
    // been refused.
    if (const int from = otherStation(report, station); from >= 0 && !c.quiet) {
        // Printed only as a note; the refusal itself is made in checkReport.
        err() << "ktsmart-cli: " << stationPrefix()
              << QStringLiteral("%1 comes from station %2; written into station %3 as --station asks\n")
                     .arg(report.file)
                     .arg(from)
                     .arg(station);
        err().flush();
    }
    ParaStore store;
    QStringList skipped;
    // The whole drive is read before anything is written, so every comparison is against the
    // values as they were at the start. A link failure here leaves the drive untouched.
    if (!readDrive(c, &store, &skipped, &error))
        return fail(LinkProblem, error);
    Tally n;
    QStringList writtenCodes;
    // Stopped by a signal between two rows: what was written, and the
    // differing rows from `next` on that were not.
    const auto interrupted = [&](int next) {
        // Rebuilds the rows still owed from `next` on, with the same tests as writable plus
        // Tally::differs, so hidden, read-only, unknown and equal rows are left out. The exit code
        // is 128 plus the signal, for example 130 for SIGINT.
        QStringList notWritten;
        for (int k = next; k < values.size(); ++k) {
            int group = -1, index = -1;
            ParaFile::Locate(c.cat, values.at(k).row, &group, &index);
            if (writable(c, a, group, index) && store.known(values.at(k).row) && store.value(values.at(k).row) != values.at(k).value)
                notWritten << ParaFile::Code(group, index);
        }
        const int signal = StopSignal::pending();
        return fail(128 + signal, QStringLiteral("restore stopped by %1: %2 written%3; %4 not written%5")
                                      .arg(QLatin1String(StopSignal::name(signal)))
                                      .arg(writtenCodes.size())
                                      .arg(writtenCodes.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(writtenCodes.join(QStringLiteral(", "))))
                                      .arg(notWritten.size())
                                      .arg(notWritten.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(notWritten.join(QStringLiteral(", ")))));
    };
    for (int k = 0; k < values.size(); ++k) {
        const ParaFile::Value &v = values.at(k);
        // Checked before each row, so a signal that arrives during a write still lets that write
        // and its read back finish.
        if (StopSignal::pending())
            return interrupted(k);
        int group = -1, index = -1;
        if (!n.differs(c, a, store, v, &group, &index))
            continue;
        const QString code = ParaFile::Code(group, index);
        // The drive's value before the write, kept for the "old -> new" message.
        const qint32 held = store.value(v.row);
        bool refused = false;
        // A refusal means the drive answered but declined: the row is counted as not taken and the
        // loop goes on. Any other failure is a broken link and ends the command, saying how many
        // rows went before.
        if (!c.drive.write(group, index, quint32(v.value), &error, &refused)) {
            if (!refused)
                return fail(LinkProblem, QStringLiteral("%1: %2 (%3 written before)").arg(code, error).arg(writtenCodes.size()));
            ++n.notTaken;
            c.say(QStringLiteral("%1 %2: refused, %3").arg(code, c.name(group, index), error));
            continue;
        }
        QVector<quint32> back;
        // The code is recorded as soon as the write succeeds, so a failed read back still counts
        // it. That is why the message below subtracts one to give the number written before this
        // row.
        writtenCodes << code;
        if (!c.drive.read(group, index, 1, &back, &error))
            return fail(LinkProblem, QStringLiteral("%1 %2: written as %3, not verified: the read back failed: %4 "
                                                    "(%5 written before)")
                                         .arg(code, c.name(group, index), c.shown(group, index, v.value), error)
                                         .arg(writtenCodes.size() - 1));
        // One value was asked for. It is compared as signed, the same way the file's value is
        // held.
        const bool same = qint32(back.first()) == v.value;
        // A read back that differs from the file's value counts as not taken, not as written.
        ++(same ? n.written : n.notTaken);
        c.say(QStringLiteral("%1 %2: %3 -> %4, read back %5%6")
                  .arg(code, c.name(group, index), c.shown(group, index, held), c.shown(group, index, v.value),
                       c.shown(group, index, qint32(back.first())), same ? QString() : QStringLiteral(" (differs)")));
    }
    const QString summary = QStringLiteral("%1 written, %2 not taken, %3 already equal, ")
                                .arg(n.written)
                                .arg(n.notTaken)
                                .arg(n.equal) +
                            n.left(report.info);
    c.say(summary);
    outcome() = summary;
    // A signal noted after the last row still ends the command as stopped, with nothing listed as
    // not written.
    if (StopSignal::pending())
        return interrupted(values.size());
    // Differences is returned only when a row was refused or read back differently. Rows skipped
    // as hidden or read-only do not affect the result.
    return n.notTaken == 0 ? Done : Differences;
}

} // namespace

// Reads every station's file up front and stops at the first one that cannot be read. For restore
// it also refuses a file that records another station unless --station was given. For example, a
// file from station 3 against drive station 5 is refused, but accepted with --station 5.
int checkReport(Context &c, const QString &command, const QStringList &args)
{
    ReportArgs a;
    QString why;
    if (!parseReportArgs(c, command, args, &a, &why))
        return fail(Usage, why);
    for (int station : qAsConst(c.stations)) {
        const QString file = forStation(a.file, station);
        QVector<ParaFile::Value> values;
        ParaFile::ReadInfo info;
        if (!readReport(c, file, &values, &why, &info))
            return fail(Usage, why);
        // A file of another drive goes into this one only when the call
        // names the station.
        const int from = info.source.station;
        if (command == QLatin1String("restore") && from >= 0 && station >= 0 && from != station && !c.stationGiven)
            return fail(Usage, QStringLiteral("%1 comes from station %2, the drive is station %3; nothing written: "
                                              "give --station %3 to write it into station %3 all the same")
                                   .arg(file)
                                   .arg(from)
                                   .arg(station));
    }
    return Done;
}

int restore(Context &c, const QStringList &args)
{
    ReportArgs a;
    QString why;
    if (!parseReportArgs(c, QStringLiteral("restore"), args, &a, &why))
        return fail(Usage, why);
    // The arguments are parsed once and shared by every station's run.
    return eachStation(c, [&] { return restoreOne(c, a); });
}

} // namespace Cli
