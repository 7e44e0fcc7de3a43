/*
 * Loads the parameter catalogue of a series from its .cfg file and answers lookups on it.
 * LoadCfgFile reads the text and readTables parses it into a separate Catalogue; Adopt swaps those
 * tables in only when no problem was found, so a missing or refused file leaves the catalogue in
 * use as it was. [NumFunc] starts with N, the last group position, and then gives the parameter
 * count of each position from 0 to N. [NumGroup] maps positions to group numbers, and
 * VGroupBaseIndex holds each position's first row in the per-row tables. Lookups go from group
 * number to position, then to base, then to row.
 */
#include "catalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <climits>
#include <utility>

namespace {

// Each item is followed by a comma, the last one included: {3,5} gives "3,5,".
QString joinedWithCommas(const QVector<quint32> &items)
{
    QString text;
    for (quint32 item : items)
        text += QString::number(item) + QLatin1Char(',');
    return text;
}

// The same for signed items, used to log the group bases.
QString joinedWithCommas(const QVector<qint32> &items)
{
    QString text;
    for (qint32 item : items)
        text += QString::number(item) + QLatin1Char(',');
    return text;
}

} // namespace

Catalogue::Catalogue()
    : TotalFunc(0)
{
}

// Nothing in this object changes before the text has been read. A missing or unreadable file
// therefore keeps the current tables and series, and so does a refused one, because parsing
// happens in fresh.
bool Catalogue::LoadCfgFile(const QString &series, QString *error)
{
    QString text;
    if (!ReadCfgText(series, &text, error))
        return false;
    Catalogue fresh;
    QString problems;
    const bool accepted = fresh.ParseCfgText(text, &problems);
    return Adopt(series, fresh, accepted, problems, error);
}

// The name is the series plus ".cfg". A missing file gets a short message in *error, and any other
// failure (unreadable, too big) gets the reader's own problem appended. text must not be null;
// error may be.
bool Catalogue::ReadCfgText(const QString &series, QString *text, QString *error) const
{
    const QString fileName = series + QStringLiteral(".cfg");
    QString problem;
    const ConfigRead read = ReadConfigText(fileName, *text, &problem);
    if (read == ConfigRead::Ok)
        return true;
    WriteSysRecord(QStringLiteral("Can not load ") + problem);
    if (error)
        *error = read == ConfigRead::Missing
                     ? QCoreApplication::translate("Catalogue", "Can not find file ") + fileName
                     : fileName + QCoreApplication::translate("Catalogue", " file is error!\n") + problem;
    return false;
}

// LoadCfgFile calls this on a fresh object, so a refusal never leaves half-read tables in the
// catalogue that is in use.
bool Catalogue::ParseCfgText(const QString &text, QString *problems)
{
    QString source = text; // shared, not copied
    QTextStream in(&source, QIODevice::ReadOnly);
    return readTables(in, problems);
}

// When the file is accepted, fresh's tables are swapped in, the series is recorded and the counts
// are logged with the absolute path. When it is refused, only the log and *error are touched.
bool Catalogue::Adopt(const QString &series, Catalogue &fresh, bool accepted, const QString &problems, QString *error)
{
    const QString fileName = series + QStringLiteral(".cfg");
    if (!accepted) {
        WriteSysRecord(QStringLiteral("ParseCfgFile: file refused, the previous catalogue stays in use"));
        if (error)
            *error = fileName + QCoreApplication::translate("Catalogue", " file is error!") +
                     (problems.isEmpty() ? QString() : QLatin1Char('\n') + problems);
        return false;
    }
    // This is a swap, so fresh ends up holding the previous tables, which go away with the
    // caller's object.
    takeTables(fresh);
    m_series = series;
    WriteSysRecord(QStringLiteral("Loaded %1: %2 parameters in %3 groups")
                       .arg(QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath()))
                       .arg(TotalFunc)
                       .arg(VGroupBaseIndex.size()));
    return true;
}

// Unlike LoadCfgFile, this keeps m_series as it was and reports problems only to the run log.
bool Catalogue::ParseCfgFile(QTextStream &in)
{
    // A refused file must not leave half of its tables behind: the previous
    // series keeps answering, just as when its file cannot be opened.
    Catalogue fresh;
    if (!fresh.readTables(in)) {
        WriteSysRecord(QStringLiteral("ParseCfgFile: file refused, the previous catalogue stays in use"));
        return false;
    }
    takeTables(fresh);
    return true;
}

// Reads every section into this (fresh) object, whatever fails on the way, so
// that every broken section is reported; then checks that the counts agree.
bool Catalogue::readTables(QTextStream &in, QString *shown)
{
    // What the run log gets; the reader's own words where a section could
    // not be read, for the user.
    QStringList problems;
    // Only expect adds to this list, and it adds to both lists at once. All section reads come
    // before any count check, so entry i here belongs to entry i of problems, which the report
    // loop below relies on.
    QStringList readerProblems;
    const auto expect = [&](bool read, const char *section, const QString &readerProblem) {
        if (!read) {
            problems << QLatin1String(section) + QStringLiteral(" is missing or malformed");
            readerProblems << readerProblem;
        }
    };
    const auto vector = [&](const char *section, QVector<quint32> &out) {
        QString problem;
        expect(ReadVectorData(in, QLatin1String(section), out, &problem), section, problem);
    };
    // ReadStringList answers a count, negative on failure, so any result of 0 or more counts as
    // read.
    const auto strings = [&](const char *section, QStringList &out) {
        QString problem;
        expect(ReadStringList(in, QLatin1String(section), out, &problem) >= 0, section, problem);
    };

    // The order of these reads is the order in which their problems are reported.
    vector("[NumGroup]", VNumGroup);
    WriteSysRecord(QStringLiteral("NumGroup is :") + joinedWithCommas(VNumGroup));
    vector("[DisGroup]", VGroupDis);
    vector("[NumFunc]", VNumFunc);
    vector("[ParaAttribute]", VParaAttribute);
    vector("[OrgValue]", VOrgValue);
    strings("[FuncCodeName]", LFuncCodeName);
    strings("[GroupName]", LGroupName);
    // [TableAddr] is optional and never adds a problem; it only sets m_tableAddress.
    readTableAddress(in);

    // The counts are checked before the bases are built: an absurd N (say
    // 0xFFFFFFF0) would otherwise make CalGroupBaseIndex fill billions of slots.
    bool countsAgree = !VNumFunc.isEmpty();
    const qint64 last = lastPosition();
    // A first item of 2^31 or more reads as negative here, meaning no group at all.
    if (countsAgree && last < 0) {
        problems << QStringLiteral("[NumFunc] announces no group: its first item is %1").arg(VNumFunc.first());
        countsAgree = false;
    }
    if (countsAgree) {
        // VNumFunc holds N and then one count for each position from 0 to N, N+2 items in all; for
        // example, N = 2 needs 4 items, {2,5,3,4}.
        if (VNumFunc.size() < last + 2) {
            problems << QStringLiteral("[NumFunc] has %1 items, but its last position %2 needs %3")
                            .arg(VNumFunc.size())
                            .arg(last)
                            .arg(last + 2);
            countsAgree = false;
        }
        const std::pair<const char *, int> perPosition[] = {
            {"[NumGroup]", VNumGroup.size()},
            {"[DisGroup]", VGroupDis.size()},
            {"[GroupName]", LGroupName.size()},
        };
        // A short per-position section adds a problem but does not clear countsAgree, so rows and
        // bases are still built below. The file is refused anyway, because problems is not empty.
        for (const auto &section : perPosition) {
            if (section.second < last + 1)
                problems << QStringLiteral("%1 has %2 items, but [NumFunc] announces %3 groups")
                                .arg(QLatin1String(section.first))
                                .arg(section.second)
                                .arg(last + 1);
        }
    }

    // The sum is kept in 64 bits so it cannot wrap. For example, the counts 5, 3 and 4 give 12
    // rows.
    qint64 rows = 0;
    if (countsAgree) {
        for (qint64 p = 1; p <= last + 1; ++p)
            rows += VNumFunc.at(int(p));
        // This check comes before CalGroupBaseIndex, whose quint32 sum is cast to qint32. Keeping
        // the total at INT_MAX or less keeps every base and TotalFunc non-negative.
        if (rows > INT_MAX) {
            problems << QStringLiteral("[NumFunc] announces %1 rows, more than a catalogue can hold").arg(rows);
            countsAgree = false;
        }
    }

    if (countsAgree) {
        VGroupBaseIndex.clear();
        // With counts 5, 3 and 4 the bases become 0, 5 and 8, and TotalFunc becomes 12.
        TotalFunc = CalGroupBaseIndex();
        WriteSysRecord(QStringLiteral("TotalFunc is :") + QString::number(TotalFunc));
        WriteSysRecord(QStringLiteral("CalGroupBaseIndex is :") + joinedWithCommas(VGroupBaseIndex));

        const std::pair<const char *, int> perRow[] = {
            {"[FuncCodeName]", LFuncCodeName.size()},
            {"[ParaAttribute]", VParaAttribute.size()},
            {"[OrgValue]", VOrgValue.size()},
        };
        // Only a shortfall is a problem; a section with more items than TotalFunc is accepted.
        for (const auto &section : perRow) {
            if (section.second < TotalFunc)
                problems << QStringLiteral("%1 has %2 items, but [NumFunc] announces %3 rows")
                                .arg(QLatin1String(section.first))
                                .arg(section.second)
                                .arg(TotalFunc);
        }
        // A marker that names nothing would leave rows writable that the
        // file meant to protect: the file is refused, not half taken.
        QString problem;
        if (!readReadOnly(in, &problem))
            problems << problem;
    }

    for (const QString &problem : qAsConst(problems))
        WriteSysRecord(QStringLiteral("ParseCfgFile: ") + problem);
    if (shown) {
        // Each problem names its section first: the user gets the line of
        // that section's header where the file has one.
        QStringList lines;
        for (int i = 0; i < problems.size(); ++i) {
            const QString &text = i < readerProblems.size() ? readerProblems.at(i) : problems.at(i);
            // When the text has no ']', indexOf gives -1 and left(0) gives an empty section, so no
            // line is looked up and the text is shown as it is.
            const QString section = text.left(text.indexOf(QLatin1Char(']')) + 1);
            const int line = section.startsWith(QLatin1Char('[')) ? SectionLine(in, section) : 0;
            lines << (line > 0 ? QCoreApplication::translate("Catalogue", "line %1: %2").arg(line).arg(text) : text);
        }
        *shown = lines.join(QLatin1Char('\n'));
    }
    // The check of < and > runs only on an accepted file, and it only logs; it never refuses the
    // file.
    if (problems.isEmpty())
        logUnbalancedEntries();
    return problems.isEmpty();
}

// Optional: a series without a table simply has none.  A broken entry is
// logged and ignored rather than refusing the whole catalogue.
void Catalogue::readTableAddress(QTextStream &in)
{
    static const QString section = QStringLiteral("[TableAddr]");
    // -1 stands for no table address, and stays when the section is absent or broken.
    m_tableAddress = -1;
    if (!HasSection(in, section))
        return;
    QVector<quint32> address;
    // The section must hold exactly one item no greater than 0xFFFF.
    if (LoadVectorData(in, section, address) && address.size() == 1 && address.first() <= 0xFFFF)
        m_tableAddress = int(address.first());
    else
        WriteSysRecord(QStringLiteral("ParseCfgFile: [TableAddr] must hold one register address (0 to 0xFFFF); "
                                      "the series gets no table download"));
}

bool Catalogue::readReadOnly(QTextStream &in, QString *problem)
{
    static const QString section = QStringLiteral("[ReadOnly]");
    // The map is sized to TotalFunc and cleared first, so without a section every row stays
    // writable.
    m_readOnly.fill(false, TotalFunc);
    m_readOnlyItems.clear();
    if (!HasSection(in, section))
        return true;
    QStringList items;
    if (LoadStringList(in, section, items) < 0) {
        *problem = section + QStringLiteral(" is malformed");
        return false;
    }
    // An item is gg or gg:ii, with one or two digits each. "3" marks all of group 3, and "3:07"
    // marks only its parameter 7.
    static const QRegularExpression item(QStringLiteral("^(\\d{1,2})(?::(\\d{1,2}))?$"));
    for (const QString &text : qAsConst(items)) {
        // Empty items are skipped, such as the one a trailing comma leaves.
        if (text.isEmpty())
            continue;
        const QRegularExpressionMatch m = item.match(text);
        const int group = m.captured(1).toInt();
        // n is -1 when the item does not match or the group is not in the catalogue.
        const int n = m.hasMatch() ? GetGroupFuncNum(group) : -1;
        const int first = n < 0 ? -1 : GetParaRow(group, 0);
        const auto namesNothing = [&] {
            *problem = QStringLiteral("%1 item \"%2\" is neither a group (gg) nor a parameter (gg:ii) of this catalogue")
                           .arg(section, text);
            return false;
        };
        // A group with zero parameters is accepted and marks nothing. A group with parameters
        // whose first row falls outside [FuncCodeName] is refused.
        if (!m.hasMatch() || n < 0 || (n > 0 && first < 0))
            return namesNothing();
        if (m.captured(2).isEmpty()) {
            // The marked range is also capped at the map's size.
            for (int index = 0; index < n && first + index < m_readOnly.size(); ++index)
                m_readOnly[first + index] = true;
        } else {
            // FindParaRow checks the index against the group's count, so "3:09" in a group of 5 is
            // refused rather than spilling into the next group.
            const int row = FindParaRow(group, m.captured(2).toInt());
            if (row < 0 || row >= m_readOnly.size())
                return namesNothing();
            m_readOnly[row] = true;
        }
        // Only accepted items are kept, in file order.
        m_readOnlyItems << text;
    }
    return true;
}

// An entry whose "<" and ">" do not pair up shows its options wrongly; said
// once per load instead of in a box each time such a value is shown.
void Catalogue::logUnbalancedEntries() const
{
    QStringList rows;
    int count = 0;
    for (int row = 0; row < LFuncCodeName.size(); ++row) {
        const QString &entry = LFuncCodeName.at(row);
        const int opens = entry.count(QLatin1Char('<'));
        const int closes = entry.count(QLatin1Char('>'));
        if (opens == closes)
            continue;
        // Only the first ten rows are named, but count keeps going so the total stays exact.
        if (++count <= 10)
            rows << QStringLiteral("row %1 (< is %2 > is %3)").arg(row).arg(opens).arg(closes);
    }
    if (count == 0)
        return;
    QString text = QStringLiteral("Kt Cfg Error: %1 [FuncCodeName] entries with unbalanced < >: ").arg(count)
                   + rows.join(QStringLiteral(", "));
    // The trailing ", ..." marks that more rows were unbalanced than are named.
    if (count > rows.size())
        text += QStringLiteral(", ...");
    WriteSysRecord(text);
}

// The tables are exchanged rather than copied, so other afterwards holds this object's previous
// ones. m_series is not touched here, and m_generation rises by one on each call.
void Catalogue::takeTables(Catalogue &other)
{
    ++m_generation;
    std::swap(m_tableAddress, other.m_tableAddress);
    m_readOnly.swap(other.m_readOnly);
    m_readOnlyItems.swap(other.m_readOnlyItems);
    LGroupName.swap(other.LGroupName);
    LFuncCodeName.swap(other.LFuncCodeName);
    std::swap(TotalFunc, other.TotalFunc);
    VNumFunc.swap(other.VNumFunc);
    VNumGroup.swap(other.VNumGroup);
    VGroupBaseIndex.swap(other.VGroupBaseIndex);
    VParaAttribute.swap(other.VParaAttribute);
    VOrgValue.swap(other.VOrgValue);
    VGroupDis.swap(other.VGroupDis);
}

// The base of position p is the sum of VNumFunc items 1 to p. {2,5,3,4} gives the bases 0, 5 and 8
// and returns 12. A count missing from a short VNumFunc adds nothing, and a negative N leaves no
// bases and returns 0.
int Catalogue::CalGroupBaseIndex()
{
    VGroupBaseIndex.clear();
    const int last = lastPosition();
    if (last < 0)
        return 0;
    quint32 sum = 0;
    for (int p = 0; p <= last; ++p) {
        VGroupBaseIndex.append(qint32(sum));
        if (p + 1 < VNumFunc.size())
            sum += VNumFunc.at(p + 1);
    }
    return qint32(sum);
}

// N, the last position, is the first item of [NumFunc] read as signed: a
// value of 2^31 or more (0xFFFFFFFF in a file) means there is no group.
int Catalogue::lastPosition() const
{
    return VNumFunc.isEmpty() ? -1 : qint32(VNumFunc.first());
}

QString Catalogue::entryAt(int row) const
{
    return row >= 0 && row < LFuncCodeName.size() ? LFuncCodeName.at(row) : QString();
}

// word is left unchanged when the row is out of range.
bool Catalogue::attributeAt(int row, quint32 &word) const
{
    if (row < 0 || row >= VParaAttribute.size())
        return false;
    word = VParaAttribute.at(row);
    return true;
}

// The scan covers only positions 0 to N, so only the first position holding a group is ever found.
// The comparison is made in 64 bits so that a negative group never equals a large entry such as
// 0xFFFFFFFF.
int Catalogue::GetGroupOffset(int group) const
{
    const int last = lastPosition();
    for (int p = 0; p <= last && p < VNumGroup.size(); ++p) {
        if (qint64(VNumGroup.at(p)) == group)
            return p;
    }
    return -1;
}

// The count of the group at position p is VNumFunc item p+1; a group at position 1 reads item 2.
int Catalogue::GetGroupFuncNum(int group) const
{
    const int p = GetGroupOffset(group);
    if (p < 0 || p + 1 >= VNumFunc.size())
        return -1;
    return int(VNumFunc.at(p + 1));
}

// The index is not compared with the group's count: an index past the end of
// its group reaches the first parameters of the next group.
int Catalogue::GetParaRow(int group, int index) const
{
    const int p = GetGroupOffset(group);
    if (p < 0 || p >= VGroupBaseIndex.size())
        return -1;
    const qint32 base = VGroupBaseIndex.at(p);
    if (base < 0)
        return -1;
    // For example, base 5 and index 4 give row 9, checked only against the size of [FuncCodeName].
    const qint64 row = qint64(base) + index;
    if (row < 0 || row >= LFuncCodeName.size())
        return -1;
    return int(row);
}

// This is the checked form of GetParaRow. A missing group has a count of -1, so it gives -1 for
// any index.
int Catalogue::FindParaRow(int group, int index) const
{
    if (index < 0 || index >= GetGroupFuncNum(group))
        return -1;
    return GetParaRow(group, index);
}

int Catalogue::GetTotalFunc() const
{
    return TotalFunc;
}

// Only a [DisGroup] value of exactly 1 shows a group; any other value hides it.
bool Catalogue::IsGroupDisplayed(int group) const
{
    const int p = GetGroupOffset(group);
    if (p < 0 || p >= VGroupDis.size())
        return false;
    // Not logged: the windows ask for every group on every showing, and the
    // echoes buried what the log is for.
    return VGroupDis.at(p) == 1;
}

// Listed by group number, not by file order; groups of 100 and above are
// never listed (the register map has room for groups 0 to 99 only).
QStringList Catalogue::GetDisGroupNames() const
{
    // A displayed group whose position has no [GroupName] entry is skipped, so the list can be
    // shorter than the number of displayed groups.
    QStringList names;
    for (int group = 0; group < 100; ++group) {
        if (!IsGroupDisplayed(group))
            continue;
        const int p = GetGroupOffset(group);
        if (p < LGroupName.size())
            names.append(LGroupName.at(p));
    }
    return names;
}

QString Catalogue::GetParaName(int group, int index) const
{
    if (index < 0 || index >= GetGroupFuncNum(group))
        return QString();
    const int row = GetParaRow(group, index);
    if (row < 0)
        return QString();
    // The name is the entry up to its first '<', or up to its first '&' when there is no '<'.
    // "Speed<0:Off>" gives "Speed", and an entry with neither character is the whole name.
    const QString entry = LFuncCodeName.at(row);
    int end = entry.indexOf(QLatin1Char('<'));
    if (end < 0)
        end = entry.indexOf(QLatin1Char('&'));
    return end < 0 ? entry : entry.left(end);
}

QString Catalogue::GetParaUnit(int group, int index) const
{
    static const char *const units[8] = {" ", QT_TRANSLATE_NOOP("SysCfg", "Hz"), QT_TRANSLATE_NOOP("SysCfg", "A"),
                                         QT_TRANSLATE_NOOP("SysCfg", "V"), QT_TRANSLATE_NOOP("SysCfg", "kWh"), " ",
                                         QT_TRANSLATE_NOOP("SysCfg", "%"), " "};
    quint32 word = 0;
    if (!attributeAt(GetParaRow(group, index), word) || word == NoAttribute)
        return QString();
    // Bits 6 to 8 of the word pick the unit: 0x80 gives (0x80 >> 6) & 7 = 2, which is "A". Slots
    // 0, 5 and 7 hold a blank.
    return QCoreApplication::translate("SysCfg", units[(word >> 6) & 7]);
}

int Catalogue::GetParaDecimals(int group, int index) const
{
    quint32 word = 0;
    if (!attributeAt(GetParaRow(group, index), word) || word == NoAttribute)
        return -1;
    // Bits 1 to 3 of the word give the count of decimals: 0x06 gives 3.
    return int((word >> 1) & 7);
}

QString Catalogue::GetOrgValueText(int group, int index) const
{
    // This uses GetParaRow, so an index past the group's count reads the next group's default.
    const int row = GetParaRow(group, index);
    if (row < 0 || row >= VOrgValue.size())
        return QString();
    // Defaults are unsigned: 4294967295 is not shown as -1.
    return FormatValue(row, double(VOrgValue.at(row)));
}
