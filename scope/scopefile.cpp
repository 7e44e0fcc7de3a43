/*
 * Reads a scope data file into a SampleStore in 4 MiB blocks, splits each block into lines and
 * each line into fields, and writes a store back either in the padded "%.6e" format or as CSV.
 * While reading, `read` carries an unfinished line from one block into the next, so a line cut
 * between two blocks is still parsed whole. It tallies skipped, non-numeric and non-finite lines
 * in the ReadResult and notes the first step back in time. A refusal or a read error empties the
 * store. Both writers fill a buffer, write it out each time it passes 1 MiB, and then publish the
 * rows done so far.
 */
#include "scopefile.h"

#include <QFile>
#include <QLocale>
#include <cstdio>
#include <charconv>
#include <cmath>
#include <cstring>

namespace ScopeFile {

namespace {

// A whole field as a decimal number; 0 (and `ok` false) when it is not one.
double toNumber(const char *begin, const char *end, bool *ok)
{
    // std::from_chars rejects a leading '+', so one is stepped over here; "+1.5" then reads 1.5.
    if (begin < end && *begin == '+')
        ++begin;
    double value = 0;
    // from_chars ignores the locale, so the decimal point is always '.'. The field is taken only
    // when the number uses all of it: "1.5V" is not ok and reads 0.
    const auto result = std::from_chars(begin, end, value);
    *ok = result.ec == std::errc() && result.ptr == end;
    return *ok ? value : 0.0;
}

// 1 << 22 is 4194304 bytes per read.
constexpr qint64 BlockBytes = 1 << 22;

} // namespace

ReadResult read(const QString &path, SampleStore *out, std::atomic<qint64> *bytesRead, qint64 *size)
{
    ReadResult result;
    out->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    result.opened = true;
    if (size)
        *size = file.size();

    QByteArray pending; // the unfinished line of the previous block
    size_t lineNumber = 0;
    qint64 done = 0;
    bool havePrevious = false;
    bool sawLine = false; // a line with fields, other than set-up lines
    double previousTime = 0;
    // lineNumber counts every line, including set-up lines and blank ones, so the numbers stored
    // in ReadResult are the file's own 1-based line numbers.
    const auto parseLine = [&](const char *p, const char *end) {
        ++lineNumber;
        const char *fieldStart[Fields];
        const char *fieldEnd[Fields];
        int fields = 0;
        // Leading blanks are skipped before the '#' test, so "  # ..." is still a set-up line.
        while (p < end && (*p == ' ' || *p == '\r'))
            ++p;
        if (p < end && *p == '#') {
            result.setup.readFileLine(p, end);
            return;
        }
        // Blanks part the fields, and so do the commas and tabs of the CSV
        // this program writes.
        const auto separates = [](char c) { return c == ' ' || c == '\r' || c == ',' || c == '\t'; };
        // At most Fields fields are collected from a line, and any fields after the fifth are
        // ignored.
        while (p < end && fields < Fields) {
            while (p < end && separates(*p))
                ++p;
            if (p == end)
                break;
            fieldStart[fields] = p;
            while (p < end && !separates(*p))
                ++p;
            fieldEnd[fields++] = p;
        }
        // A blank line returns here before the header test, so it neither counts as skipped nor
        // uses up the first-line check.
        if (fields == 0)
            return;
        // A first line without a single number heads the columns (the CSV's
        // header): it is no row.
        if (!sawLine) {
            // sawLine is set by the first line that has fields, whether or not that line holds a
            // number, so the header test runs only once. The loop below stops at the first field
            // that is a number.
            sawLine = true;
            bool anyNumber = false;
            for (int f = 0; f < fields && !anyNumber; ++f)
                toNumber(fieldStart[f], fieldEnd[f], &anyNumber);
            if (!anyNumber)
                return;
        }
        if (fields < Fields) {
            // The post-increment test records the line number only for the first short line.
            if (result.skippedLines++ == 0)
                result.firstSkippedLine = lineNumber;
            return;
        }
        double v[Fields];
        bool finite = true;
        // Every field is parsed. A field that is not a number counts toward notNumbers and stays 0
        // in the row. "nan" and "inf" parse as numbers but fail the finiteness test.
        for (int f = 0; f < Fields; ++f) {
            bool ok = false;
            v[f] = toNumber(fieldStart[f], fieldEnd[f], &ok);
            if (!ok)
                ++result.notNumbers;
            finite = finite && std::isfinite(v[f]);
        }
        // This count is added before the finiteness test, so lines skipped for nan or inf still
        // count in the share checked at the end.
        result.fields += Fields;
        if (!finite) {
            if (result.notFinite++ == 0)
                result.firstNotFiniteLine = lineNumber;
            return;
        }
        // Only the first backward step in time is recorded, and the row is appended anyway.
        if (havePrevious && v[0] < previousTime && result.backLine == 0) {
            result.backLine = lineNumber;
            result.backFrom = previousTime;
            result.backTo = v[0];
        }
        havePrevious = true;
        previousTime = v[0];
        out->appendRow(v[0], v + 1);
    };

    QByteArray block;
    while (true) {
        block = file.read(BlockBytes);
        if (block.isEmpty())
            break;
        // A NUL byte anywhere in a block refuses the whole file, including rows already read.
        if (block.contains('\0')) {
            result.refusal = QStringLiteral("it is not a text file");
            out->clear();
            return result;
        }
        done += block.size();
        const char *p = block.constData();
        const char *end = p + block.size();
        // The pending line is finished by the first newline of this block. When the block has no
        // newline at all, the whole block joins the pending line.
        if (!pending.isEmpty()) {
            const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            if (!nl) {
                pending.append(p, int(end - p));
                continue;
            }
            pending.append(p, int(nl - p));
            parseLine(pending.constData(), pending.constData() + pending.size());
            pending.clear();
            p = nl + 1;
        }
        while (p < end) {
            const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            if (!nl) {
                // The tail after the last newline waits for the next block.
                pending = QByteArray(p, int(end - p));
                break;
            }
            parseLine(p, nl);
            p = nl + 1;
        }
        if (bytesRead)
            bytesRead->store(done);
    }
    // A read error found after the loop discards everything read so far.
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        out->clear();
        return result;
    }
    // This parses a final line that has no trailing newline.
    if (!pending.isEmpty())
        parseLine(pending.constData(), pending.constData() + pending.size());
    // For example, ten five-field lines make 50 fields: 26 non-numbers are refused, while 25 are
    // kept.
    if (result.fields > 0 && double(result.notNumbers) > MostlyNotNumbers * double(result.fields)) {
        result.refusal = QStringLiteral("%1 of its %2 fields are not numbers").arg(result.notNumbers).arg(result.fields);
        out->clear();
        return result;
    }
    // rows is set only on success, and every failure path leaves it at 0.
    result.rows = out->rows();
    return result;
}

bool write(const QString &path, const ScopeSetup &setup, const SampleStore &samples, QString *error,
           std::atomic<qint64> *rowsDone)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = file.errorString();
        return false;
    }
    // The set-up lines come first. The reserve covers the 1 MiB threshold plus about one row past
    // it.
    QByteArray buffer = setup.fileLines();
    buffer.reserve((1 << 20) + 256);
    char cell[64];
    const size_t n = samples.rows();
    bool ok = true;
    for (size_t i = 0; i < n && ok; ++i) {
        // Each row is twenty blanks followed by each value as "%.6e" and four blanks. A double
        // takes at most 14 characters in this form, well within the 64-byte cell.
        buffer += "                    ";
        for (int f = 0; f < Fields; ++f) {
            const double v = f == 0 ? samples.time(i) : samples.value(f - 1, i);
            const int len = std::snprintf(cell, sizeof cell, "%.6e    ", v);
            buffer.append(cell, len);
        }
        buffer += '\n';
        // When a write is short, ok becomes false, the loop ends, and the error is reported below.
        if (buffer.size() > (1 << 20)) {
            ok = file.write(buffer) == buffer.size();
            buffer.clear();
            if (rowsDone)
                rowsDone->store(qint64(i + 1));
        }
    }
    // This writes the remainder of the buffer, which may be only the set-up lines when the store
    // is empty.
    if (!ok || file.write(buffer) != buffer.size() || !file.flush()) {
        *error = file.errorString();
        return false;
    }
    // The close is checked separately because closing can report a write error of its own.
    file.close();
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    return true;
}

QString csvField(const QString &text)
{
    // A field is returned as it stands unless it holds a comma, a quote, CR or LF.
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool writeCsv(const QString &path, const QStringList &header, const SampleStore &samples, QString *error,
              std::atomic<qint64> *rowsDone)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = file.errorString();
        return false;
    }
    QStringList cells;
    for (const QString &h : header)
        cells << csvField(h);
    // The header line is encoded as UTF-8 and ends in CR LF like the rows.
    QByteArray buffer = cells.join(QLatin1Char(',')).toUtf8() + "\r\n";
    // FloatingPointShortest gives the fewest digits that read back to the same double, and
    // QByteArray::number always uses '.'.
    const auto number = [](double v) { return QByteArray::number(v, 'g', QLocale::FloatingPointShortest); };
    const size_t n = samples.rows();
    for (size_t i = 0; i < n; ++i) {
        buffer += number(samples.time(i));
        for (int c = 0; c < SampleStore::Channels; ++c) {
            buffer += ',';
            buffer += number(samples.value(c, i));
        }
        buffer += "\r\n";
        if (buffer.size() > (1 << 20)) {
            if (file.write(buffer) != buffer.size())
                break;
            buffer.clear();
            if (rowsDone)
                rowsDone->store(qint64(i + 1));
        }
    }
    if (file.write(buffer) != buffer.size() || !file.flush()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace ScopeFile
