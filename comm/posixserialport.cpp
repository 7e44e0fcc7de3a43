#include "posixserialport.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

speed_t speedFor(int baud)
{
    switch (baud) {
    case 110: return B110;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B9600;
    }
}

tcflag_t sizeFor(int dataBits)
{
    switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

} // namespace

std::unique_ptr<SerialPort> SerialPort::createSystemPort()
{
    return std::make_unique<PosixSerialPort>();
}

PosixSerialPort::~PosixSerialPort()
{
    if (isOpen())
        close();
}

namespace {

// When the pseudo-terminal a /dev/pts path names was made (its node's change
// time), or -1 when the path is not such a terminal.
qint64 ptyBirth(const QByteArray &path)
{
    if (!path.startsWith("/dev/pts/"))
        return -1;
    struct stat st {};
    if (stat(path.constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return -1;
    return qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

} // namespace

bool PosixSerialPort::open(const QString &device)
{
    if (isOpen())
        close();
    if (device != m_device)
        m_ptyKnown = false;
    m_device = device;
    m_saved = false;
    const QByteArray path = device.toLocal8Bit();
    const qint64 born = ptyBirth(path);
    // A terminal of another program now has this number: ours is gone.
    if (m_ptyKnown && born >= 0 && born != m_ptyBornNs) {
        setSystemError(ENOENT);
        return false;
    }
    // Non-blocking, so neither open nor a read waits on the modem lines; all
    // waiting is done by poll() with a limit.
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        setSystemError(errno);
        return false;
    }
    if (!isatty(fd)) {
        setSystemError(ENOTTY);
        ::close(fd);
        return false;
    }
    // TIOCEXCL keeps out other users' opens; root passes it, so an advisory
    // lock makes a second opener in our own programs fail as well.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno == EWOULDBLOCK ? EBUSY : errno;
        setSystemError(code);
        ::close(fd);
        return false;
    }
    ioctl(fd, TIOCEXCL);
    m_fd = fd;
    if (born >= 0 && !m_ptyKnown) {
        m_ptyKnown = true;
        m_ptyBornNs = born;
    }
    // A freshly opened port starts empty, as it does on a real UART.
    tcflush(m_fd, TCIFLUSH);
    return true;
}

bool PosixSerialPort::saveSettings()
{
    if (!isOpen()) {
        setSystemError(EBADF);
        return false;
    }
    if (tcgetattr(m_fd, &m_savedSettings) != 0) {
        setSystemError(errno);
        return false;
    }
    m_saved = true;
    return true;
}

bool PosixSerialPort::applySettings(const SerialSettings &settings)
{
    if (!isOpen()) {
        setSystemError(EBADF);
        return false;
    }
    if (!isStandardBaud(settings.baud)) {
        std::printf("WARNING Unknown baud rate %d for %s (B9600 used)\n", settings.baud,
                    m_device.toLocal8Bit().constData());
        std::fflush(stdout);
    }
    struct termios t {};
    if (tcgetattr(m_fd, &t) != 0) {
        setSystemError(errno);
        return false;
    }
    const speed_t speed = speedFor(settings.baud);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);

    // CRTSCTS is left as found: the handshake lines are the adapter's business.
    t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD);
    t.c_cflag |= CLOCAL | CREAD | sizeFor(settings.dataBits);
    if (settings.stopBits != 1)
        t.c_cflag |= CSTOPB;

    // Binary: no translation, no break or parity marks, no XON/XOFF.
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    if (settings.parity == 'N') {
        t.c_iflag |= IGNPAR;
    } else {
        t.c_iflag &= ~IGNPAR;
        t.c_iflag |= INPCK;
        t.c_cflag |= PARENB;
        if (settings.parity != 'E')
            t.c_cflag |= PARODD;
    }
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // Reads never block in the driver; poll() does the waiting.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;

    if (tcsetattr(m_fd, TCSANOW, &t) != 0) {
        setSystemError(errno);
        return false;
    }
    return true;
}

bool PosixSerialPort::currentSettings(SerialSettings *settings) const
{
    struct termios t {};
    if (!isOpen() || tcgetattr(m_fd, &t) != 0)
        return false;
    static const struct { speed_t speed; int baud; } speeds[] = {
        {B110, 110}, {B300, 300}, {B600, 600}, {B1200, 1200}, {B2400, 2400}, {B4800, 4800},
        {B9600, 9600}, {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200}};
    settings->baud = 0;
    for (const auto &s : speeds) {
        if (cfgetospeed(&t) == s.speed)
            settings->baud = s.baud;
    }
    const tcflag_t size = t.c_cflag & CSIZE;
    settings->dataBits = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
    settings->stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    settings->parity = !(t.c_cflag & PARENB) ? 'N' : (t.c_cflag & PARODD) ? 'O' : 'E';
    return true;
}

int PosixSerialPort::read(quint8 *buffer, int maximum, int waitMs)
{
    if (!isOpen()) {
        setSystemError(EBADF);
        return -1;
    }
    if (maximum <= 0)
        return 0;
    struct pollfd p {m_fd, POLLIN, 0};
    int r;
    do {
        r = poll(&p, 1, waitMs);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        setSystemError(errno);
        return -1;
    }
    if (r == 0)
        return 0;
    if (p.revents & POLLNVAL) {
        setSystemError(EBADF);
        return -1;
    }
    const ssize_t n = ::read(m_fd, buffer, size_t(maximum));
    if (n > 0)
        return int(n);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return 0;
    // Readable but nothing to read: the far side hung up.
    setSystemError(n < 0 ? errno : EIO);
    return -1;
}

int PosixSerialPort::write(const quint8 *data, int length)
{
    if (!isOpen()) {
        setSystemError(EBADF);
        return -1;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(WriteLimitMs);
    int done = 0;
    while (done < length) {
        const ssize_t n = ::write(m_fd, data + done, size_t(length - done));
        if (n > 0) {
            done += int(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            setSystemError(errno);
            return -1;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            setSystemError(ETIMEDOUT);
            return -1;
        }
        struct pollfd p {m_fd, POLLOUT, 0};
        if (poll(&p, 1, int(left)) < 0 && errno != EINTR) {
            setSystemError(errno);
            return -1;
        }
    }
    return done;
}

void PosixSerialPort::discardInput()
{
    if (isOpen())
        tcflush(m_fd, TCIFLUSH);
}

bool PosixSerialPort::restoreSettings()
{
    if (!isOpen() || !m_saved) {
        setSystemError(EBADF);
        return false;
    }
    if (tcsetattr(m_fd, TCSANOW, &m_savedSettings) != 0) {
        setSystemError(errno);
        return false;
    }
    return true;
}

bool PosixSerialPort::close()
{
    if (!isOpen()) {
        setSystemError(EBADF);
        return false;
    }
    // The exclusive mark outlives the descriptor on some drivers.
    ioctl(m_fd, TIOCNXCL);
    const int fd = m_fd;
    m_fd = -1;
    m_saved = false;
    if (::close(fd) != 0) {
        setSystemError(errno);
        return false;
    }
    return true;
}
