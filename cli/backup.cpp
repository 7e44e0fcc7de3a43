// backup [--layout data|parameters] FILE: every parameter of the report
// groups into FILE; with several stations one file per drive, FILE holding
// {station}.

#include "commands.h"

#include "parastore.h"
#include "reportpath.h"

namespace Cli {

namespace {

struct BackupArgs
{
    ParaFile::Layout layout = ParaFile::DataLayout;
    QString file;
};

bool parseArgs(const Context &c, const QStringList &args, BackupArgs *a, QString *why)
{
    QStringList rest = args;
    if (rest.size() >= 2 && rest.first() == QLatin1String("--layout")) {
        const QString l = rest.at(1);
        if (l != QLatin1String("data") && l != QLatin1String("parameters")) {
            *why = QStringLiteral("--layout data or --layout parameters, not %1").arg(l);
            return false;
        }
        a->layout = l == QLatin1String("data") ? ParaFile::DataLayout : ParaFile::ParaLayout;
        rest = rest.mid(2);
    }
    if (rest.size() != 1) {
        *why = QStringLiteral("backup [--layout data|parameters] FILE");
        return false;
    }
    a->file = rest.first();
    if (c.several() && !a->file.contains(QLatin1String(StationField))) {
        *why = QStringLiteral("backup %1: several stations need one file each; put {station} in the name "
                              "(e.g. drive_{station}.txt), which becomes each drive's station")
                   .arg(a->file);
        return false;
    }
    return true;
}

int backupOne(Context &c, const BackupArgs &a)
{
    const QString file = forStation(a.file, c.drive.station());
    QString error;
    // The path is checked (a FIFO gets its reader) before the drive is read.
    ReportPath::Target target;
    if (!target.open(file, &error))
        return fail(Usage, error);
    ParaStore store;
    QStringList skipped;
    if (!readDrive(c, &store, &skipped, &error))
        return fail(LinkProblem, error);
    ParaFile::Source source;
    source.station = c.drive.station();
    source.link = c.drive.dispatcher().LinkName();
    const bool written = target.write(
        [&](const QString &name, QString *why) {
            return ParaFile::Write(a.layout, c.cat, store, name, why, source) == ParaFile::WriteResult::Written;
        },
        &error);
    if (!written)
        return fail(Usage, error);
    int known = 0;
    for (int row = 0; row < store.size(); ++row)
        known += store.known(row) ? 1 : 0;
    c.say(QStringLiteral("%1 parameters written to %2").arg(known).arg(file));
    outcome() = QStringLiteral("%1 parameters written to %2%3")
                    .arg(known)
                    .arg(file, skipped.isEmpty() ? QString() : QStringLiteral(", %1 group(s) not read").arg(skipped.size()));
    for (const QString &s : skipped)
        c.say(QStringLiteral("not read: ") + s);
    return skipped.isEmpty() ? Done : Differences;
}

} // namespace

int checkBackup(const Context &c, const QStringList &args)
{
    BackupArgs a;
    QString why;
    return parseArgs(c, args, &a, &why) ? Done : fail(Usage, why);
}

int backup(Context &c, const QStringList &args)
{
    BackupArgs a;
    QString why;
    if (!parseArgs(c, args, &a, &why))
        return fail(Usage, why);
    return eachStation(c, [&] { return backupOne(c, a); });
}

} // namespace Cli
