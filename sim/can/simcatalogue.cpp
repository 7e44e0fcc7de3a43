#include "simcatalogue.h"
#include "basefun.h"

#include <QFile>
#include <QSet>
#include <QTextStream>

namespace {

quint64 keyOf(quint32 group, quint32 index)
{
    return quint64(group) << 32 | index;
}

} // namespace

QString SimCatalogue::locate()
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

bool SimCatalogue::load(const QString &fileName)
{
    m_values.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in;
    basefun::BindConfigStream(file, in);
    basefun reader;
    QVector<quint32> groups, counts, values;
    if (!reader.LoadVectorData(in, QStringLiteral("[NumGroup]"), groups)
        || !reader.LoadVectorData(in, QStringLiteral("[NumFunc]"), counts) || counts.isEmpty())
        return false;
    // Without defaults the parameters still exist; they read 0.
    reader.LoadVectorData(in, QStringLiteral("[OrgValue]"), values);

    // Positions 0..N take part, N being the first count read as signed; rows
    // run on over all of them.  A group listed twice is the one at its first
    // position, as the program finds it.  The drive addresses at most 256
    // parameters a group.
    const qint64 last = qMin<qint64>(qint32(counts.first()), groups.size() - 1);
    QSet<quint32> seen;
    quint64 row = 0;
    for (int position = 0; position <= last; ++position) {
        const quint32 group = groups.at(position);
        const quint32 count = position + 1 < counts.size() ? counts.at(position + 1) : 0;
        if (!seen.contains(group)) {
            seen.insert(group);
            for (quint32 index = 0; index < qMin<quint32>(count, 256); ++index)
                m_values.insert(keyOf(group, index),
                                row + index < quint64(values.size()) ? values.at(int(row + index)) : 0);
        }
        row += count;
    }
    return true;
}

bool SimCatalogue::value(quint32 group, quint32 index, quint32 *value) const
{
    const auto it = m_values.constFind(keyOf(group, index));
    if (it == m_values.constEnd())
        return false;
    *value = it.value();
    return true;
}
