// ktsmart-cli: the drive from a command line, for what engineers do in
// series: back a drive up, restore or compare a parameter set, read and
// write single parameters.  Same working directory, catalogues and links as
// the program with windows; no widgets.

#include "basefun.h"
#include "catalogue.h"
#include "drivescan.h"
#include "drivesession.h"
#include "notice.h"
#include "parafile.h"
#include "parastore.h"
#include "record.h"
#include "reportpath.h"
#include "serialport.h"
#include "stopsignal.h"
#include "tcpport.h"
#include "valueinput.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace {

enum Exit { Done = 0, Usage = 1, LinkProblem = 2, Differences = 3 };

const char *const Help =
    "Commands:\n"
    "  backup [--layout data|parameters] FILE\n"
    "                       every parameter of the groups the window shows, into FILE in the\n"
    "                       data report layout (\"Save data file\", the default) or the\n"
    "                       parameters layout (\"Save parameters file\"); the window opens both;\n"
    "                       a regular FILE is replaced once the report is whole, a FIFO or a\n"
    "                       device is written into (a FIFO waits at most 10 s for its reader)\n"
    "  restore [--include-hidden GG,...] FILE\n"
    "                       FILE in either layout: read the drive, write the values that differ,\n"
    "                       read them back; one line per written parameter; exit 0 only when\n"
    "                       all read back equal.  Read-only rows and groups the window does not\n"
    "                       show (factory settings) are never written; --include-hidden names\n"
    "                       such groups to write all the same.  SIGINT or SIGTERM finish the row\n"
    "                       in hand, list what was written and what was not, exit 130 or 143\n"
    "  compare [--include-hidden GG,...] FILE\n"
    "                       either layout; one line per difference \"gg:ii name drive file\";\n"
    "                       exit 0 when none, 3 when any; read-only rows and groups not shown\n"
    "                       are not compared unless named\n"
    "  get CODE...          e.g. \"get 01:03\": value as the window shows it, and raw; CODE as\n"
    "                       the windows show it: 01:03, 1:3, F01:03 or P1:3\n"
    "  set CODE=VALUE...    write, read back; VALUE as \"get\" prints it, a choice by number or\n"
    "                       name (per digit: \"1, S-curve ramp\"), a bit field as \"get\" prints\n"
    "                       it, a number with at most the decimals shown (40 for 40.00)\n"
    "  record --channels CODE,CODE,CODE,CODE --period MS (--seconds N | --rows N)\n"
    "         [--trigger 'CODE>LEVEL' | 'CODE<LEVEL' [--pre PERCENT]] [--give-up S] --csv FILE\n"
    "                       the scope's sampling into the scope's CSV layout, row by row as it\n"
    "                       comes (times from the first row, in ms); an outage is a gap, or\n"
    "                       the end after S s with --give-up; SIGINT or SIGTERM end it with\n"
    "                       the file whole (exit 130 or 143); with --trigger: wait for the\n"
    "                       crossing, then keep a window of N s of which PERCENT (default 10)\n"
    "                       lies before it\n"
    "  scan [--bauds LIST] [--formats LIST] [--stations A-B]\n"
    "                       find the drives on --port: every station of A-B (1-247) asked for\n"
    "                       00:00 at every rate of LIST (9600,19200,38400,57600,115200) and\n"
    "                       format (8N1,8E1,8O1,8N2); one line \"station S at BAUD FORMAT\" per\n"
    "                       drive found; exit 2 when none answered\n"
    "\n"
    "Exit codes: 0 done; 1 usage, file or catalogue problem; 2 link problem (no answer,\n"
    "port error), with a message naming the cause; 3 differences or refused rows; 130 or\n"
    "143 stopped by SIGINT or SIGTERM.  Each call adds one line to the run log.\n";

// How the call ended, in words: the last line of the run log.
QString &outcome()
{
    static QString text;
    return text;
}

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

int fail(int code, const QString &text)
{
    outcome() = text;
    err() << "ktsmart-cli: " << text << '\n';
    err().flush();
    return code;
}

struct Context
{
    Catalogue cat;
    DriveSession drive;
    bool quiet = false;
    bool progress = false;
    // A report read from a FIFO or a device, taken in once.
    std::unique_ptr<QTemporaryFile> reportCopy;
    QString reportFile;

    QString name(int group, int index) const { return cat.GetParaName(group, index); }
    // The value as the parameter window shows it.
    QString shown(int group, int index, qint32 raw) const
    {
        ParaStore one;
        one.reset(cat.GetTotalFunc());
        const int row = cat.GetParaRow(group, index);
        one.set(row, raw, ParaStore::Origin::Drive);
        return ParaFile::OneLine(ParaFile::MemoryText(cat, one, row));
    }
    void say(const QString &line)
    {
        if (!quiet) {
            out() << line << '\n';
            out().flush();
        }
    }
    void showProgress(const QString &what, int done, int total)
    {
        if (!progress)
            return;
        err() << '\r' << what << ' ' << done << '/' << total << (done == total ? "\n" : "");
        err().flush();
    }
};

bool parseFormat(const QString &text, DriveSession::Options *o)
{
    static const struct { const char *name; char parity; int stop; } formats[] = {
        {"8N1", 'N', 1}, {"8E1", 'E', 1}, {"8O1", 'O', 1}, {"8N2", 'N', 2}};
    for (const auto &f : formats) {
        if (text.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0) {
            o->parity = f.parity;
            o->stopBits = f.stop;
            return true;
        }
    }
    return false;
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

// Reads the command's report (a FIFO or device taken in once); values by
// catalogue row.
bool readReport(Context &c, const QString &file, QVector<ParaFile::Value> *values, QString *error,
                ParaFile::ReadInfo *info = nullptr)
{
    if (c.reportFile.isEmpty())
        c.reportFile = ReportPath::readable(file, &c.reportCopy, error);
    if (c.reportFile.isEmpty())
        return false;
    if (!ParaFile::Read(c.cat, c.reportFile, values, error, nullptr, info)) {
        *error = QStringLiteral("%1 refused, nothing written:\n%2").arg(file, *error);
        return false;
    }
    return true;
}

// A "set" item: the code and the value it names, as checked before anything
// is written.
struct SetItem
{
    int group, index;
    qint32 raw;
};
bool parseSetItem(const Context &c, const QString &item, SetItem *to, QString *why)
{
    const int eq = item.indexOf(QLatin1Char('='));
    if (eq < 0) {
        *why = QStringLiteral("%1: give CODE=VALUE").arg(item);
        return false;
    }
    if (!parseCode(c, item.left(eq), &to->group, &to->index, why))
        return false;
    QString reason;
    if (!ValueInput::parse(c.cat, to->group, to->index, item.mid(eq + 1), &to->raw, &reason)) {
        *why = QStringLiteral("%1: \"%2\" is not a value %3 %4 can show: %5")
                   .arg(item.left(eq), item.mid(eq + 1), ParaFile::Code(to->group, to->index),
                        c.name(to->group, to->index), reason);
        return false;
    }
    return true;
}

// restore and compare: [--include-hidden GG,...] FILE.  The groups named
// must be groups of the series that the window does not show.
struct FileArgs
{
    QString file;
    QVector<int> hidden;
};
bool parseFileArgs(const Context &c, const QString &command, const QStringList &args, FileArgs *a, QString *why)
{
    QStringList rest = args;
    if (rest.size() == 3 && rest.first() == QLatin1String("--include-hidden")) {
        for (const QString &item : rest.at(1).split(QLatin1Char(','))) {
            bool ok = false;
            const int group = item.trimmed().toInt(&ok);
            if (!ok || item.trimmed().size() > 2 || c.cat.GetGroupFuncNum(group) < 0 || c.cat.IsGroupDisplayed(group)) {
                *why = QStringLiteral("--include-hidden: %1 is not a group of %2 that the window does not show")
                           .arg(item, c.cat.series());
                return false;
            }
            a->hidden.append(group);
        }
        rest = rest.mid(2);
    }
    if (rest.size() != 1 || rest.first().startsWith(QLatin1String("--"))) {
        *why = command + QStringLiteral(" [--include-hidden GG,...] FILE");
        return false;
    }
    a->file = rest.first();
    return true;
}

int backup(Context &c, const QStringList &args)
{
    ParaFile::Layout layout = ParaFile::DataLayout;
    QStringList rest = args;
    if (rest.size() >= 2 && rest.first() == QLatin1String("--layout")) {
        const QString l = rest.at(1);
        if (l != QLatin1String("data") && l != QLatin1String("parameters"))
            return fail(Usage, QStringLiteral("--layout data or --layout parameters, not %1").arg(l));
        layout = l == QLatin1String("data") ? ParaFile::DataLayout : ParaFile::ParaLayout;
        rest = rest.mid(2);
    }
    if (rest.size() != 1)
        return fail(Usage, QStringLiteral("backup [--layout data|parameters] FILE"));
    QString error;
    // The path is checked (a FIFO gets its reader) before the drive is read.
    ReportPath::Target target;
    if (!target.open(rest.first(), &error))
        return fail(Usage, error);
    ParaStore store;
    QStringList skipped;
    if (!c.drive.readAll(c.cat, &store, &skipped, &error,
                         [&c](int done, int total) { c.showProgress(QStringLiteral("reading groups"), done, total); }))
        return fail(LinkProblem, error);
    ParaFile::Source source;
    source.station = c.drive.dispatcher().Station();
    source.link = c.drive.dispatcher().LinkName();
    const bool written = target.write(
        [&](const QString &file, QString *why) {
            return ParaFile::Write(layout, c.cat, store, file, why, source) == ParaFile::WriteResult::Written;
        },
        &error);
    if (!written)
        return fail(Usage, error);
    int known = 0;
    for (int row = 0; row < store.size(); ++row)
        known += store.known(row) ? 1 : 0;
    c.say(QStringLiteral("%1 parameters written to %2").arg(known).arg(rest.first()));
    outcome() = QStringLiteral("%1 parameters written to %2%3")
                    .arg(known)
                    .arg(rest.first(), skipped.isEmpty() ? QString() : QStringLiteral(", %1 group(s) not read").arg(skipped.size()));
    for (const QString &s : skipped)
        c.say(QStringLiteral("not read: ") + s);
    return skipped.isEmpty() ? Done : Differences;
}

int compareOrRestore(Context &c, const QStringList &args, bool restore)
{
    FileArgs a;
    QString error;
    if (!parseFileArgs(c, restore ? QStringLiteral("restore") : QStringLiteral("compare"), args, &a, &error))
        return fail(Usage, error);
    QVector<ParaFile::Value> values;
    ParaFile::ReadInfo info;
    if (!readReport(c, a.file, &values, &error, &info))
        return fail(Usage, error);
    if (!c.quiet) {
        for (const QString &note : qAsConst(info.notes))
            err() << "ktsmart-cli: " << a.file << ": " << note << '\n';
        err().flush();
    }
    ParaStore store;
    QStringList skipped;
    if (!c.drive.readAll(c.cat, &store, &skipped, &error,
                         [&c](int done, int total) { c.showProgress(QStringLiteral("reading groups"), done, total); }))
        return fail(LinkProblem, error);
    // Every parameter of the file ends in exactly one of these.
    int differences = 0;
    int notTaken = 0;
    int written = 0;
    int equal = 0;
    int readOnly = 0;
    int notShown = 0;
    QStringList writtenCodes;
    // Whether a row of the file is one this call writes at all.
    const auto writable = [&](int group, int index) {
        const ParaFile::Skip skip = ParaFile::WhyNotWritten(c.cat, group, index);
        return group >= 0 && skip != ParaFile::Skip::ReadOnly && (skip != ParaFile::Skip::NotShown || a.hidden.contains(group));
    };
    // Stopped by a signal between two rows: what was written, and the
    // differing rows from `next` on that were not.
    const auto interrupted = [&](int next) {
        QStringList notWritten;
        for (int k = next; k < values.size(); ++k) {
            int group = -1, index = -1;
            ParaFile::Locate(c.cat, values.at(k).row, &group, &index);
            if (writable(group, index) && store.known(values.at(k).row) && store.value(values.at(k).row) != values.at(k).value)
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
        if (restore && StopSignal::pending())
            return interrupted(k);
        int group = -1, index = -1;
        ParaFile::Locate(c.cat, v.row, &group, &index);
        const ParaFile::Skip skip = ParaFile::WhyNotWritten(c.cat, group, index);
        if (skip == ParaFile::Skip::ReadOnly) {
            ++readOnly;
            continue;
        }
        if (skip == ParaFile::Skip::NotShown && !a.hidden.contains(group)) {
            ++notShown;
            continue;
        }
        const QString code = ParaFile::Code(group, index);
        if (!store.known(v.row)) {
            ++notTaken;
            c.say(QStringLiteral("%1 %2: not read from the drive").arg(code, c.name(group, index)));
            continue;
        }
        const qint32 held = store.value(v.row);
        if (held == v.value) {
            ++equal;
            continue;
        }
        ++differences;
        if (!restore) {
            c.say(QStringLiteral("%1 %2 %3 %4")
                      .arg(code, c.name(group, index), c.shown(group, index, held), c.shown(group, index, v.value)));
            continue;
        }
        bool refused = false;
        if (!c.drive.write(group, index, quint32(v.value), &error, &refused)) {
            if (!refused)
                return fail(LinkProblem, QStringLiteral("%1: %2 (%3 written before)").arg(code, error).arg(writtenCodes.size()));
            ++notTaken;
            c.say(QStringLiteral("%1 %2: refused, %3").arg(code, c.name(group, index), error));
            continue;
        }
        QVector<quint32> back;
        writtenCodes << code;
        if (!c.drive.read(group, index, 1, &back, &error))
            return fail(LinkProblem, QStringLiteral("%1 %2: written as %3, not verified: the read back failed: %4 "
                                                    "(%5 written before)")
                                         .arg(code, c.name(group, index), c.shown(group, index, v.value), error)
                                         .arg(writtenCodes.size() - 1));
        const bool same = qint32(back.first()) == v.value;
        ++(same ? written : notTaken);
        c.say(QStringLiteral("%1 %2: %3 -> %4, read back %5%6")
                  .arg(code, c.name(group, index), c.shown(group, index, held), c.shown(group, index, v.value),
                       c.shown(group, index, qint32(back.first())), same ? QString() : QStringLiteral(" (differs)")));
    }
    const QString left = QStringLiteral("%1 read-only, %2 in groups not shown")
                             .arg(readOnly)
                             .arg(notShown) +
                         (info.withoutValue > 0 ? QStringLiteral(", %1 without a value").arg(info.withoutValue)
                                                : QString()) +
                         QStringLiteral(": %1 parameters in the file").arg(info.rows);
    if (restore) {
        const QString summary =
            QStringLiteral("%1 written, %2 not taken, %3 already equal, ").arg(written).arg(notTaken).arg(equal) + left;
        c.say(summary);
        outcome() = summary;
        if (StopSignal::pending())
            return interrupted(values.size());
        return notTaken == 0 ? Done : Differences;
    }
    // Differences go to standard output, one line each; what was left out
    // of the comparison is told beside them.
    if (!c.quiet && readOnly + notShown + info.withoutValue > 0) {
        err() << "ktsmart-cli: " << differences << " differ, " << notTaken << " not read, " << equal << " equal, "
              << left << '\n';
        err().flush();
    }
    outcome() = QStringLiteral("%1 difference(s), %2 row(s) not read").arg(differences).arg(notTaken);
    return differences + notTaken == 0 ? Done : Differences;
}

int get(Context &c, const QStringList &codes)
{
    if (codes.isEmpty())
        return fail(Usage, QStringLiteral("get CODE..."));
    for (const QString &code : codes) {
        int group = 0, index = 0;
        QString error;
        if (!parseCode(c, code, &group, &index, &error))
            return fail(Usage, error);
        QVector<quint32> v;
        if (!c.drive.read(group, index, 1, &v, &error))
            return fail(c.drive.dispatcher().IsCommOk() ? Differences : LinkProblem,
                        QStringLiteral("%1: %2").arg(code, error));
        const QString line = QStringLiteral("%1 %2 = %3 (raw %4)")
                                 .arg(ParaFile::Code(group, index), c.name(group, index),
                                      c.shown(group, index, qint32(v.first())))
                                 .arg(qint32(v.first()));
        c.say(line);
        outcome() += (outcome().isEmpty() ? QString() : QStringLiteral("; ")) + line;
    }
    return Done;
}

int set(Context &c, const QStringList &items)
{
    if (items.isEmpty())
        return fail(Usage, QStringLiteral("set CODE=VALUE..."));
    // Every item is checked before anything is written.
    QVector<SetItem> todo;
    for (const QString &item : items) {
        SetItem t{};
        QString error;
        if (!parseSetItem(c, item, &t, &error))
            return fail(Usage, error);
        todo.append(t);
    }
    int failed = 0;
    QStringList writtenCodes;
    // Stopped by a signal before item `next`.
    const auto interrupted = [&](int next) {
        QStringList notWritten;
        for (int n = next; n < todo.size(); ++n)
            notWritten << ParaFile::Code(todo.at(n).group, todo.at(n).index);
        const int signal = StopSignal::pending();
        const auto list = [](const QStringList &codes) {
            return codes.isEmpty() ? QStringLiteral("none") : codes.join(QStringLiteral(", "));
        };
        return fail(128 + signal, QStringLiteral("set stopped by %1: written %2; not written %3")
                                      .arg(QLatin1String(StopSignal::name(signal)), list(writtenCodes), list(notWritten)));
    };
    for (int k = 0; k < todo.size(); ++k) {
        const SetItem &t = todo.at(k);
        const QString code = ParaFile::Code(t.group, t.index);
        if (StopSignal::pending())
            return interrupted(k);
        QString error;
        bool refused = false;
        if (!c.drive.write(t.group, t.index, quint32(t.raw), &error, &refused)) {
            if (!refused)
                return fail(LinkProblem, QStringLiteral("%1: %2").arg(code, error));
            ++failed;
            c.say(QStringLiteral("%1 %2: refused, %3").arg(code, c.name(t.group, t.index), error));
            continue;
        }
        writtenCodes << code;
        QVector<quint32> back;
        if (!c.drive.read(t.group, t.index, 1, &back, &error))
            return fail(LinkProblem, QStringLiteral("%1 %2: written as %3, not verified: the read back failed: %4")
                                         .arg(code, c.name(t.group, t.index), c.shown(t.group, t.index, t.raw), error));
        const bool same = qint32(back.first()) == t.raw;
        failed += same ? 0 : 1;
        c.say(QStringLiteral("%1 %2 = %3 (raw %4), read back %5")
                  .arg(code, c.name(t.group, t.index), c.shown(t.group, t.index, t.raw))
                  .arg(t.raw)
                  .arg(c.shown(t.group, t.index, qint32(back.first()))));
    }
    if (StopSignal::pending())
        return interrupted(todo.size());
    outcome() = QStringLiteral("%1 written (%2), %3 not taken")
                    .arg(writtenCodes.size())
                    .arg(writtenCodes.join(QStringLiteral(", ")))
                    .arg(failed);
    return failed == 0 ? Done : Differences;
}

// Usage, codes, values and files, before anything goes to the drive.
int check(Context &c, const QString &command, const QStringList &args)
{
    QString why;
    if (command == QLatin1String("get")) {
        for (const QString &code : args) {
            int group = 0, index = 0;
            if (!parseCode(c, code, &group, &index, &why))
                return fail(Usage, why);
        }
    } else if (command == QLatin1String("set")) {
        for (const QString &item : args) {
            SetItem t{};
            if (!parseSetItem(c, item, &t, &why))
                return fail(Usage, why);
        }
    } else if (command == QLatin1String("restore") || command == QLatin1String("compare")) {
        FileArgs a;
        QVector<ParaFile::Value> values;
        if (!parseFileArgs(c, command, args, &a, &why) || !readReport(c, a.file, &values, &why))
            return fail(Usage, why);
    }
    return Done;
}

int scan(const QString &device, const QStringList &args, bool quiet)
{
    DriveScan::Options o;
    o.device = device;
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
            err() << (counting ? "\r" : "") << "scanning " << setting << '\n';
        }
        if (counting)
            err() << '\r' << where << " (" << done << '/' << total << ")  ";
        err().flush();
    };
    if (!quiet) {
        err() << "ktsmart-cli: " << DriveScan::probeCount(o) << " probes on " << device << ", about "
              << (DriveScan::estimateMs(o) + 999) / 1000 << " s\n";
        err().flush();
    }
    const std::atomic<bool> never{false};
    QString error;
    if (!scan.run(o, never, &error))
        return fail(LinkProblem, error);
    if (counting)
        err() << '\n';
    if (scan.drives().isEmpty())
        return fail(LinkProblem, QStringLiteral("no drive answered on %1").arg(device));
    QStringList found;
    for (const DriveScan::Found &d : scan.drives())
        found << d.text();
    outcome() = found.join(QStringLiteral("; "));
    return Done;
}


// The whole call; the run log gets one line of it from main.
int execute(const QCoreApplication &app, bool *inWorkdir)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The drive from a command line.\n\n") + QLatin1String(Help));
    parser.addHelpOption();
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    parser.addOptions({
        {QStringLiteral("workdir"), QStringLiteral("Working directory (default: the current one)."), QStringLiteral("DIR")},
        {QStringLiteral("series"), QStringLiteral("Drive series (default: the first of SysCfg.cfg)."), QStringLiteral("NAME")},
        {QStringLiteral("port"), QStringLiteral("Serial port of the drive."), QStringLiteral("DEVICE")},
        {QStringLiteral("tcp"), QStringLiteral("Modbus TCP server of the drive instead of a serial port (port 502 "
                                               "unless given); --station is then its unit identifier."),
         QStringLiteral("HOST[:PORT]")},
        {QStringLiteral("baud"), QStringLiteral("Bit rate (default 19200), one of ") + SerialPort::standardBaudList() + '.',
         QStringLiteral("N")},
        {QStringLiteral("format"), QStringLiteral("8N1, 8E1, 8O1 or 8N2 (default 8N1)."), QStringLiteral("FMT")},
        {QStringLiteral("station"), QStringLiteral("Station address 1..247 (default 5)."), QStringLiteral("N")},
        {QStringLiteral("timeout"), QStringLiteral("Answer time-out in ms (default 500)."), QStringLiteral("MS")},
        {QStringLiteral("retries"), QStringLiteral("Re-sends of an unanswered request (default 2)."), QStringLiteral("N")},
        {QStringLiteral("gap"), QStringLiteral("Silence before each request in ms (default 0)."), QStringLiteral("MS")},
        {QStringLiteral("quiet"), QStringLiteral("Print nothing but errors.")},
    });
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("backup, restore, compare, get, set, record or scan"),
                                 QStringLiteral("COMMAND ..."));
    if (!parser.parse(app.arguments()))
        return fail(Usage, parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        out() << parser.helpText();
        return Done;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return fail(Usage, QStringLiteral("no command; --help lists them"));
    const QString command = positional.first();
    static const QStringList commands{"backup", "restore", "compare", "get", "set", "record", "scan"};
    if (!commands.contains(command))
        return fail(Usage, QStringLiteral("unknown command %1; --help lists them").arg(command));

    // Boxes of the shared code become lines on standard error.
    Notice::setPresenter([](QWidget *, const Notice::Message &m) {
        err() << "ktsmart-cli: " << m.title << ": " << m.text << '\n';
        err().flush();
        return int(Notice::Ok);
    });

    if (parser.isSet(QStringLiteral("workdir")) && !QDir::setCurrent(parser.value(QStringLiteral("workdir"))))
        return fail(Usage, QStringLiteral("cannot enter the working directory %1").arg(parser.value("workdir")));
    *inWorkdir = true;

    // SysCfg.cfg gives the link timing; the options below override it.
    DriveSession::Options o;
    QString settingsSeries;
    QString settingsProblem;
    if (!DriveSession::readSettings(&o, &settingsSeries, &settingsProblem))
        return fail(Usage, settingsProblem);
    QString refused;
    const auto number = [&](const char *name, int low, int high, int *value) {
        if (!parser.isSet(QLatin1String(name)))
            return true;
        bool ok = false;
        const QString text = parser.value(QLatin1String(name));
        const int v = text.toInt(&ok);
        if (!ok || v < low || v > high) {
            refused = QStringLiteral("--%1 %2: give a whole number from %3 to %4")
                          .arg(QLatin1String(name), text)
                          .arg(low)
                          .arg(high);
            return false;
        }
        *value = v;
        return true;
    };
    if (!number("baud", 0, std::numeric_limits<int>::max(), &o.baud) || !number("station", 1, 247, &o.station) ||
        !number("timeout", 0, LinkTiming::MaxTimeoutMs, &o.timing.timeoutMs) ||
        !number("retries", 0, LinkTiming::MaxRetries, &o.timing.retries) ||
        !number("gap", 0, LinkTiming::MaxGapMs, &o.timing.gapMs))
        return fail(Usage, refused);
    // A rate the port cannot be set to would run at another one.
    if (!SerialPort::isStandardBaud(o.baud))
        return fail(Usage, QStringLiteral("--baud %1: not a rate a port can be set to; the rates are %2")
                               .arg(parser.value(QStringLiteral("baud")), SerialPort::standardBaudList()));
    if (parser.isSet(QStringLiteral("format")) && !parseFormat(parser.value(QStringLiteral("format")), &o))
        return fail(Usage, QStringLiteral("--format 8N1, 8E1, 8O1 or 8N2, not %1").arg(parser.value("format")));
    o.port = parser.value(QStringLiteral("port"));
    o.tcp = parser.value(QStringLiteral("tcp"));
    if (!o.port.isEmpty() && !o.tcp.isEmpty())
        return fail(Usage, QStringLiteral("--port or --tcp, not both"));
    if (o.port.isEmpty() && o.tcp.isEmpty())
        return fail(Usage, QStringLiteral("--port DEVICE names the drive's serial port, --tcp HOST[:PORT] its Modbus "
                                          "TCP server"));
    QString tcpHost;
    int tcpPort = 0;
    if (!o.tcp.isEmpty() && !TcpPort::splitAddress(o.tcp, &tcpHost, &tcpPort))
        return fail(Usage, QStringLiteral("--tcp HOST or HOST:PORT (port 1..65535), not %1").arg(o.tcp));

    if (command == QLatin1String("scan")) {
        if (o.port.isEmpty())
            return fail(Usage, QStringLiteral("scan looks for drives on a serial line: give --port DEVICE"));
        return scan(o.port, positional.mid(1), parser.isSet(QStringLiteral("quiet")));
    }

    Context c;
    c.quiet = parser.isSet(QStringLiteral("quiet"));
    c.progress = !c.quiet && isatty(STDERR_FILENO);
    QString series = parser.value(QStringLiteral("series"));
    QString problem;
    if (series.isEmpty())
        series = settingsSeries;
    if (series.isEmpty())
        return fail(Usage, settingsProblem.isEmpty() ? QStringLiteral("no drive series: give --series NAME")
                                                     : settingsProblem);
    if (!c.cat.LoadCfgFile(series, &problem))
        return fail(Usage, QStringLiteral("the catalogue %1.cfg could not be loaded: %2").arg(series, problem));

    // What the command names is checked before the port is touched.
    const QStringList args = positional.mid(1);
    // Commands that write to the drive or a file end between two steps.
    if (command == QLatin1String("restore") || command == QLatin1String("set") || command == QLatin1String("record"))
        StopSignal::install();
    if (const int refused = check(c, command, args))
        return refused;
    Record::Plan plan;
    if (command == QLatin1String("record") && !Record::parse(c.cat, args, &plan, &problem))
        return fail(Usage, problem);
    if (!c.drive.open(o, c.cat.TableAddress(), &problem))
        return fail(LinkProblem, problem);

    if (command == QLatin1String("backup"))
        return backup(c, args);
    if (command == QLatin1String("restore"))
        return compareOrRestore(c, args, true);
    if (command == QLatin1String("compare"))
        return compareOrRestore(c, args, false);
    if (command == QLatin1String("get"))
        return get(c, args);
    if (command == QLatin1String("record"))
        return Record::run(c.cat, c.drive, plan, c.quiet, c.progress, &outcome());
    return set(c, args);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ktsmart-cli"));
    // The shared code's steps (catalogue, link, adapter library) stay out
    // of the run log: a call leaves one line, what it did and how it ended.
    basefun::SetSysRecordMuted(true);
    bool inWorkdir = false;
    const int code = execute(app, &inWorkdir);
    if (inWorkdir) {
        QStringList words;
        for (const QString &a : app.arguments().mid(1))
            words << (a.contains(QLatin1Char(' ')) || a.isEmpty() ? QLatin1Char('\'') + a + QLatin1Char('\'') : a);
        basefun::SetSysRecordMuted(false);
        basefun().WriteSysRecord(QStringLiteral("ktsmart-cli %1: %2 (exit %3)")
                                     .arg(words.join(QLatin1Char(' ')),
                                          outcome().isEmpty() ? QStringLiteral("done") : ParaFile::OneLine(outcome()))
                                     .arg(code));
    }
    return code;
}
