#pragma once
// Reading a scope data file in one pass, and writing a recording as CSV.
//
// A data file has one line per sample: time in seconds, then CH1..CH4, split
// at blanks.  The reader takes the first five fields of each line; a field
// that is not a number reads 0.  A line with fewer than five fields is
// skipped and counted, so rows never mix values of different lines, and
// blank lines are ignored.  No widgets: runs on a worker thread.

#include "samplestore.h"

#include <QString>
#include <QStringList>
#include <atomic>

namespace ScopeFile {

constexpr int Fields = 5;

struct ReadResult {
    bool opened = false;
    QString error;              // why the file could not be read
    size_t rows = 0;
    size_t skippedLines = 0;    // non-blank lines with fewer than five fields
    size_t firstSkippedLine = 0; // 1-based
    size_t notNumbers = 0;      // fields that were not numbers, read as 0
};

// Reads `path` into `out` (emptied first).  `bytesRead`, when given, follows
// the progress; `size` receives the file's size.
ReadResult read(const QString &path, SampleStore *out, std::atomic<qint64> *bytesRead = nullptr,
                qint64 *size = nullptr);

// One field as RFC 4180 wants it: quoted when it holds a comma, a quote or a
// line break, with quotes doubled.
QString csvField(const QString &text);

// Header cells, then the rows: time and four values, "." as decimal point,
// shortest exact notation, CR LF line ends.  False with `error` set when the
// file cannot be written.
bool writeCsv(const QString &path, const QStringList &header, const SampleStore &samples, QString *error);

} // namespace ScopeFile
