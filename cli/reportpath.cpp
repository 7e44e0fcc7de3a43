/*
 * Decides how a report reaches or leaves a path from what stat reports is there. Target::open
 * keeps only the path for a regular file or a name with nothing behind it, and Target::write then
 * hands that path straight to the writer callback. For a FIFO or character device, open holds a
 * descriptor; write has the callback fill a temporary file, copies its bytes into the descriptor
 * and closes it. readable does the reverse for input, draining a FIFO or device into a temporary
 * file that the caller's unique_ptr owns. checkWritable applies the same refusals without opening
 * anything.
 */
#include "reportpath.h"

#include "basefun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ReportPath {

namespace {

QString systemError(int code)
{
    // Decodes the C library's message with the local 8-bit encoding.
    return QString::fromLocal8Bit(std::strerror(code));
}

// What is at `path`, for a refusal: empty for what may be written or read
// (nothing there, a regular file, a FIFO, a character device).
QString unfit(const struct stat &st)
{
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("is a directory");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("is a socket; a report goes into a file, a FIFO or a device");
    if (S_ISBLK(st.st_mode))
        return QStringLiteral("is a block device; a report is not written over a disk");
    return QString();
}

// write may take fewer bytes than asked, so this loops until all are out. EINTR is retried, and a
// zero-byte write is reported as EIO so *error is never left at 0 on failure.
bool writeAll(int fd, const QByteArray &bytes, int *error)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = n < 0 ? errno : EIO;
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

Target::~Target()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool Target::open(const QString &path, QString *why)
{
    m_path = path;
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // Any stat failure, such as a name not yet taken, is handled like a regular file: m_fd stays
    // -1 and write() passes the path to the callback, which reports its own errors.
    if (::stat(name.constData(), &st) != 0 || S_ISREG(st.st_mode))
        return true; // a file of its own, replaced whole once written
    const QString refusal = unfit(st);
    if (!refusal.isEmpty()) {
        *why = QStringLiteral("%1 %2").arg(path, refusal);
        return false;
    }
    if (S_ISFIFO(st.st_mode)) {
        // Opening a FIFO to write waits for a reader; without one it is
        // given up after a while rather than waited on for ever.
        QElapsedTimer waited;
        waited.start();
        // POSIX makes a non-blocking write-only open of a FIFO fail with ENXIO while no reader has
        // it open. It is retried every 20 ms until FifoWaitMs (10 s) has passed, which is about
        // 500 tries.
        while ((m_fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
            if (errno != ENXIO) {
                *why = QStringLiteral("%1: %2").arg(path, systemError(errno));
                return false;
            }
            if (waited.elapsed() >= FifoWaitMs) {
                *why = QStringLiteral("%1 is a FIFO that nobody reads; gave up after %2 s")
                           .arg(path)
                           .arg(FifoWaitMs / 1000);
                return false;
            }
            ::usleep(20000);
        }
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
        // A reader that goes away is a write error, not the end of the program.
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }
    // Something other than a file, directory, socket, block device or FIFO is there, so it is
    // opened without O_CREAT. O_CLOEXEC keeps the descriptor out of child processes.
    m_fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
    if (m_fd < 0) {
        *why = QStringLiteral("%1: %2").arg(path, systemError(errno));
        return false;
    }
    return true;
}

bool Target::write(const std::function<bool(const QString &, QString *)> &write, QString *why)
{
    // No descriptor means a regular file or nothing at the path: the callback writes to the path
    // itself.
    if (m_fd < 0)
        return write(m_path, why);
    // QTemporaryFile replaces the XXXXXX with a unique name. The file is removed when `made` goes
    // out of scope on return.
    QTemporaryFile made(QDir::temp().filePath(QStringLiteral("ktsmart-cli-XXXXXX.txt")));
    if (!made.open()) {
        *why = QStringLiteral("no room for the report in %1: %2").arg(QDir::tempPath(), made.errorString());
        return false;
    }
    // Closed so that the callback can open the file by name. QTemporaryFile keeps the file on disk
    // until it is destroyed.
    made.close();
    if (!write(made.fileName(), why))
        return false;
    QFile back(made.fileName());
    if (!back.open(QIODevice::ReadOnly)) {
        *why = back.errorString();
        return false;
    }
    int error = 0;
    // The whole report is read into memory and then pushed through the descriptor.
    bool written = writeAll(m_fd, back.readAll(), &error);
    // A close error is reported only if the writes succeeded, so the first error is the one shown.
    // m_fd is reset afterwards so that the destructor does not close it a second time.
    if (::close(m_fd) != 0 && written) {
        written = false;
        error = errno;
    }
    m_fd = -1;
    if (!written)
        *why = QStringLiteral("%1: %2").arg(m_path, systemError(error));
    return written;
}

bool checkWritable(const QString &path, QString *why)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return true;
    const QString refusal = unfit(st);
    if (!refusal.isEmpty())
        *why = QStringLiteral("%1 %2").arg(path, refusal);
    return refusal.isEmpty();
}

QString readable(const QString &path, std::unique_ptr<QTemporaryFile> *source, QString *why)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // Unlike Target::open, a missing path is an error here, with ENOENT given its own wording.
    if (::stat(name.constData(), &st) != 0) {
        *why = errno == ENOENT ? QStringLiteral("%1: no such file").arg(path)
                               : QStringLiteral("%1: %2").arg(path, systemError(errno));
        return QString();
    }
    if (S_ISREG(st.st_mode))
        return path;
    const QString refusal = unfit(st);
    if (!refusal.isEmpty()) {
        *why = QStringLiteral("%1 %2").arg(path, refusal);
        return QString();
    }
    // A FIFO opened without waiting reads as empty until its writer comes:
    // its first bytes (or its end) are waited for, at most FifoWaitMs.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = QStringLiteral("%1: %2").arg(path, systemError(errno));
        return QString();
    }
    QByteArray content;
    QElapsedTimer waited;
    waited.start();
    bool started = false;
    for (;;) {
        struct pollfd p {fd, POLLIN, 0};
        // Before the first data arrives, the poll waits only for what is left of the overall
        // FifoWaitMs. For example, after 3 s with no data the next poll waits at most 7 s. Once
        // data has come, each poll allows a full FifoWaitMs of silence.
        const int limit = started ? FifoWaitMs : int(qMax<qint64>(0, FifoWaitMs - waited.elapsed()));
        // A poll result of 0 means the limit passed with nothing to read.
        const int ready = ::poll(&p, 1, limit);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            ::close(fd);
            *why = started ? QStringLiteral("%1: its writer sent nothing for %2 s").arg(path).arg(FifoWaitMs / 1000)
                           : QStringLiteral("%1: nobody wrote into it within %2 s").arg(path).arg(FifoWaitMs / 1000);
            return QString();
        }
        char buffer[65536];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // EAGAIN (poll woke but nothing was left to read) and EINTR both go back to polling.
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            *why = QStringLiteral("%1: %2").arg(path, systemError(error));
            return QString();
        }
        // End of input ends the loop. The content may be empty.
        if (n == 0)
            break; // the writer closed its end
        started = true;
        content.append(buffer, int(n));
        // The limit is checked after appending, so at most one 64 KiB buffer beyond
        // ConfigSizeLimit is ever held.
        if (content.size() > basefun::ConfigSizeLimit) {
            ::close(fd);
            *why = QStringLiteral("%1 gave more than %2 MB; no report is that long")
                       .arg(path)
                       .arg(basefun::ConfigSizeLimit / (1024 * 1024));
            return QString();
        }
    }
    ::close(fd);
    // reset drops any temporary file `source` held before. The copy lives as long as the caller
    // keeps the pointer, and only that long is the returned name valid.
    source->reset(new QTemporaryFile(QDir::temp().filePath(QStringLiteral("ktsmart-cli-XXXXXX.txt"))));
    // The flush puts the bytes into the file before another reader opens it by name.
    if (!(*source)->open() || (*source)->write(content) != content.size() || !(*source)->flush()) {
        *why = QStringLiteral("no room for a copy of %1 in %2").arg(path, QDir::tempPath());
        return QString();
    }
    return (*source)->fileName();
}

} // namespace ReportPath
