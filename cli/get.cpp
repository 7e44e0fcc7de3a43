// get CODE...: each parameter as the window shows it, and raw.

#include "commands.h"

namespace Cli {

// Parses every code against the loaded catalogue before the port is opened and stops at the first
// bad one with Usage. An empty list passes here; get itself refuses it.
int checkGet(const Context &c, const QStringList &codes)
{
    QString why;
    for (const QString &code : codes) {
        int group = 0, index = 0;
        if (!parseCode(c, code, &group, &index, &why))
            return fail(Usage, why);
    }
    return Done;
}

int get(Context &c, const QStringList &codes)
{
    if (codes.isEmpty())
        return fail(Usage, QStringLiteral("get CODE..."));
    // The codes are parsed again inside the round, because each station needs its group and index.
    return eachStation(c, [&] {
        for (const QString &code : codes) {
            int group = 0, index = 0;
            QString error;
            if (!parseCode(c, code, &group, &index, &error))
                return fail(Usage, error);
            QVector<quint32> v;
            bool refused = false;
            // A refusal means the drive answered but lacks the parameter, so it exits 3 rather
            // than 2. The first failing code ends this station's round, and the codes after it are
            // not read.
            if (!c.drive.read(group, index, 1, &v, &error, &refused))
                return fail(refused ? Differences : LinkProblem,
                            QStringLiteral("%1: %2").arg(code, error));
            const QString line = QStringLiteral("%1 %2 = %3 (raw %4)")
                                     .arg(ParaFile::Code(group, index), c.name(group, index),
                                          c.shown(group, index, qint32(v.first())))
                                     .arg(qint32(v.first()));
            c.say(line);
            // Lines add up in the outcome joined by "; "; eachStation clears it before each
            // station.
            outcome() += (outcome().isEmpty() ? QString() : QStringLiteral("; ")) + line;
        }
        // Cast because the lambda's returns must all be int, the type fail returns, not the enum.
        return int(Done);
    });
}

} // namespace Cli
