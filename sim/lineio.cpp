/*
 * Implements the system side the serve loops share: a signal handler that only raises g_stop, a
 * sleep that checks that flag at least every 50 ms, a paced writer built on that sleep, and the
 * pseudo-terminal with its link. Terminal::open creates the master, opens and holds the slave,
 * makes both raw and only then makes the link. Terminal::close removes the link and closes both
 * sides; it resets the descriptors to -1 and m_linked to false, so a second call, as from the
 * destructor, does nothing. sleepUntil and writePaced both return early once g_stop is set.
 */
#include "lineio.h"

#include "options.h"
#include "simcore.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

volatile std::sig_atomic_t g_stop = 0;

namespace {

void onSignal(int)
{
    // The handler only stores the flag; the loops notice it at their next check.
    g_stop = 1;
}

// Makes `link` point at the terminal.  An existing file is never replaced,
// nor a link to a terminal that still exists (another drivesim may serve
// it); a dangling link from an earlier run is.
bool makeLink(const QString &link, const QByteArray &target)
{
    const QByteArray name = QFile::encodeName(link);
    struct stat st {};
    // lstat looks at the link itself; the stat below follows it, so success there means the link
    // still leads to an existing file.
    if (lstat(name.constData(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            fail(QStringLiteral("%1 exists and is not a link; not replacing it").arg(link));
            return false;
        }
        if (stat(name.constData(), &st) == 0) {
            fail(QStringLiteral("%1 already points to a terminal: is another drivesim running? "
                                "Remove the link or choose another --link")
                     .arg(link));
            return false;
        }
        // Only a dangling link gets here; it is removed so that symlink below can succeed.
        unlink(name.constData());
    }
    if (symlink(target.constData(), name.constData()) != 0) {
        fail(QStringLiteral("cannot make the link %1: %2").arg(link, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    return true;
}

void removeLink(const QString &link, const QByteArray &target)
{
    const QByteArray name = QFile::encodeName(link);
    char buffer[256] = {};
    // readlink writes no terminating NUL, so n gives the length. The link is removed only while it
    // still points at this terminal's slave, so a link some other run has made since is left
    // alone.
    const ssize_t n = readlink(name.constData(), buffer, sizeof buffer - 1);
    if (n > 0 && QByteArray(buffer, int(n)) == target)
        unlink(name.constData());
}

} // namespace

void installStopSignals()
{
    // sa_flags stays zero, without SA_RESTART, so a blocking call the signal interrupts returns
    // EINTR instead of resuming.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    // With SIGPIPE ignored, a write to a closed socket or terminal returns an error instead of
    // ending the process.
    signal(SIGPIPE, SIG_IGN);
}

void sleepUntil(Clock::time_point until)
{
    while (!g_stop) {
        const auto left = until - Clock::now();
        if (left <= Clock::duration::zero())
            return;
        // Capping each sleep at 50 ms bounds how long a stop signal waits: a 2 s delay becomes 40
        // slices, each followed by a g_stop check.
        const auto slice = std::min<Clock::duration>(left, std::chrono::milliseconds(50));
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(slice).count();
        struct timespec ts {time_t(ns / 1000000000), long(ns % 1000000000)};
        nanosleep(&ts, nullptr);
    }
}

bool writePaced(int fd, const QByteArray &bytes, double characterSeconds)
{
    const auto start = Clock::now();
    const auto character = std::chrono::duration<double>(characterSeconds);
    int sent = 0;
    while (sent < bytes.size() && !g_stop) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        // Byte k is due once k + 1 character times have passed. Example: at 19200 baud and 8N1 a
        // character takes 10/19200 s, about 0.52 ms; after 2.1 ms due is 4, so bytes 0 to 3 go out
        // in one write.
        const int due = std::min<int>(bytes.size(), int(elapsed / characterSeconds));
        if (due > sent) {
            if (!writeAll(fd, bytes.constData() + sent, due - sent, &g_stop))
                return false;
            sent = due;
        } else {
            // Sleeps until the next byte, byte `sent`, falls due.
            sleepUntil(start + std::chrono::duration_cast<Clock::duration>(character * (sent + 1)));
        }
    }
    // Also false when a stop signal ended the write partway.
    return sent == bytes.size();
}

void Terminal::close()
{
    // The link is removed while m_slaveName still holds the path it must point to.
    if (m_linked)
        removeLink(m_link, m_slaveName);
    m_linked = false;
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_slave = m_master = -1;
}

bool Terminal::open(const QString &link)
{
    // O_NONBLOCK on the master lets the keypad loop drain what a master wrote without blocking
    // once nothing is left.
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        fail(QStringLiteral("no pseudo-terminal: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    // The name is copied at once into m_slaveName for the link and for close.
    m_slaveName = QByteArray(ptsname(m_master));
    // Holding the slave side open keeps the terminal alive between masters
    // and leaves it raw for whoever opens it next.
    m_slave = ::open(m_slaveName.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0) {
        fail(QStringLiteral("cannot open %1: %2")
                 .arg(QString::fromLocal8Bit(m_slaveName), QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    struct termios t {};
    // Both sides raw: no echo, line editing or CR/LF translation touches the Modbus bytes.
    tcgetattr(m_slave, &t);
    cfmakeraw(&t);
    tcsetattr(m_slave, TCSANOW, &t);
    tcgetattr(m_master, &t);
    cfmakeraw(&t);
    tcsetattr(m_master, TCSANOW, &t);
    m_link = link;
    // When the link cannot be made, open returns false with both sides still open; close, or the
    // destructor, releases them.
    m_linked = makeLink(link, m_slaveName);
    return m_linked;
}

} // namespace sim
