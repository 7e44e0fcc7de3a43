// ktsmart-cli: the drive from a command line, for what engineers do in
// series: back a drive up, restore or compare a parameter set, read and
// write single parameters, record, find the drives of a line.  Same working
// directory, catalogues and links as the program with windows; no widgets.
// The command line is read in options.cpp, each command has a file of its
// own, and what they share is in context.cpp.

#include "basefun.h"
#include "commands.h"
#include "notice.h"
#include "options.h"
#include "record.h"
#include "stopsignal.h"

#include <QCoreApplication>
#include <QDir>

#include <unistd.h>

namespace {

using namespace Cli;

// The whole call; the run log gets one line of it from main.
int execute(const QCoreApplication &app, bool *inWorkdir)
{
    Options o;
    QString problem;
    if (!Cli::parse(app, &o, &problem))
        return fail(Usage, problem);
    if (o.help) {
        out() << o.helpText;
        return Done;
    }

    // Boxes of the shared code become lines on standard error.
    Notice::setPresenter([](QWidget *, const Notice::Message &m) {
        err() << "ktsmart-cli: " << m.title << ": " << m.text << '\n';
        err().flush();
        return int(Notice::Ok);
    });

    if (!o.workdir.isEmpty() && !QDir::setCurrent(o.workdir))
        return fail(Usage, QStringLiteral("cannot enter the working directory %1").arg(o.workdir));
    *inWorkdir = true;
    if (!o.refused.isEmpty())
        return fail(Usage, o.refused);

    const QString &command = o.command;
    const QStringList &args = o.args;
    if (command == QLatin1String("scan")) {
        if (o.link.port.isEmpty())
            return fail(Usage, QStringLiteral("scan looks for drives on a serial line: give --port DEVICE"));
        return scan(o.link.port, args, o.quiet);
    }

    Context c;
    c.quiet = o.quiet;
    c.progress = !c.quiet && isatty(STDERR_FILENO);
    c.stations = o.stations;
    c.stationGiven = o.stationGiven;
    // SysCfg.cfg gives the link timing; the options given override it.
    DriveSession::Options fromFile = o.link;
    QString settingsSeries;
    QString settingsProblem;
    if (!DriveSession::readSettings(&fromFile, &settingsSeries, &settingsProblem))
        return fail(Usage, settingsProblem);
    if (!o.timeoutGiven)
        o.link.timing.timeoutMs = fromFile.timing.timeoutMs;
    if (!o.retriesGiven)
        o.link.timing.retries = fromFile.timing.retries;
    if (!o.gapGiven)
        o.link.timing.gapMs = fromFile.timing.gapMs;
    QString series = o.series;
    if (series.isEmpty())
        series = settingsSeries;
    if (series.isEmpty())
        return fail(Usage, settingsProblem.isEmpty() ? QStringLiteral("no drive series: give --series NAME")
                                                     : settingsProblem);
    if (!c.cat.LoadCfgFile(series, &problem))
        return fail(Usage, QStringLiteral("the catalogue %1.cfg could not be loaded: %2").arg(series, problem));

    // What the command names is checked before the port is touched.
    // Commands that write to the drive or a file end between two steps.
    if (command == QLatin1String("restore") || command == QLatin1String("set") || command == QLatin1String("record"))
        StopSignal::install();
    int refused = Done;
    if (command == QLatin1String("backup"))
        refused = checkBackup(c, args);
    else if (command == QLatin1String("get"))
        refused = checkGet(c, args);
    else if (command == QLatin1String("set"))
        refused = checkSet(c, args);
    else if (command == QLatin1String("restore") || command == QLatin1String("compare"))
        refused = checkReport(c, command, args);
    if (refused != Done)
        return refused;
    Record::Plan plan;
    if (command == QLatin1String("record") && !Record::parse(c.cat, args, &plan, &problem))
        return fail(Usage, problem);
    // One port for the whole call, whatever the stations.
    if (!c.drive.open(o.link, c.cat.TableAddress(), &problem))
        return fail(LinkProblem, problem);

    if (command == QLatin1String("backup"))
        return backup(c, args);
    if (command == QLatin1String("restore"))
        return restore(c, args);
    if (command == QLatin1String("compare"))
        return compare(c, args);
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
