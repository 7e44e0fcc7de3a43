/*
 * Turns the text typed for one parameter into its raw 32-bit value. parse first tries the form
 * that ParaFile::ParseDisplay accepts, both as given and with ", " turned into line breaks.
 * Failing that, it goes by the catalogue's form for the row: DEC picks one option, HEX builds one
 * hex digit from each option list, BIT is refused, and any other form is a decimal number scaled
 * by the parameter's decimals. DEC and HEX results are then checked by ParaFile::CheckValue;
 * scaled numbers return without that check.
 */
#include "valueinput.h"

#include "catalogue.h"
#include "parafile.h"

#include <QRegularExpression>
#include <QStringList>
#include <limits>

namespace ValueInput {

namespace {

// The key of the item `part` names: the whole item ("1:Sensorless vector"),
// its key ("1") or its name ("Sensorless vector", any letter case); -1 when
// none does.
qint64 itemKey(const QStringList &items, const QString &part, int base)
{
    // The match is tried as the whole item first, then as the key number, then as the name
    // ignoring case. The first item that matches wins.
    const QString wanted = part.simplified();
    const auto keyOf = [base](const QString &item) {
        bool ok = false;
        const uint key = item.section(QLatin1Char(':'), 0, 0).trimmed().toUInt(&ok, base);
        // An item without ':' has no key and yields -1, even when its whole text matched.
        return ok && item.contains(QLatin1Char(':')) ? qint64(key) : qint64(-1);
    };
    for (const QString &item : items) {
        if (item.simplified() == wanted)
            return keyOf(item);
    }
    bool isNumber = false;
    // With base 16, a HEX digit typed as "a" or "A" matches the key A.
    const uint number = wanted.toUInt(&isNumber, base);
    for (const QString &item : items) {
        if (isNumber && keyOf(item) == qint64(number))
            return qint64(number);
    }
    for (const QString &item : items) {
        // Everything after the first ':' is the name, so a name that itself contains ':' still
        // matches as a whole.
        if (item.section(QLatin1Char(':'), 1).simplified().compare(wanted, Qt::CaseInsensitive) == 0)
            return keyOf(item);
    }
    return -1;
}

QString choices(const QStringList &items)
{
    QStringList shown;
    for (const QString &item : items)
        shown << item.simplified();
    return shown.join(QStringLiteral("; "));
}

// A number with at most `decimals` places, scaled to the raw integer.
bool scaled(const QString &text, int decimals, qint32 *raw, QString *why)
{
    // Accepts an optional minus sign, digits, and an optional fraction. A plus sign, an exponent
    // or a leading '.' does not match.
    static const QRegularExpression form(QStringLiteral("^(-?)([0-9]+)(?:\\.([0-9]+))?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    const QString places = decimals > 0 ? QStringLiteral("at most %1 decimal(s)").arg(decimals)
                                        : QStringLiteral("no decimals");
    if (!m.hasMatch()) {
        *why = QStringLiteral("give a number with %1").arg(places);
        return false;
    }
    // Too many decimal places are refused rather than rounded.
    if (m.captured(3).size() > decimals) {
        *why = QStringLiteral("it shows %1").arg(places);
        return false;
    }
    // Digits only, so no rounding: 40 and 40.0 are 4000 at two decimals.
    const QString digits = m.captured(2) + m.captured(3).leftJustified(decimals, QLatin1Char('0'));
    int first = 0;
    // Leading zeros are stripped, keeping at least one digit, so the ten-digit limit counts only
    // significant digits. For example, "0005" becomes "5".
    while (first + 1 < digits.size() && digits.at(first) == QLatin1Char('0'))
        ++first;
    bool ok = false;
    // More than ten digits leaves ok false. Ten digits always fit in qint64, and the range test
    // follows: "2147483648" is refused, while "-2147483648" fits.
    const qint64 magnitude = digits.size() - first <= 10 ? digits.mid(first).toLongLong(&ok) : 0;
    const qint64 value = m.captured(1).isEmpty() ? magnitude : -magnitude;
    if (!ok || value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max()) {
        *why = QStringLiteral("it does not fit the parameter's 32 bits");
        return false;
    }
    *raw = qint32(value);
    return true;
}

} // namespace

bool parse(const Catalogue &cat, int group, int index, const QString &text, qint32 *raw, QString *why)
{
    // The window's text, or what "get" prints: the lines of a bit or
    // per-digit field joined by ", ".
    if (ParaFile::ParseDisplay(cat, group, index, text, raw))
        return true;
    QString lines = text;
    // Turns the ", " that "get" uses to join lines back into line breaks. This second try happens
    // only when the text contained ", ".
    lines.replace(QStringLiteral(", "), QStringLiteral("\n"));
    if (lines != text && ParaFile::ParseDisplay(cat, group, index, lines + QLatin1Char('\n'), raw))
        return true;

    const int row = cat.FindParaRow(group, index);
    const QString form = cat.GetFormTypeByRow(row);
    qint64 value = 0;
    if (form == QLatin1String("DEC")) {
        const QStringList items = cat.GetOptionList(group, index, 1);
        value = itemKey(items, text, 10);
        if (value < 0) {
            *why = QStringLiteral("choose one of %1 (by number or name)").arg(choices(items));
            return false;
        }
    } else if (form == QLatin1String("HEX")) {
        // Parts are separated by a comma with optional following whitespace, or by a newline;
        // empty parts are dropped.
        const QStringList parts = text.split(QRegularExpression(QStringLiteral(",\\s*|\\n")), Qt::SkipEmptyParts);
        // There is one digit for each ";>" in the row's function text, capped at 8 because eight
        // hex digits fill 32 bits.
        const int digits = qMin(8, cat.LFuncCodeName.value(row).count(QStringLiteral(";>")));
        if (parts.size() != digits) {
            *why = QStringLiteral("give %1 choice(s), one per digit, separated by \", \"").arg(digits);
            return false;
        }
        for (int k = 0; k < digits; ++k) {
            const QStringList items = cat.GetOptionList(group, index, k);
            const qint64 digit = itemKey(items, parts.at(k), 16);
            // A key above 15 cannot be a single hex digit, so it is refused too.
            if (digit < 0 || digit > 15) {
                *why = QStringLiteral("digit %1: choose one of %2").arg(k + 1).arg(choices(items));
                return false;
            }
            // Part k fills bits 4k to 4k+3, so the first part is the lowest digit. For example,
            // parts "1" and "2" give 0x21.
            value |= digit << (4 * k);
        }
    } else if (form == QLatin1String("BIT")) {
        *why = QStringLiteral("give the field as \"get\" prints it, one text per bit, separated by \", \"");
        return false;
    } else {
        // A decimals code outside 1 to 3 is handled as no decimals.
        const int code = cat.GetParaDecimals(group, index);
        return scaled(text, code >= 1 && code <= 3 ? code : 0, raw, why);
    }
    if (!ParaFile::CheckValue(cat, group, index, qint32(value), why))
        return false;
    *raw = qint32(value);
    return true;
}

} // namespace ValueInput
