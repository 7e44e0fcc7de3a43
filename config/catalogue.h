#pragma once
// The parameter catalogue of one drive series, read from "<series>.cfg", and
// the display forms of parameter values.
//
// Vocabulary: a group is the drive's group number as written in the file; a
// position is the place of a group in the file's group list; an index counts
// the parameters inside a group from 0; a row counts the parameters of the
// whole catalogue from 0 in position order.  Every per-parameter table, and the
// parameter window's value store, is indexed by row.
//
// Every query treats a position or row outside the table it reads as absent
// (-1, an empty text or list, false), so an empty or short table never crashes
// a caller.

#include "basefun.h"

#include <QString>
#include <QStringList>
#include <QVector>

class QTextStream;

class Catalogue : public basefun
{
public:
    Catalogue();

    // The loading steps show nothing: a failure is logged and described in
    // *error (the file, and the line where the file has one), for the window
    // that asked to tell the user in one box.

    // Opens "<series>.cfg" in the working directory and parses it.  A file that
    // cannot be opened or is refused leaves the current catalogue as it was.
    // Parses on the calling thread; SeriesCatalogue::load parses on a thread
    // of its own with the three steps below.
    bool LoadCfgFile(const QString &series, QString *error = nullptr);
    // "<series>.cfg" as text; false when it is missing, unreadable or too big.
    bool ReadCfgText(const QString &series, QString *text, QString *error = nullptr) const;
    // Reads a file's text into this fresh catalogue (any thread; nobody else
    // may use this object meanwhile); true when it is accepted, else the
    // problems, one a line, in *problems.
    bool ParseCfgText(const QString &text, QString *problems = nullptr);
    // Takes the tables of `fresh` when `accepted` and names `series` as
    // loaded; otherwise logs the refusal, keeps the tables and describes the
    // refusal (with the parse's `problems`) in *error.
    bool Adopt(const QString &series, Catalogue &fresh, bool accepted, const QString &problems = QString(),
               QString *error = nullptr);
    // Reads all seven sections from `in` into a fresh catalogue; only when the
    // file is accepted does that catalogue replace this one.
    bool ParseCfgFile(QTextStream &in);
    // Rebuilds VGroupBaseIndex from VNumFunc; answers the number of rows.
    int CalGroupBaseIndex();

    int GetGroupOffset(int group) const;
    int GetGroupFuncNum(int group) const;
    int GetParaRow(int group, int index) const;
    // The row of a parameter that a file or a user names: -1 ("absent") when
    // the index is not one of its group's, where GetParaRow would answer a
    // row of the next group.
    int FindParaRow(int group, int index) const;
    int GetTotalFunc() const;
    bool IsGroupDisplayed(int group) const;
    QStringList GetDisGroupNames() const;
    QString GetParaName(int group, int index) const;
    QString GetParaUnit(int group, int index) const;
    int GetParaDecimals(int group, int index) const;
    QStringList GetOptionList(int group, int index, int k) const;
    QString GetOrgValueText(int group, int index) const;

    // Value forms: "DEC_VALUE", "DEC", "BIT", "HEX", or "Err" for no entry.
    QString GetFormTypeByRow(int row) const;
    QString GetFormType(int group, int index) const;
    QString FormatValue(int row, double value) const;
    QString FormatDecList(int row, quint32 value) const;
    QString FormatBitList(int row, quint32 value) const;
    QString FormatHexList(int row, quint32 value) const;

    // The drive's register of the X/Y table, from the optional section
    // "[TableAddr]"; -1 when the series has none.
    int TableAddress() const { return m_tableAddress; }

    // Rows the drive only shows (live values, counters), from the optional
    // section "[ReadOnly]": items "gg" for a whole group, "gg:ii" for one
    // parameter.  Such rows are read and saved but never written.  A series
    // without the section has none.
    bool IsRowReadOnly(int row) const { return row >= 0 && row < m_readOnly.size() && m_readOnly.at(row); }
    bool IsParaReadOnly(int group, int index) const { return IsRowReadOnly(FindParaRow(group, index)); }
    // The "[ReadOnly]" items as the file gave them, e.g. "07".
    QStringList ReadOnlyItems() const { return m_readOnlyItems; }

    // The attribute word that stands for "no attribute".
    static constexpr quint32 NoAttribute = 0xFFFFFFFFu;

    // Changes each time a load replaces the tables, so holders of per-row
    // data can tell that their rows now mean other parameters.
    quint64 generation() const { return m_generation; }
    // The series whose file was loaded last; empty before the first load.
    QString series() const { return m_series; }

    QStringList LGroupName;       // by position, "[GroupName]"
    QStringList LFuncCodeName;    // by row, "[FuncCodeName]"
    qint32 TotalFunc;             // number of rows
    QVector<quint32> VNumFunc;    // item 0: last position N; item p+1: count at p
    QVector<quint32> VNumGroup;   // by position: group number
    QVector<qint32> VGroupBaseIndex; // by position: first row
    QVector<quint32> VParaAttribute; // by row: decimals in bits 1-3, unit in 6-8
    QVector<quint32> VOrgValue;   // by row: raw default
    QVector<quint32> VGroupDis;   // by position: exactly 1 shows the group

private:
    bool readTables(QTextStream &in, QString *shown = nullptr);
    void takeTables(Catalogue &other);
    void readTableAddress(QTextStream &in);
    // False with the problem when an item names nothing of this catalogue.
    bool readReadOnly(QTextStream &in, QString *problem);
    void logUnbalancedEntries() const;
    int lastPosition() const;
    QString entryAt(int row) const;
    bool attributeAt(int row, quint32 &word) const;

    int m_tableAddress = -1;
    QVector<bool> m_readOnly; // by row
    QStringList m_readOnlyItems;
    quint64 m_generation = 0;
    QString m_series;
};
