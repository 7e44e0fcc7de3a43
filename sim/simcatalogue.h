#pragma once
// What a simulated drive holds: the defaults of a series catalogue, with
// their decimal places and the register address of the X/Y table.  The
// Modbus drive and the CAN adapter library serve the same file the same way.

#include "registermap.h"

#include <QMap>
#include <QString>

namespace sim {

constexpr int GroupStride = regmap::GroupStride;
constexpr int MaxIndex = regmap::MaxIndex;
// Both links carry the group in one byte: the high byte of a code, the group
// byte of a CAN request.
constexpr int MaxCodeGroup = 255;

// Parameter (group, index) as the drive numbers it: group * 0x100 + index,
// the same code the scope request carries.
constexpr int codeOf(int group, int index)
{
    return regmap::codeOf(group, index);
}

constexpr int MaxDecimals = 3;

struct Parameter
{
    quint32 value = 0;
    int decimals = 0; // 0..3 from the attribute word, for the scope's format byte
};

class Catalogue
{
public:
    // The file to serve: the one DRIVESIM_CATALOGUE names, else the first
    // series of SysCfg.cfg in the working directory followed by ".cfg";
    // empty when there is neither.
    static QString locate();

    // Reads "[NumGroup]", "[NumFunc]", "[OrgValue]" and, when present,
    // "[ParaAttribute]" and "[TableAddr]".  False, empty and with `error`
    // set when the file or a required section is missing or malformed.
    bool load(const QString &fileName, QString *error = nullptr);

    // Null when the drive does not hold the parameter.
    const Parameter *find(int group, int index) const;
    const Parameter *findCode(int code) const;

    const QMap<int, Parameter> &parameters() const { return m_parameters; }
    int size() const { return m_parameters.size(); }
    // -1 without a table.
    int tableAddress() const { return m_tableAddress; }

private:
    QMap<int, Parameter> m_parameters; // by code
    int m_tableAddress = -1;
};

} // namespace sim
