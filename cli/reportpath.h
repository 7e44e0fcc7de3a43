#pragma once
// Where the command line's reports go and come from.  A regular file (or a
// name not yet taken) is replaced whole once the new report is complete; a
// FIFO or a character device (/dev/null, a terminal) is written into
// directly, never replaced; a directory, a socket or a block device is
// refused with the reason.  A report read from a FIFO or a device is taken
// in once, with a bounded wait for its writer, so that a FIFO nobody writes
// gives up with a message instead of waiting for ever.

#include <QString>
#include <QTemporaryFile>
#include <functional>
#include <memory>

namespace ReportPath {

// How long a FIFO may wait for the other end.
constexpr int FifoWaitMs = 10000;

class Target
{
public:
    ~Target();
    // Checks `path` before anything is read from the drive: a FIFO waits
    // (at most FifoWaitMs) for its reader.  False with *why naming the path
    // and the reason.
    bool open(const QString &path, QString *why);
    // Writes the report: `write` makes it in the file it is given (a
    // regular file, replaced whole); for a FIFO or device that file is a
    // temporary one whose bytes are then passed on.
    bool write(const std::function<bool(const QString &file, QString *why)> &write, QString *why);

private:
    QString m_path;
    int m_fd = -1; // a FIFO or a device written into directly
};

// Whether a file may be written at `path` as it is (a recording that goes
// to the file as it comes): false, with *why naming the path and the
// reason, for a directory, a socket or a block device.
bool checkWritable(const QString &path, QString *why);

// The file to read the report at `path` from: `path` itself when it is a
// regular file, else a copy of what the FIFO or device gave (kept until
// `source` goes).  Empty with *why set when it cannot be read.
QString readable(const QString &path, std::unique_ptr<QTemporaryFile> *source, QString *why);

} // namespace ReportPath
