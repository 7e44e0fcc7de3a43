// The display forms of a raw parameter value, chosen by the parameter's entry
// text in [FuncCodeName]:
//   Max frequency                              DEC_VALUE  scaled number
//   Run mode</DEC/><0:Stop;1:Run;>             DEC        one named value
//   Fault mask</BIT/><Off;On;><;Trip;>         BIT        one text per bit, bit 0 first
//   Start mode<0:Ramp;1:Flying;><0:Off;1:On;>  HEX        one item per hex digit, lowest first
#include "catalogue.h"

#include <QLatin1String>
#include <cmath>

namespace {

const QLatin1String DecMarker("</DEC/>");
const QLatin1String BitMarker("</BIT/>");
const QLatin1String BlockEnd(";>");

QString noDefine(const QString &data)
{
    return QStringLiteral("No define. Data is ") + data;
}

// Truncation toward zero, then the low 32 bits: -1.0 and 4294967295.0 are
// the same word.  fmod is exact, so this holds for any finite double.
quint32 lowWord(double value)
{
    if (!std::isfinite(value))
        return 0;
    double low = std::fmod(std::trunc(value), 4294967296.0);
    if (low < 0)
        low += 4294967296.0;
    return quint32(low);
}

// value / 10^decimals with that many digits.  The raw value is rounded to an
// integer first (halves away from zero) and the point is placed in its
// digits, so 1005 with three decimals is 1.005 and never 1.004999.
QString scaled(double value, int decimals)
{
    const double rounded = std::round(value);
    if (!std::isfinite(rounded) || std::fabs(rounded) >= 9.0e15)
        return QString::number(value / std::pow(10.0, decimals), 'f', decimals);
    const qint64 n = qint64(rounded);
    QString digits = QString::number(n < 0 ? -n : n);
    if (decimals > 0) {
        if (digits.size() <= decimals)
            digits.prepend(QString(decimals + 1 - digits.size(), QLatin1Char('0')));
        digits.insert(digits.size() - decimals, QLatin1Char('.'));
    }
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

// The text after the first occurrence of `key` up to its next occurrence or
// the end; empty when the key is absent.
QString afterKey(const QString &text, const QString &key)
{
    const int at = text.indexOf(key);
    if (at < 0)
        return QString();
    const int start = at + key.size();
    const int next = text.indexOf(key, start);
    return text.mid(start, next < 0 ? -1 : next - start);
}

// The blocks of a BIT or HEX entry, each ending at ";>", the first starting
// at the beginning of the entry (name and marker included).
QStringList optionBlocks(const QString &entry)
{
    QStringList parts = entry.split(BlockEnd);
    parts.removeLast();
    return parts;
}

} // namespace

QString Catalogue::GetFormTypeByRow(int row) const
{
    if (row < 0 || row >= LFuncCodeName.size())
        return QStringLiteral("Err");
    const QString &entry = LFuncCodeName.at(row);
    if (!entry.contains(QLatin1Char('<')))
        return QStringLiteral("DEC_VALUE");
    if (entry.contains(DecMarker))
        return QStringLiteral("DEC");
    if (entry.contains(BitMarker))
        return QStringLiteral("BIT");
    return QStringLiteral("HEX");
}

QString Catalogue::GetFormType(int group, int index) const
{
    return GetFormTypeByRow(GetParaRow(group, index));
}

QString Catalogue::FormatValue(int row, double value) const
{
    const QString form = GetFormTypeByRow(row);
    if (form == QLatin1String("HEX"))
        return FormatHexList(row, lowWord(value));
    if (form == QLatin1String("BIT"))
        return FormatBitList(row, lowWord(value));
    if (form == QLatin1String("DEC"))
        return FormatDecList(row, lowWord(value));

    quint32 word = 0;
    if (!attributeAt(row, word))
        return QString();
    // Codes 4 to 7, and the all-bits-set "no attribute" word, show unscaled.
    const int code = int((word >> 1) & 7);
    return scaled(value, code <= 3 ? code : 0);
}

// The key "v:" is looked up as plain text, first occurrence wins: without an
// item 1 before it, value 1 finds the item of 11.  Catalogues list keys in
// ascending order so that every value finds its own item.
QString Catalogue::FormatDecList(int row, quint32 value) const
{
    // Formatting runs for every cell on every refresh, so it neither shows
    // boxes nor logs: unbalanced brackets are reported once, when the
    // catalogue is loaded.
    const QString entry = entryAt(row);
    if (!entry.contains(QLatin1Char('<')))
        return noDefine(QString::number(value));

    const QString key = QString::number(value) + QLatin1Char(':');
    QString text = afterKey(entry, key);
    if (text.isEmpty())
        return noDefine(QString::number(value));

    text.prepend(key);
    text = text.left(text.indexOf(QLatin1Char(';'))); // left(-1) keeps it all
    return text.simplified();
}

QString Catalogue::FormatBitList(int row, quint32 value) const
{
    const QStringList blocks = optionBlocks(entryAt(row));
    if (blocks.isEmpty())
        return noDefine(QString::number(value, 16));

    QString result;
    for (const QString &block : blocks) {
        const QStringList items = block.mid(block.lastIndexOf(QLatin1Char('<')) + 1).split(QLatin1Char(';'));
        const int item = int(value & 1);
        const QString text = item < items.size() ? items.at(item).simplified() : QString();
        if (!text.isEmpty())
            result += text + QLatin1Char('\n');
        value >>= 1;
    }
    return result;
}

QString Catalogue::FormatHexList(int row, quint32 value) const
{
    const QStringList blocks = optionBlocks(entryAt(row));
    if (blocks.isEmpty())
        return noDefine(QString::number(value, 16));

    QString result;
    for (const QString &block : blocks) {
        const quint32 digit = value & 15;
        const QString key = QString::number(digit, 16) + QLatin1Char(':');
        QString text = afterKey(block, key);
        if (!text.isEmpty())
            text.prepend(key);
        text = text.left(text.indexOf(QLatin1Char(';'))).simplified();
        if (text.isEmpty())
            text = noDefine(QString::number(digit, 16));
        result += text + QLatin1Char('\n');
        value >>= 4;
    }
    return result;
}

// Block k is the text after the (k+1)-th "<": for DEC and BIT entries block 0
// is the marker and the options start at block 1; HEX digit blocks start at 0.
QStringList Catalogue::GetOptionList(int group, int index, int k) const
{
    const int row = GetParaRow(group, index);
    if (row < 0 || k < 0)
        return {};
    const QStringList sections = LFuncCodeName.at(row).split(QLatin1Char('<'));
    if (k + 1 >= sections.size() || sections.at(k + 1).isEmpty())
        return {};
    const QString &block = sections.at(k + 1);
    const int count = block.count(QLatin1Char(';'));
    return block.split(QLatin1Char(';')).mid(0, count);
}
