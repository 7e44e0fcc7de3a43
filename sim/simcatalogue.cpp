#include "simcatalogue.h"

#include "basefun.h"

#include <QFile>
#include <QSet>
#include <QTextStream>
#include <QVector>
#include <algorithm>

namespace sim {
namespace {

constexpr quint32 NoAttribute = 0xFFFFFFFFu;
constexpr int MaxTableAddress = 0xFFFF;

} // namespace

QString Catalogue::locate()
{
    const QString named = qEnvironmentVariable("DRIVESIM_CATALOGUE");
    if (!named.isEmpty())
        return named;

    QFile settings(QStringLiteral("SysCfg.cfg"));
    if (!settings.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream in;
    basefun::BindConfigStream(settings, in);
    QStringList series;
    basefun reader;
    if (reader.LoadStringList(in, QStringLiteral("[INV_Series]"), series) < 1 || series.first().isEmpty())
        return QString();
    return series.first() + QStringLiteral(".cfg");
}

bool Catalogue::load(const QString &fileName, QString *error)
{
    // A drive that could not read its catalogue holds nothing, rather than
    // what an earlier file left behind.
    m_parameters.clear();
    m_tableAddress = -1;
    QString ignored;
    if (!error)
        error = &ignored;

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot open %1: %2").arg(fileName, file.errorString());
        return false;
    }
    QTextStream in;
    basefun::BindConfigStream(file, in);
    // The readers complain about a missing section themselves; the optional
    // ones are looked for first so that their absence stays quiet.
    const QString text = in.readAll();
    basefun reader;
    auto read = [&](const char *name, QVector<quint32> &out, bool required) {
        const QString section = QString::fromLatin1(name);
        if (!text.contains(section, Qt::CaseInsensitive)) {
            if (required)
                *error = QStringLiteral("%1 has no section %2").arg(fileName, section);
            return !required;
        }
        if (!reader.LoadVectorData(in, section, out)) {
            *error = QStringLiteral("%1: section %2 is malformed").arg(fileName, section);
            return false;
        }
        return true;
    };

    QVector<quint32> groups, counts, defaults, attributes, table;
    if (!read("[NumGroup]", groups, true) || !read("[NumFunc]", counts, true) || !read("[OrgValue]", defaults, true)
        || !read("[ParaAttribute]", attributes, false) || !read("[TableAddr]", table, false))
        return false;

    if (!table.isEmpty()) {
        if (table.first() > quint32(MaxTableAddress)) {
            *error = QStringLiteral("%1: [TableAddr] %2 is not a register address")
                         .arg(fileName, QString::number(table.first()));
            return false;
        }
        m_tableAddress = int(table.first());
    }

    // Item 0 of [NumFunc] is the last position, read as signed; item p + 1
    // counts the parameters at position p; rows run on over all positions.
    // Positions without a group add nothing, however large the count says
    // the last one is.
    const qint64 last = std::min<qint64>(counts.isEmpty() ? -1 : qint32(counts.first()), groups.size() - 1);
    QSet<quint32> seen;
    qint64 row = 0;
    for (int p = 0; p <= last; ++p) {
        const qint64 count = p + 1 < counts.size() ? counts.at(p + 1) : 0;
        const quint32 group = groups.at(p);
        // A group listed twice is the one at its first position, as the
        // program finds it; groups no link can address are left out.
        const bool served = !seen.contains(group) && group <= quint32(MaxCodeGroup);
        seen.insert(group);
        for (qint64 i = 0; served && i < std::min<qint64>(count, MaxIndex + 1); ++i) {
            const qint64 r = row + i;
            Parameter parameter;
            parameter.value = r < defaults.size() ? defaults.at(int(r)) : 0;
            const quint32 attribute = r < attributes.size() ? attributes.at(int(r)) : NoAttribute;
            const int decimals = attribute == NoAttribute ? 0 : int((attribute >> 1) & 7);
            parameter.decimals = decimals <= MaxDecimals ? decimals : 0;
            m_parameters.insert(codeOf(int(group), int(i)), parameter);
        }
        row += count;
    }
    return true;
}

const Parameter *Catalogue::find(int group, int index) const
{
    if (group < 0 || group > MaxCodeGroup || index < 0 || index > MaxIndex)
        return nullptr;
    return findCode(codeOf(group, index));
}

const Parameter *Catalogue::findCode(int code) const
{
    const auto it = m_parameters.constFind(code);
    return it == m_parameters.constEnd() ? nullptr : &it.value();
}

} // namespace sim
