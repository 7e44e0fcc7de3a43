// Loading a scope data file of 1,000,000 rows: the scope's one-pass reader
// beside plain passes over the same file that read and convert every field
// without keeping anything, in the same run; and the column-at-a-time
// reading (the file re-read once per column) for comparison.  Prints
// figures; checks nothing.

#include "basefun.h"
#include "samplestore.h"
#include "scopefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// With 5 fields a row, this comes to five million conversions in each pass.
constexpr int Rows = 1000000;

// Each row is 20 spaces followed by five %e fields with 6 decimals, each followed by 4 spaces. If
// the file cannot be opened, nothing is written and every later pass reads nothing.
void writeFile(const QString &name)
{
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly))
        return;
    QByteArray chunk;
    for (int i = 0; i < Rows; ++i) {
        const double t = i * 0.01;
        // t grows to 9999.99 at the last row. The third value falls from 540 by at most 0.1 over
        // the whole run.
        const double v[4] = {25 + 25 * std::sin(t / 60), 8 + std::sin(t), 540 - 0.1 * i / Rows, 1450 * std::sin(t / 60)};
        chunk += "                    ";
        chunk += QByteArray::number(t, 'e', 6) + "    ";
        for (double x : v)
            chunk += QByteArray::number(x, 'e', 6) + "    ";
        chunk += '\n';
        // The data is written in pieces of about 4 MiB, so a million rows never sit in memory at
        // once.
        if (chunk.size() > (1 << 22)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
}

// Every line through a text stream, split into strings, each converted.
double textPass(const QString &name, double *sum)
{
    QElapsedTimer timer;
    timer.start();
    QFile f(name);
    f.open(QIODevice::ReadOnly | QIODevice::Text);
    QTextStream in(&f);
    QString line;
    while (in.readLineInto(&line)) {
        // Runs of spaces sit between the fields and in front of each row, so the empty parts have
        // to be skipped.
        const QVector<QStringRef> parts = line.splitRef(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QStringRef &p : parts)
            *sum += p.toDouble();
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

// Every field converted straight from the bytes, in blocks.
double bytePass(const QString &name, double *sum)
{
    QElapsedTimer timer;
    timer.start();
    QFile f(name);
    f.open(QIODevice::ReadOnly);
    QByteArray carry;
    while (true) {
        QByteArray block = f.read(1 << 22);
        if (block.isEmpty())
            break;
        // `carry` holds the unfinished last line of the previous block, so no field is split
        // across two blocks.
        block.prepend(carry);
        // If a block holds no newline, last is -1: the whole block becomes the carry and nothing
        // in it is parsed this time.
        const int last = block.lastIndexOf('\n');
        carry = block.mid(last + 1);
        const char *p = block.constData();
        const char *end = p + last + 1;
        while (p < end) {
            while (p < end && (*p == ' ' || *p == '\n' || *p == '\r'))
                ++p;
            const char *q = p;
            while (q < end && *q != ' ' && *q != '\n' && *q != '\r')
                ++q;
            if (q > p) {
                double v = 0;
                // The from_chars result is not checked; a field it cannot parse adds 0.
                std::from_chars(p, q, v);
                *sum += v;
            }
            p = q;
        }
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

double scopeRead(const QString &name, size_t *rows)
{
    // The store is built before the timer starts, so only ScopeFile::read is timed.
    SampleStore store;
    QElapsedTimer timer;
    timer.start();
    const ScopeFile::ReadResult r = ScopeFile::read(name, &store);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    *rows = r.rows;
    return ms;
}

double columnsRead(const QString &name, size_t *rows)
{
    basefun files;
    QElapsedTimer timer;
    timer.start();
    files.OpenDataFileRead(name);
    // Each column is stored at its own index. Column 0 is read last, and the row count is taken
    // from column 1.
    QVector<double> columns[5];
    for (int c : {1, 2, 3, 4, 0})
        columns[c] = files.ReadDataColumn(c);
    files.CloseDataFile();
    *rows = size_t(columns[1].size());
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    const QString name = dir.filePath("long.scope");
    writeFile(name);
    std::printf("scope data file: %d rows, %lld bytes\n", Rows, (long long)QFile(name).size());

    // Every pass adds its converted values into `sum`, and the checksum printed at the end depends
    // on all of them.
    double sum = 0;
    // One warm-up read so every pass finds the file in the page cache.
    bytePass(name, &sum);
    // Starting at 1e99, the first round's times always replace these values in std::min.
    double text = 1e99, bytes = 1e99, scope = 1e99;
    size_t rows = 0;
    // The three readers take turns within each round, so a slow moment hits one round rather than
    // one reader, and the best of three is kept.
    for (int round = 0; round < 3; ++round) {
        text = std::min(text, textPass(name, &sum));
        bytes = std::min(bytes, bytePass(name, &sum));
        scope = std::min(scope, scopeRead(name, &rows));
    }
    size_t columnRows = 0;
    // The column reader runs once, not best of three.
    const double columns = columnsRead(name, &columnRows);
    std::printf("plain pass, text stream + string split + toDouble: %8.1f ms\n", text);
    std::printf("plain pass, bytes + from_chars:                    %8.1f ms\n", bytes);
    std::printf("scope load (one pass, into the recording):         %8.1f ms  (%zu rows)\n", scope, rows);
    // A ratio above 1 means the scope load is slower than that plain pass.
    std::printf("  = %.2f x the byte pass, %.2f x the text-stream pass (best of 3 each)\n", scope / bytes,
                scope / text);
    std::printf("column at a time, file re-read per column:         %8.1f ms  (%zu rows)\n", columns, columnRows);
    std::printf("(checksum %g)\n", sum);
    return 0;
}
