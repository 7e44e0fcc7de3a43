#pragma once
// The parameter values a simulated drive holds: the defaults of a series
// catalogue, keyed by group and index.

#include <QHash>
#include <QString>

class SimCatalogue
{
public:
    // The file to serve: the one DRIVESIM_CATALOGUE names, else the first
    // series of SysCfg.cfg in the working directory followed by ".cfg";
    // empty when there is neither.
    static QString locate();

    // Replaces the values with the catalogue's; false (and empty) when the
    // file cannot be opened or lacks its group list or counts.
    bool load(const QString &fileName);
    bool value(quint32 group, quint32 index, quint32 *value) const;
    int size() const { return m_values.size(); }

private:
    QHash<quint64, quint32> m_values;
};
