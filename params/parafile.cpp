/*
 * Writes and reads the two text layouts of a parameter report and turns display texts back into
 * raw values. Write puts out a first line holding the date and "; "-separated fields, then a
 * header naming the layout, then one line per parameter of each ReportGroups group, then a line
 * counting them, all through QSaveFile. Read reverses this: it reads the first line's fields, sets
 * the layout from the header, checks the count line, joins continuation lines into records and
 * parses each one. Every problem it finds is collected, and any one of them refuses the whole
 * file. In the parameters layout a value is its display text, and ParseDisplay accepts a text only
 * if FormatValue gives back exactly that text; ValueField writes a "(raw n)" field when a value
 * would not survive that round trip.
 */
#include "parafile.h"
#include "catalogue.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>
#include <cmath>
#include <functional>

namespace ParaFile {

namespace {

const QString ParaHeader = QStringLiteral("MDI Para as below ");
const QString DataHeader = QStringLiteral("MDI Data as below ");
const QString NoDefine = QStringLiteral("No define. Data is ");
// A value whose display text would not read back (a bit field whose set
// bits have no text, so that it shows nothing) is written as its raw number.
const QString RawStart = QStringLiteral("(raw ");
// The first line holds the date, then "; "-separated fields; the last line
// counts the parameters.  Neither holds a comma or five blanks, so that a
// reader folding unknown lines of a parameters report into the parameter
// above finds that parameter's value unchanged.
const QString FieldSeparator = QStringLiteral("; ");
const QString SeriesKey = QStringLiteral("series ");
const QString StationKey = QStringLiteral("station ");
const QString LinkKey = QStringLiteral("link ");
const QString NotShownKey = QStringLiteral("groups not shown ");
const QString ReadOnlyKey = QStringLiteral("read-only ");
const QString CountStart = QStringLiteral("Parameters in this file: ");

// A parameter line starts with its code; BIT and HEX texts continue it on
// the lines below.
const QRegularExpression &recordStart()
{
    // Captures the two-digit group and index: "F03:12.Name" gives 3 and 12.
    static const QRegularExpression re(QStringLiteral("^F(\\d\\d):(\\d\\d)\\."));
    return re;
}

bool inInt32(qint64 v)
{
    return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
}

// The key of an option item ("1:Run" gives "1"), or of a "No define" text.
bool itemKey(const QString &text, int base, quint32 *key)
{
    // "1:Run" with base 10 gives 1, "No define. Data is 7" gives 7, and "Run" fails because the
    // whole text is taken as digits.
    QString digits = text.startsWith(NoDefine) ? text.mid(NoDefine.size()) : text.section(QLatin1Char(':'), 0, 0);
    bool ok = false;
    *key = digits.trimmed().toUInt(&ok, base);
    return ok && !digits.isEmpty();
}

// Bit texts are shown only for states that have one, so the bits are found
// by walking the lines against each bit's two texts.
bool parseBits(const Catalogue &cat, int group, int index, const QString &text, quint32 *raw)
{
    // A text ending in a newline would otherwise leave an empty last line to match; an empty text
    // leaves no lines.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    const int row = cat.GetParaRow(group, index);
    // The number of ";>" marks in the row's catalogue text is taken as the number of bits, at most
    // 32.
    const int blocks = qMin(32, cat.LFuncCodeName.value(row).count(QStringLiteral(";>")));
    QVector<QStringList> states;
    for (int k = 0; k < blocks; ++k) {
        QStringList items = cat.GetOptionList(group, index, k + 1);
        // Missing texts are padded to empty, and an empty text matches no line.
        while (items.size() < 2)
            items << QString();
        states << QStringList{items.at(0).simplified(), items.at(1).simplified()};
    }
    // Backtracking search, trying a bit's state 0 before state 1: an empty text uses no line, any
    // other text must equal the next line, and success needs every bit placed and every line used.
    // With bits ("", "A") and ("B", "C") and lines "A","B": bit 0 as 0 leaves "A" that neither "B"
    // nor "C" matches, while bit 0 as 1 uses "A" and bit 1 as 0 uses "B", so the value is 1.
    std::function<bool(int, int, quint32)> walk = [&](int bit, int line, quint32 value) {
        if (bit == blocks) {
            if (line != lines.size())
                return false;
            *raw = value;
            return true;
        }
        for (quint32 state = 0; state < 2; ++state) {
            const QString &t = states.at(bit).at(int(state));
            const quint32 next = value | (state << bit);
            if (t.isEmpty() ? walk(bit + 1, line, next)
                            : line < lines.size() && lines.at(line) == t && walk(bit + 1, line + 1, next))
                return true;
        }
        return false;
    };
    return walk(0, 0, 0);
}

} // namespace

QVector<int> ReportGroups(const Catalogue &cat)
{
    QVector<int> groups;
    // A group whose count is 0 is included; a negative count or one above MaxGroupSize is not.
    for (int group = 0; group <= MaxGroup; ++group) {
        const int n = cat.GetGroupFuncNum(group);
        if (n >= 0 && n <= MaxGroupSize)
            groups.append(group);
    }
    return groups;
}

QString Code(int group, int index)
{
    // Two digits each, zero-padded: group 3, index 7 gives "03:07".
    return QStringLiteral("%1:%2").arg(group, 2, 10, QLatin1Char('0')).arg(index, 2, 10, QLatin1Char('0'));
}

bool ParseCode(const QString &code, int *group, int *index)
{
    // Accepts an optional F or P and one or two digits per part, so "P3:7" gives 3 and 7.
    static const QRegularExpression form(QStringLiteral("^[FP]?([0-9]{1,2}):([0-9]{1,2})$"));
    const QRegularExpressionMatch m = form.match(code);
    if (!m.hasMatch())
        return false;
    *group = m.captured(1).toInt();
    *index = m.captured(2).toInt();
    return true;
}

QString MemoryText(const Catalogue &cat, const ParaStore &store, int row)
{
    return store.known(row) ? cat.FormatValue(row, double(store.value(row))) : QString();
}

RowTexts Texts(const Catalogue &cat, const ParaStore &store, int group, int index)
{
    return {Code(group, index), cat.GetParaName(group, index), cat.GetOrgValueText(group, index),
            MemoryText(cat, store, cat.FindParaRow(group, index)), cat.GetParaUnit(group, index)};
}

QString OneLine(const QString &text)
{
    // Trims first so a trailing newline does not become a trailing ", ".
    return text.trimmed().replace(QLatin1Char('\n'), QStringLiteral(", "));
}

QString Header(Layout layout)
{
    return layout == ParaLayout ? ParaHeader : DataHeader;
}

QString FirstLine(const Catalogue &cat, const Source &source, const QDateTime &when)
{
    QStringList fields{when.toString(Qt::TextDate)};
    // A series given by the caller takes precedence over the catalogue's.
    const QString series = source.series.isEmpty() ? cat.series() : source.series;
    if (!series.isEmpty())
        fields << SeriesKey + series;
    // A negative station leaves the field out.
    if (source.station >= 0)
        fields << StationKey + QString::number(source.station);
    if (!source.link.isEmpty())
        fields << LinkKey + QString(source.link).replace(QLatin1Char(','), QLatin1Char(' ')).simplified();
    QStringList hidden;
    // Hidden groups are listed as two-digit numbers separated by blanks.
    for (int group : ReportGroups(cat)) {
        if (!cat.IsGroupDisplayed(group))
            hidden << QStringLiteral("%1").arg(group, 2, 10, QLatin1Char('0'));
    }
    if (!hidden.isEmpty())
        fields << NotShownKey + hidden.join(QLatin1Char(' '));
    if (!cat.ReadOnlyItems().isEmpty())
        fields << ReadOnlyKey + cat.ReadOnlyItems().join(QLatin1Char(' '));
    return fields.join(FieldSeparator);
}

QString CountLine(int rows)
{
    return CountStart + QString::number(rows);
}

Skip WhyNotWritten(const Catalogue &cat, int group, int index)
{
    // Read-only is tested first, so a read-only row of a hidden group counts as ReadOnly.
    if (cat.IsParaReadOnly(group, index))
        return Skip::ReadOnly;
    if (!cat.IsGroupDisplayed(group))
        return Skip::NotShown;
    return Skip::None;
}

bool Locate(const Catalogue &cat, int row, int *group, int *index)
{
    for (int g : ReportGroups(cat)) {
        const int first = cat.GetParaRow(g, 0);
        // Assumes a group's rows run consecutively from its index 0 row; a row outside every group
        // is not located.
        if (first >= 0 && row >= first && row < first + cat.GetGroupFuncNum(g)) {
            *group = g;
            *index = row - first;
            return true;
        }
    }
    return false;
}

QVector<Value> Writable(const Catalogue &cat, const QVector<Value> &values, int *notShown, int *readOnly)
{
    QVector<Value> writable;
    *notShown = 0;
    *readOnly = 0;
    for (const Value &v : values) {
        int group = 0, index = 0;
        // A row Locate cannot place is counted as NotShown.
        const Skip skip = Locate(cat, v.row, &group, &index) ? WhyNotWritten(cat, group, index) : Skip::NotShown;
        *notShown += skip == Skip::NotShown ? 1 : 0;
        *readOnly += skip == Skip::ReadOnly ? 1 : 0;
        if (skip == Skip::None)
            writable.append(v);
    }
    return writable;
}

QString ValueField(const Catalogue &cat, const ParaStore &store, int group, int index)
{
    const int row = cat.FindParaRow(group, index);
    if (!store.known(row))
        return QString();
    const QString text = MemoryText(cat, store, row);
    qint32 back = 0;
    // The display text is kept only if it parses back to the stored value; otherwise 5, say, is
    // written as "(raw 5)".
    if (!text.isEmpty() && ParseDisplay(cat, group, index, text, &back) && back == store.value(row))
        return text;
    return RawStart + QString::number(store.value(row)) + QLatin1Char(')');
}

QString Line(Layout layout, const Catalogue &cat, const ParaStore &store, int group, int index)
{
    const RowTexts t = Texts(cat, store, group, index);
    const int row = cat.FindParaRow(group, index);
    // Two blanks end the name, which is where Read expects it to end.
    const QString start = QLatin1Char('F') + t.code + QLatin1Char('.') + t.name + QStringLiteral("  ");
    // Written as code and name, two blanks, default, five blanks, value, a comma, then unit and a
    // blank: Read finds the value between the last comma and the last five blanks before it.
    if (layout == ParaLayout)
        return start + t.deflt + QStringLiteral("     ") + ValueField(cat, store, group, index) + QLatin1Char(',') + t.unit +
               QLatin1Char(' ');
    // The data layout writes the raw number, or nothing after the name's two blanks when the row
    // was never read.
    return store.known(row) ? start + QString::number(store.value(row)) : start;
}

WriteResult Write(Layout layout, const Catalogue &cat, const ParaStore &store, const QString &fileName,
                  QString *error, const Source &source)
{
    // The new report replaces the old one only once it is completely written,
    // so a failed save leaves the earlier file as it was and no old text
    // survives behind a shorter new one.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        *error = file.errorString();
        return WriteResult::OpenFailed;
    }
    QTextStream out(&file);
    out << FirstLine(cat, source, QDateTime::currentDateTime()) << '\n' << Header(layout) << '\n';
    int rows = 0;
    for (int group : ReportGroups(cat)) {
        const int n = cat.GetGroupFuncNum(group);
        // rows rises once per line written, so the count line matches the lines written.
        for (int index = 0; index < n; ++index, ++rows)
            out << Line(layout, cat, store, group, index) << '\n';
    }
    out << CountLine(rows) << '\n';
    out.flush();
    // commit is reached only when the stream reported no error; if it fails or is skipped, the
    // earlier file is left as it was.
    if (out.status() != QTextStream::Ok || !file.commit()) {
        *error = file.errorString();
        return WriteResult::WriteFailed;
    }
    return WriteResult::Written;
}

bool ParseDisplay(const Catalogue &cat, int group, int index, const QString &text, qint32 *raw)
{
    const int row = cat.FindParaRow(group, index);
    // A code this catalogue does not have is refused before its form is asked for.
    if (row < 0)
        return false;
    const QString form = cat.GetFormTypeByRow(row);
    quint32 value = 0;
    if (form == QLatin1String("DEC")) {
        if (!itemKey(text, 10, &value))
            return false;
    } else if (form == QLatin1String("HEX")) {
        // Each line is one hex digit, the first line the lowest digit, and at most 8 lines are
        // read.
        QStringList lines = text.split(QLatin1Char('\n'));
        if (lines.last().isEmpty())
            lines.removeLast();
        for (int k = 0; k < lines.size() && k < 8; ++k) {
            quint32 digit = 0;
            if (!itemKey(lines.at(k), 16, &digit) || digit > 15)
                return false;
            value |= digit << (4 * k);
        }
    } else if (form == QLatin1String("BIT")) {
        if (!parseBits(cat, group, index, text, &value))
            return false;
    } else {
        static const QRegularExpression number(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
        if (!number.match(text).hasMatch())
            return false;
        const int code = cat.GetParaDecimals(group, index);
        // Any decimals code outside 1 to 3 means a whole number: "12.5" with code 1 gives 125.
        const int decimals = code >= 1 && code <= 3 ? code : 0;
        // The range is checked on the double: converting a number of 33
        // digits to an integer first would be undefined.
        const double scaled = std::round(text.toDouble() * std::pow(10.0, decimals));
        // Written as a negation so a result too large for a double, which becomes infinite, also
        // fails the range test.
        if (!(scaled >= double(std::numeric_limits<qint32>::min()) &&
              scaled <= double(std::numeric_limits<qint32>::max())))
            return false;
        // Kept as a 32-bit word so every form meets the same final check.
        value = quint32(qint32(scaled));
    }
    // Only a value that shows exactly as written is taken: a text from
    // another catalogue, or one the forms cannot produce, is refused.
    if (cat.FormatValue(row, double(qint32(value))) != text)
        return false;
    *raw = qint32(value);
    return true;
}

bool CheckValue(const Catalogue &cat, int group, int index, qint32 raw, QString *why)
{
    const int row = cat.FindParaRow(group, index);
    const QString form = cat.GetFormTypeByRow(row);
    const quint32 word = quint32(raw);
    if (form == QLatin1String("DEC")) {
        // A choice list text starting with the "No define" prefix means the value has no listed
        // choice.
        if (cat.FormatDecList(row, word).startsWith(NoDefine)) {
            *why = QStringLiteral("value %1 is not one of its choices").arg(raw);
            return false;
        }
    } else if (form == QLatin1String("BIT")) {
        const int bits = qMin(32, cat.LFuncCodeName.value(row).count(QStringLiteral(";>")));
        // With 4 bits, 16 shifted right by 4 leaves 1, so it is refused; 32 bits allow any word.
        if (bits < 32 && (word >> bits) != 0) {
            *why = QStringLiteral("value %1 sets a bit above its %2 bit(s)").arg(raw).arg(bits);
            return false;
        }
    } else if (form == QLatin1String("HEX")) {
        const int digits = qMin(8, cat.LFuncCodeName.value(row).count(QStringLiteral(";>")));
        // Digits above the digit count are refused, and so is a listed text that contains the "No
        // define" prefix anywhere.
        if ((digits < 8 && (word >> (4 * digits)) != 0) || cat.FormatHexList(row, word).contains(NoDefine)) {
            *why = QStringLiteral("value 0x%1 has a digit that is not one of its choices").arg(word, 0, 16);
            return false;
        }
    }
    return true;
}

bool Read(const Catalogue &cat, const QString &fileName, QVector<Value> *values, QString *error,
          QVector<Foreign> *foreign, ReadInfo *info)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = file.errorString();
        return false;
    }
    QTextStream in(&file);
    ReadInfo about;
    // The date of the save, and what the file says of itself.
    const QStringList fields = in.readLine().split(FieldSeparator);
    about.written = fields.first();
    bool described = false;
    for (const QString &field : fields.mid(1)) {
        if (field.startsWith(SeriesKey))
            about.source.series = field.mid(SeriesKey.size()).trimmed();
        else if (field.startsWith(StationKey))
            about.source.station = field.mid(StationKey.size()).toInt();
        else if (field.startsWith(LinkKey))
            about.source.link = field.mid(LinkKey.size()).trimmed();
        else
            continue;
        // Only a series, station or link field marks the file as describing itself; unknown fields
        // are passed over.
        described = true;
    }
    const QString header = in.readLine().trimmed();
    // Compared trimmed because the header constants end in a blank.
    if (header == ParaHeader.trimmed())
        about.layout = ParaLayout;
    else if (header == DataHeader.trimmed())
        about.layout = DataLayout;
    else {
        *error = QStringLiteral("line 2 is neither \"%1\" nor \"%2\"").arg(ParaHeader.trimmed(), DataHeader.trimmed());
        return false;
    }
    const Layout layout = about.layout;

    // Every line that cannot be taken is named; one of them refuses the file.
    QStringList refused;
    // A mismatch is refused only when both the file and the catalogue name a series.
    if (!about.source.series.isEmpty() && !cat.series().isEmpty() && about.source.series != cat.series())
        refused << QStringLiteral("the file holds parameters of series %1, not of %2")
                       .arg(about.source.series, cat.series());

    struct Line {
        int number;
        QString text;
    };
    QVector<Line> lines;
    // Numbered from 3, since two lines were already read, so messages give the file's own line
    // numbers.
    for (int number = 3; !in.atEnd(); ++number)
        lines.append({number, in.readLine()});
    while (!lines.isEmpty() && lines.last().text.isEmpty())
        lines.removeLast();
    // The count on the last line tells a whole file from one cut short.
    static const QRegularExpression countLine(QStringLiteral("^") + QRegularExpression::escape(CountStart) +
                                              QStringLiteral("(\\d{1,9})$"));
    int counted = -1;
    // The count is looked for only on the last non-empty line; nine digits keep it within toInt's
    // range.
    const QRegularExpressionMatch count = lines.isEmpty() ? QRegularExpressionMatch() : countLine.match(lines.last().text);
    if (count.hasMatch()) {
        counted = count.captured(1).toInt();
        lines.removeLast();
    }

    // Whole records first: a parameter's text may span several lines.
    struct Record {
        int line;
        QString text;
    };
    QVector<Record> records;
    for (const Line &line : qAsConst(lines)) {
        // In the parameters layout a line that does not start a record continues the one above, as
        // BIT and HEX texts do; elsewhere, or before the first record, it is refused.
        if (recordStart().match(line.text).hasMatch())
            records.append({line.number, line.text});
        else if (line.text.isEmpty())
            continue;
        else if (layout == ParaLayout && !records.isEmpty())
            records.last().text += QLatin1Char('\n') + line.text;
        else
            refused << QStringLiteral("line %1 is not a parameter line: \"%2\"").arg(line.number).arg(line.text.left(60));
    }
    about.rows = records.size();
    // A count that differs from the records refuses the file; a missing count refuses it only when
    // the first line described the file, so an older file still reads.
    if (counted >= 0 && counted != records.size())
        refused << QStringLiteral("the file is cut short or changed: its last line counts %1 parameter(s), it lists %2")
                       .arg(counted)
                       .arg(records.size());
    else if (counted < 0 && described)
        refused << (lines.isEmpty() ? QStringLiteral("the file is cut short: it lists no parameter and no count")
                                    : QStringLiteral("the file is cut short: line %1 is its last, the line counting its "
                                                     "parameters is missing")
                                          .arg(lines.last().number));

    static const QRegularExpression number(QStringLiteral("^-?\\d+$"));
    static const QRegularExpression rawField(QStringLiteral("^\\(raw (-?\\d+)\\)$"));
    QVector<Value> taken;
    QVector<Foreign> others;
    // Each parameter once: the line where it was first listed.
    QHash<int, int> listed;
    for (const Record &record : records) {
        const QRegularExpressionMatch code = recordStart().match(record.text);
        const int group = code.captured(1).toInt();
        const int index = code.captured(2).toInt();
        const int row = cat.FindParaRow(group, index);
        const auto refuse = [&](const QString &why) {
            refused << QStringLiteral("line %1: F%2 %3").arg(record.line).arg(Code(group, index), why);
        };
        const auto first = listed.constFind(group * MaxGroupSize + index);
        if (first != listed.constEnd()) {
            refuse(QStringLiteral("is listed twice (first on line %1)").arg(first.value()));
            continue;
        }
        listed.insert(group * MaxGroupSize + index, record.line);
        // The name runs from the code to the first two blanks; the value
        // field is found from the line's end.
        const QString rest = record.text.mid(code.capturedLength());
        const QString name = rest.section(QStringLiteral("  "), 0, 0);
        QString field;
        bool hasValue = false;
        if (layout == DataLayout) {
            const QString ownName = row < 0 ? QString() : cat.GetParaName(group, index);
            // The catalogue's name with nothing after it means the row was written without a
            // value.
            if (!ownName.isEmpty() && rest.simplified() == ownName.simplified()) {
                hasValue = false; // saved without a value
            } else if (!ownName.isEmpty() && rest.startsWith(ownName + QStringLiteral("  "))) {
                // The catalogue's own name: whatever follows it is the value.
                field = rest.mid(ownName.size() + 2).trimmed();
                hasValue = true;
            } else {
                // Another name (an older catalogue's): a name may hold two
                // blanks, so only a number after the last two is a value.
                const int gap = record.text.lastIndexOf(QStringLiteral("  "));
                field = gap < 0 ? QString() : record.text.mid(gap + 2);
                hasValue = number.match(field).hasMatch();
            }
        } else {
            // Units and option texts hold no comma, display texts no five
            // blanks: the current value stands between the last of each.
            const int comma = record.text.lastIndexOf(QLatin1Char(','));
            // The backward search starts at the comma, so blanks in the unit are not seen.
            const int gap = comma < 0 ? -1 : record.text.lastIndexOf(QStringLiteral("     "), comma);
            if (gap < 0) {
                refuse(QStringLiteral("is not laid out as a parameters report line"));
                continue;
            }
            field = record.text.mid(gap + 5, comma - gap - 5);
            // An empty field is what ValueField writes for a row never read.
            hasValue = !field.isEmpty();
        }
        // Duplicates are already refused above, even for codes this series lacks.
        if (row < 0) {
            if (foreign)
                others.append({record.line, Code(group, index), name, field});
            else
                refuse(QStringLiteral("is not a parameter of this series"));
            continue;
        }
        if (!hasValue) {
            ++about.withoutValue;
            continue; // saved without a value
        }
        qint32 raw = 0;
        const QRegularExpressionMatch rawMatch = rawField.match(field);
        // The data layout and "(raw n)" fields hold plain integers that must fit in 32 bits; any
        // other field is a display text.
        if (layout == DataLayout || rawMatch.hasMatch()) {
            const QString digits = rawMatch.hasMatch() ? rawMatch.captured(1) : field;
            if (!number.match(digits).hasMatch()) {
                refuse(QStringLiteral("value \"%1\" is not a number").arg(field));
                continue;
            }
            bool ok = false;
            const qint64 v = digits.toLongLong(&ok);
            if (!ok || !inInt32(v)) {
                refuse(QStringLiteral("value %1 does not fit 32 bits").arg(digits));
                continue;
            }
            raw = qint32(v);
        } else if (!ParseDisplay(cat, group, index, field, &raw)) {
            refuse(QStringLiteral("value \"%1\" is not one this parameter can show").arg(OneLine(field)));
            continue;
        }
        QString why;
        // Applied to raw and parsed values alike, so a raw number outside the row's choices or
        // bits is refused.
        if (!CheckValue(cat, group, index, raw, &why)) {
            refuse(why);
            continue;
        }
        taken.append({row, raw});
    }
    // All reasons are joined one per line, and values, foreign and info are left unchanged.
    if (!refused.isEmpty()) {
        *error = refused.join(QLatin1Char('\n'));
        return false;
    }

    // No count line means an older file, which gets a note instead of the checks.
    if (counted < 0)
        about.notes << QStringLiteral("an older file: its series and completeness cannot be checked");
    else if (about.source.series.isEmpty())
        about.notes << QStringLiteral("the file does not name its series: that cannot be checked");
    // Counts, for the shown groups only, the parameters the file does not list.
    for (int group : ReportGroups(cat)) {
        if (!cat.IsGroupDisplayed(group))
            continue;
        const int n = cat.GetGroupFuncNum(group);
        for (int index = 0; index < n; ++index)
            about.missingShown += listed.contains(group * MaxGroupSize + index) ? 0 : 1;
    }
    if (about.missingShown > 0)
        about.notes << QStringLiteral("%1 parameter(s) of the shown groups are not in the file").arg(about.missingShown);

    // The outputs are written only on success.
    if (foreign)
        *foreign = others;
    if (info)
        *info = about;
    *values = taken;
    return true;
}

} // namespace ParaFile
