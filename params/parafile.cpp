#include "parafile.h"
#include "catalogue.h"

#include <QDateTime>
#include <QFile>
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

// A parameter line starts with its code; BIT and HEX texts continue it on
// the lines below.
const QRegularExpression &recordStart()
{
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
    QString digits = text.startsWith(NoDefine) ? text.mid(NoDefine.size()) : text.section(QLatin1Char(':'), 0, 0);
    bool ok = false;
    *key = digits.trimmed().toUInt(&ok, base);
    return ok && !digits.isEmpty();
}

// Bit texts are shown only for states that have one, so the bits are found
// by walking the lines against each bit's two texts.
bool parseBits(const Catalogue &cat, int group, int index, const QString &text, quint32 *raw)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    const int row = cat.GetParaRow(group, index);
    const int blocks = qMin(32, cat.LFuncCodeName.value(row).count(QStringLiteral(";>")));
    QVector<QStringList> states;
    for (int k = 0; k < blocks; ++k) {
        QStringList items = cat.GetOptionList(group, index, k + 1);
        while (items.size() < 2)
            items << QString();
        states << QStringList{items.at(0).simplified(), items.at(1).simplified()};
    }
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
    for (int group = 0; group <= MaxGroup; ++group) {
        const int n = cat.GetGroupFuncNum(group);
        if (n >= 0 && n <= MaxGroupSize)
            groups.append(group);
    }
    return groups;
}

QString Code(int group, int index)
{
    return QStringLiteral("%1:%2").arg(group, 2, 10, QLatin1Char('0')).arg(index, 2, 10, QLatin1Char('0'));
}

bool ParseCode(const QString &code, int *group, int *index)
{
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
    return text.trimmed().replace(QLatin1Char('\n'), QStringLiteral(", "));
}

QString Header(Layout layout)
{
    return layout == ParaLayout ? ParaHeader : DataHeader;
}

QString ValueField(const Catalogue &cat, const ParaStore &store, int group, int index)
{
    const int row = cat.FindParaRow(group, index);
    if (!store.known(row))
        return QString();
    const QString text = MemoryText(cat, store, row);
    qint32 back = 0;
    if (!text.isEmpty() && ParseDisplay(cat, group, index, text, &back) && back == store.value(row))
        return text;
    return RawStart + QString::number(store.value(row)) + QLatin1Char(')');
}

QString Line(Layout layout, const Catalogue &cat, const ParaStore &store, int group, int index)
{
    const RowTexts t = Texts(cat, store, group, index);
    const int row = cat.FindParaRow(group, index);
    const QString start = QLatin1Char('F') + t.code + QLatin1Char('.') + t.name + QStringLiteral("  ");
    if (layout == ParaLayout)
        return start + t.deflt + QStringLiteral("     ") + ValueField(cat, store, group, index) + QLatin1Char(',') + t.unit +
               QLatin1Char(' ');
    return store.known(row) ? start + QString::number(store.value(row)) : start;
}

WriteResult Write(Layout layout, const Catalogue &cat, const ParaStore &store, const QString &fileName,
                  QString *error)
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
    out << QDateTime::currentDateTime().toString(Qt::TextDate) << '\n' << Header(layout) << '\n';
    for (int group : ReportGroups(cat)) {
        const int n = cat.GetGroupFuncNum(group);
        for (int index = 0; index < n; ++index)
            out << Line(layout, cat, store, group, index) << '\n';
    }
    out.flush();
    if (out.status() != QTextStream::Ok || !file.commit()) {
        *error = file.errorString();
        return WriteResult::WriteFailed;
    }
    return WriteResult::Written;
}

bool ParseDisplay(const Catalogue &cat, int group, int index, const QString &text, qint32 *raw)
{
    const int row = cat.FindParaRow(group, index);
    if (row < 0)
        return false;
    const QString form = cat.GetFormTypeByRow(row);
    quint32 value = 0;
    if (form == QLatin1String("DEC")) {
        if (!itemKey(text, 10, &value))
            return false;
    } else if (form == QLatin1String("HEX")) {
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
        const int decimals = code >= 1 && code <= 3 ? code : 0;
        const double scaled = std::round(text.toDouble() * std::pow(10.0, decimals));
        if (!inInt32(qint64(scaled)) || std::fabs(scaled) > 4e9)
            return false;
        value = quint32(qint32(qint64(scaled)));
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
        if (cat.FormatDecList(row, word).startsWith(NoDefine)) {
            *why = QStringLiteral("value %1 is not one of its choices").arg(raw);
            return false;
        }
    } else if (form == QLatin1String("BIT")) {
        const int bits = qMin(32, cat.LFuncCodeName.value(row).count(QStringLiteral(";>")));
        if (bits < 32 && (word >> bits) != 0) {
            *why = QStringLiteral("value %1 sets a bit above its %2 bit(s)").arg(raw).arg(bits);
            return false;
        }
    } else if (form == QLatin1String("HEX")) {
        const int digits = qMin(8, cat.LFuncCodeName.value(row).count(QStringLiteral(";>")));
        if ((digits < 8 && (word >> (4 * digits)) != 0) || cat.FormatHexList(row, word).contains(NoDefine)) {
            *why = QStringLiteral("value 0x%1 has a digit that is not one of its choices").arg(word, 0, 16);
            return false;
        }
    }
    return true;
}

bool Read(const Catalogue &cat, const QString &fileName, QVector<Value> *values, QString *error,
          QVector<Foreign> *foreign)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = file.errorString();
        return false;
    }
    QTextStream in(&file);
    in.readLine(); // the date of the save
    const QString header = in.readLine().trimmed();
    Layout layout;
    if (header == ParaHeader.trimmed())
        layout = ParaLayout;
    else if (header == DataHeader.trimmed())
        layout = DataLayout;
    else {
        *error = QStringLiteral("line 2 is neither \"%1\" nor \"%2\"").arg(ParaHeader.trimmed(), DataHeader.trimmed());
        return false;
    }

    // Every line that cannot be taken is named; one of them refuses the file.
    QStringList refused;

    // Whole records first: a parameter's text may span several lines.
    struct Record {
        int line;
        QString text;
    };
    QVector<Record> records;
    int lineNumber = 2;
    while (!in.atEnd()) {
        const QString text = in.readLine();
        ++lineNumber;
        if (recordStart().match(text).hasMatch())
            records.append({lineNumber, text});
        else if (text.isEmpty())
            continue;
        else if (layout == ParaLayout && !records.isEmpty())
            records.last().text += QLatin1Char('\n') + text;
        else
            refused << QStringLiteral("line %1 is not a parameter line: \"%2\"").arg(lineNumber).arg(text.left(60));
    }

    static const QRegularExpression number(QStringLiteral("^-?\\d+$"));
    static const QRegularExpression rawField(QStringLiteral("^\\(raw (-?\\d+)\\)$"));
    QVector<Value> taken;
    QVector<Foreign> others;
    for (const Record &record : records) {
        const QRegularExpressionMatch code = recordStart().match(record.text);
        const int group = code.captured(1).toInt();
        const int index = code.captured(2).toInt();
        const int row = cat.FindParaRow(group, index);
        const auto refuse = [&](const QString &why) {
            refused << QStringLiteral("line %1: F%2 %3").arg(record.line).arg(Code(group, index), why);
        };
        // The name runs from the code to the first two blanks; the value
        // field is found from the line's end.
        const QString rest = record.text.mid(code.capturedLength());
        const QString name = rest.section(QStringLiteral("  "), 0, 0);
        QString field;
        bool hasValue = false;
        if (layout == DataLayout) {
            const QString ownName = row < 0 ? QString() : cat.GetParaName(group, index);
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
            const int gap = comma < 0 ? -1 : record.text.lastIndexOf(QStringLiteral("     "), comma);
            if (gap < 0) {
                refuse(QStringLiteral("is not laid out as a parameters report line"));
                continue;
            }
            field = record.text.mid(gap + 5, comma - gap - 5);
            hasValue = !field.isEmpty();
        }
        if (row < 0) {
            if (foreign)
                others.append({record.line, Code(group, index), name, field});
            else
                refuse(QStringLiteral("is not a parameter of this series"));
            continue;
        }
        if (!hasValue)
            continue; // saved without a value
        qint32 raw = 0;
        const QRegularExpressionMatch rawMatch = rawField.match(field);
        if (layout == DataLayout || rawMatch.hasMatch()) {
            const QString digits = rawMatch.hasMatch() ? rawMatch.captured(1) : field;
            bool ok = false;
            const qint64 v = digits.toLongLong(&ok);
            if (!number.match(digits).hasMatch() || !ok) {
                refuse(QStringLiteral("value \"%1\" is not a number").arg(field));
                continue;
            }
            if (!inInt32(v)) {
                refuse(QStringLiteral("value %1 does not fit 32 bits").arg(digits));
                continue;
            }
            raw = qint32(v);
        } else if (!ParseDisplay(cat, group, index, field, &raw)) {
            refuse(QStringLiteral("value \"%1\" is not one this parameter can show").arg(OneLine(field)));
            continue;
        }
        QString why;
        if (!CheckValue(cat, group, index, raw, &why)) {
            refuse(why);
            continue;
        }
        taken.append({row, raw});
    }
    if (!refused.isEmpty()) {
        *error = refused.join(QLatin1Char('\n'));
        return false;
    }
    if (foreign)
        *foreign = others;
    *values = taken;
    return true;
}

} // namespace ParaFile
