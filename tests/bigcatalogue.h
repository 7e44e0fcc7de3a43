#pragma once
// A generated series catalogue of `groups` groups of `perGroup` parameters,
// every group shown.  Each parameter has a default of its own, so a value
// that lands in the wrong slot shows.  Every tenth parameter is a choice, the
// others scaled numbers with two decimals.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

inline quint32 BigDefault(int group, int index)
{
    return quint32(group * 1000 + index * 7 + 1);
}

inline bool WriteBigCatalogue(const QString &fileName, int groups, int perGroup)
{
    QStringList numGroup, disGroup, numFunc{QString::number(groups - 1)}, names, attributes, defaults, groupNames;
    for (int g = 0; g < groups; ++g) {
        numGroup << QString::number(g);
        disGroup << QStringLiteral("1");
        numFunc << QString::number(perGroup);
        groupNames << QStringLiteral("F%1 Group %2").arg(g, 2, 10, QLatin1Char('0')).arg(g);
        for (int i = 0; i < perGroup; ++i) {
            const bool choice = i % 10 == 9;
            names << (choice ? QStringLiteral("Choice %1.%2</DEC/><0:Off;1:On;>").arg(g).arg(i)
                             : QStringLiteral("Setting %1.%2").arg(g).arg(i));
            attributes << (choice ? QStringLiteral("0") : QStringLiteral("0x44"));
            defaults << QString::number(choice ? (g + i) % 2 : BigDefault(g, i));
        }
    }
    const auto section = [](const char *name, const QStringList &items, const char *separator) {
        return QByteArray(name) + "\n{\n" + items.join(QLatin1String(separator)).toUtf8() + "\n}\n";
    };
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    file.write(section("[NumGroup]", numGroup, ","));
    file.write(section("[DisGroup]", disGroup, ","));
    file.write(section("[NumFunc]", numFunc, ","));
    file.write(section("[GroupName]", groupNames, ",\n"));
    file.write(section("[ParaAttribute]", attributes, ","));
    file.write(section("[OrgValue]", defaults, ","));
    file.write(section("[FuncCodeName]", names, ",\n"));
    return file.error() == QFile::NoError;
}

// The demo settings with one series, `series`, in place of the demo's.
inline bool WriteSettingsFor(const QString &demoSettings, const QString &series)
{
    QFile in(demoSettings);
    QFile out(QStringLiteral("SysCfg.cfg"));
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text) || !out.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    out.write(in.readAll().replace("{KT100}", "{" + series.toUtf8() + "}"));
    return true;
}
