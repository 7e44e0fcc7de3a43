#pragma once
// Reading and writing a scope data file in one pass, and writing a recording
// as CSV.
//
// A data file has one line per sample: time in seconds, then CH1..CH4, split
// at blanks (or commas and tabs, so the CSV this program writes loads too;
// a first line without any number is a heading, not a row).  Lines starting with '#' are comments; the recording's set-up is
// kept in such lines before the rows (scopesetup.h).  The reader takes the
// first five fields of each line; a field that is not a number reads 0.  A
// line with fewer than five fields is skipped and counted, so rows never mix
// values of different lines, and blank lines are ignored.  A line with a
// value that is not finite (nan, inf) is skipped and counted.  A file with a
// NUL byte is not text and is refused, and so is one where more than half of
// the fields of its five-field lines are not numbers.  No widgets: runs on a
// worker thread.

#include "samplestore.h"
#include "scopesetup.h"

#include <QString>
#include <QStringList>
#include <atomic>

namespace ScopeFile {

constexpr int Fields = 5;
// A file is refused when more than this share of its fields is not numbers.
constexpr double MostlyNotNumbers = 0.5;

struct ReadResult {
    bool opened = false;
    QString error;              // why the file could not be read
    QString refusal;            // why its content is not taken (rows emptied)
    size_t rows = 0;
    size_t skippedLines = 0;    // non-blank lines with fewer than five fields
    size_t firstSkippedLine = 0; // 1-based
    size_t notNumbers = 0;      // fields that were not numbers, read as 0
    size_t fields = 0;          // fields of the five-field lines
    size_t notFinite = 0;       // lines skipped for a nan or inf
    size_t firstNotFiniteLine = 0;
    size_t backLine = 0;        // first line whose time is below the one before
    double backFrom = 0;        // the time before it, and its own
    double backTo = 0;
    ScopeSetup setup;
};

// Reads `path` into `out` (emptied first).  `bytesRead`, when given, follows
// the progress; `size` receives the file's size.
ReadResult read(const QString &path, SampleStore *out, std::atomic<qint64> *bytesRead = nullptr,
                qint64 *size = nullptr);

// The set-up lines, then one line per row: twenty blanks, then each value in
// "%.6e" followed by four blanks.  `rowsDone`, when given, follows the
// progress.  False with `error` set when the file cannot be written whole.
bool write(const QString &path, const ScopeSetup &setup, const SampleStore &samples, QString *error,
           std::atomic<qint64> *rowsDone = nullptr);

// One field as RFC 4180 wants it: quoted when it holds a comma, a quote or a
// line break, with quotes doubled.
QString csvField(const QString &text);

// Header cells, then the rows: time and four values, "." as decimal point,
// shortest exact notation, CR LF line ends.  False with `error` set when the
// file cannot be written.
bool writeCsv(const QString &path, const QStringList &header, const SampleStore &samples, QString *error,
              std::atomic<qint64> *rowsDone = nullptr);

} // namespace ScopeFile
