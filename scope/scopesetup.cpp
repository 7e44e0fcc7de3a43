/*
 * Writes a recording's set-up as "#key value" comment lines and reads them back one line at a
 * time. It also builds the channel names, labels and CSV headers from the same fields. fileLines
 * writes the marker line first, then the period and start only when they are known. After that,
 * for each channel it writes the enabled flag, then parameter and unit when they are not empty,
 * then scale and offset always. readFileLine takes these keys in any order and fills the struct
 * field by field, so a caller hands it each comment line of a file, starting from a default
 * ScopeSetup.
 */
#include "scopesetup.h"

#include <QLocale>

namespace {

// Percent-encodes only '%' and the whitespace that would split or end the line. '%' goes first so
// the '%' of later escapes is not encoded again: "50 %" becomes "50 %25", then "50%20%25". Other
// bytes, UTF-8 sequences included, pass unchanged.
QByteArray encode(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    bytes.replace('%', "%25").replace(' ', "%20").replace('\t', "%09").replace('\r', "%0D").replace('\n', "%0A");
    return bytes;
}

// Undoes any %XX escape, not only the five that encode writes, so a value escaped by hand still
// reads back.
QString decode(const QByteArray &bytes)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

QByteArray number(double v)
{
    return QByteArray::number(v, 'g', QLocale::FloatingPointShortest);
}

} // namespace

constexpr char ScopeSetup::Marker[];

// channel is 0-based and not range-checked; the CH number shown starts at 1.
QString ScopeSetup::name(int channel) const
{
    const QString ch = QStringLiteral("CH%1").arg(channel + 1);
    const QString &parameter = channels[channel].parameter;
    return parameter.isEmpty() ? ch : ch + QLatin1Char(' ') + parameter;
}

QString ScopeSetup::label(int channel) const
{
    const QString &unit = channels[channel].unit;
    // A unit of only blanks counts as none; any other unit is put in as stored, surrounding blanks
    // included.
    return unit.trimmed().isEmpty() ? name(channel) : name(channel) + QStringLiteral(" (") + unit + QLatin1Char(')');
}

QString ScopeSetup::csvHeader(int channel) const
{
    // Without set-up lines the scale and offset are not known, so only the label is given.
    if (!known)
        return label(channel);
    const ScopeChannelSetup &c = channels[channel];
    // A channel that did not record gets its name without the unit, e.g. "CH2 off".
    if (!c.enabled)
        return name(channel) + QStringLiteral(" off");
    // With unit "rpm", scale 2 and offset 0.5 this gives "CH1 (rpm), scale 2, offset 0.5".
    return label(channel) + QStringLiteral(", scale %1, offset %2").arg(QString::fromLatin1(number(c.scale)),
                                                                        QString::fromLatin1(number(c.offset)));
}

QByteArray ScopeSetup::fileLines() const
{
    // readFileLine looks only at the key, so any number after the marker is accepted when reading
    // back.
    QByteArray out = QByteArray(Marker) + " 1\n";
    // Period and start are left out when they are not known, so a reader keeps its defaults of 0
    // and an invalid time.
    if (periodMs > 0)
        out += "#period-ms " + QByteArray::number(periodMs) + '\n';
    if (started.isValid())
        out += "#started " + started.toString(Qt::ISODate).toLatin1() + '\n';
    for (int c = 0; c < Channels; ++c) {
        // Keys run "#ch1" to "#ch4". readFileLine takes the channel from the one digit after
        // "#ch", so this layout reads back only while Channels stays below 10.
        const QByteArray key = "#ch" + QByteArray::number(c + 1);
        const ScopeChannelSetup &ch = channels[c];
        out += key + "-enabled " + (ch.enabled ? "1" : "0") + '\n';
        if (!ch.parameter.isEmpty())
            out += key + "-parameter " + encode(ch.parameter) + '\n';
        if (!ch.unit.isEmpty())
            out += key + "-unit " + encode(ch.unit) + '\n';
        out += key + "-scale " + number(ch.scale) + '\n';
        out += key + "-offset " + number(ch.offset) + '\n';
    }
    return out;
}

bool ScopeSetup::readFileLine(const char *begin, const char *end)
{
    // Trailing CR and blanks are cut so that CRLF files and trailing spaces do not end up in the
    // value.
    while (end > begin && (end[-1] == '\r' || end[-1] == ' '))
        --end;
    const QByteArray line(begin, int(end - begin));
    const int blank = line.indexOf(' ');
    const QByteArray key = blank < 0 ? line : line.left(blank);
    // Key and value are split at the first blank; the value is trimmed, and it is empty when the
    // line has no blank.
    const QByteArray value = blank < 0 ? QByteArray() : line.mid(blank + 1).trimmed();
    if (key == Marker) {
        known = true;
        return true;
    }
    if (key == "#period-ms") {
        // A negative or unreadable period becomes 0, the value meaning "not known".
        periodMs = qMax(0, value.toInt());
        return true;
    }
    if (key == "#started") {
        // An unreadable time leaves started invalid, as if the line were not there.
        started = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODate);
        return true;
    }
    // A channel key must read "#chN-field" with a single digit N; "#ch10-scale" has '0' at
    // position 4 and falls through to false.
    if (key.startsWith("#ch") && key.size() > 4 && key.at(4) == '-') {
        // For "#ch3-unit", key.at(3) is '3', so c is 2 and field is "unit".
        const int c = key.at(3) - '1';
        if (c < 0 || c >= Channels)
            return false;
        ScopeChannelSetup &ch = channels[c];
        const QByteArray field = key.mid(5);
        bool ok = true;
        if (field == "enabled") {
            // Anything but exactly "0", an empty value included, enables the channel.
            ch.enabled = value != "0";
        } else if (field == "parameter") {
            ch.parameter = decode(value);
        } else if (field == "unit") {
            ch.unit = decode(value);
        } else if (field == "scale" || field == "offset") {
            // A scale or offset that does not parse keeps the old value and makes the line count
            // as not a set-up line.
            const double v = value.toDouble(&ok);
            if (ok)
                (field == "scale" ? ch.scale : ch.offset) = v;
        } else {
            return false;
        }
        return ok;
    }
    return false;
}

QString ScopeSetup::baseName() const
{
    // The quoted 'scope_' is literal text in Qt's date format; the date and time that follow have
    // no separators, so the names sort by start time.
    return started.isValid() ? started.toString(QStringLiteral("'scope_'yyyyMMdd_HHmmss")) : QStringLiteral("scope");
}
