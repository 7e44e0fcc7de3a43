// set CODE=VALUE...: each value written and read back; every item is
// checked before the first is written.

#include "commands.h"

#include "stopsignal.h"
#include "valueinput.h"

namespace Cli {

namespace {

// A "set" item: the code and the value it names, as checked before anything
// is written.
struct SetItem
{
    // group and index come from parseCode, and raw is the 32-bit value that is written and
    // compared with the read back.
    int group, index;
    qint32 raw;
};

bool parseSetItem(const Context &c, const QString &item, SetItem *to, QString *why)
{
    // The first '=' splits the item, so any later '=' stays part of the value.
    const int eq = item.indexOf(QLatin1Char('='));
    if (eq < 0) {
        *why = QStringLiteral("%1: give CODE=VALUE").arg(item);
        return false;
    }
    if (!parseCode(c, item.left(eq), &to->group, &to->index, why))
        return false;
    QString reason;
    // The value text is checked against this parameter's display form, and the code's name is
    // added to the error.
    if (!ValueInput::parse(c.cat, to->group, to->index, item.mid(eq + 1), &to->raw, &reason)) {
        *why = QStringLiteral("%1: \"%2\" is not a value %3 %4 can show: %5")
                   .arg(item.left(eq), item.mid(eq + 1), ParaFile::Code(to->group, to->index),
                        c.name(to->group, to->index), reason);
        return false;
    }
    return true;
}

// Writes every item to the current station in order, reading each one back. It is called once per
// station with the same list.
int setOne(Context &c, const QVector<SetItem> &todo)
{
    int failed = 0;
    QStringList writtenCodes;
    // Stopped by a signal before item `next`.
    const auto interrupted = [&](int next) {
        // Every item from `next` on is listed as not written, whether or not the drive would have
        // refused it.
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
        // Checked before each item, so a write already under way completes together with its read
        // back.
        if (StopSignal::pending())
            return interrupted(k);
        QString error;
        bool refused = false;
        // A refused write is counted and skipped; any other failure is a broken link and ends the
        // command.
        if (!c.drive.write(t.group, t.index, quint32(t.raw), &error, &refused)) {
            if (!refused)
                return fail(LinkProblem, QStringLiteral("%1: %2").arg(code, error));
            ++failed;
            c.say(QStringLiteral("%1 %2: refused, %3").arg(code, c.name(t.group, t.index), error));
            continue;
        }
        // Recorded before the read back, so the outcome counts an item that read back differently
        // as written.
        writtenCodes << code;
        QVector<quint32> back;
        if (!c.drive.read(t.group, t.index, 1, &back, &error))
            return fail(LinkProblem, QStringLiteral("%1 %2: written as %3, not verified: the read back failed: %4")
                                         .arg(code, c.name(t.group, t.index), c.shown(t.group, t.index, t.raw), error));
        const bool same = qint32(back.first()) == t.raw;
        // A read back that differs counts as failed, even though the item stays among the written
        // codes.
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
    // Differences is returned when any item was refused or read back differently.
    return failed == 0 ? Done : Differences;
}

} // namespace

// Validates every item without writing anything, and stops at the first one that fails.
int checkSet(const Context &c, const QStringList &items)
{
    QString why;
    for (const QString &item : items) {
        // Value-initialised, so all three fields start at zero.
        SetItem t{};
        if (!parseSetItem(c, item, &t, &why))
            return fail(Usage, why);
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
    // The list is built once and used unchanged for every station.
    return eachStation(c, [&] { return setOne(c, todo); });
}

} // namespace Cli
