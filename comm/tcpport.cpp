/*
 * Carries a Modbus TCP byte stream over a non-blocking socket held in m_fd, which is -1 whenever
 * the port is closed. open parses HOST[:PORT] with splitAddress and hands over to connectTo, which
 * tries each resolved address against one shared deadline. read and write wait with poll before
 * each recv or send. A hard error, a closed peer or a stalled write goes through fault, which
 * records the cause and closes the socket, so isOpen turns false until open succeeds again.
 */
#include "tcpport.h"

#include <QRegularExpression>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Waits for `events` on `fd` up to `waitMs`, through signals.
int pollFor(int fd, short events, int waitMs, short *revents)
{
    struct pollfd p {fd, events, 0};
    int r;
    do {
        r = ::poll(&p, 1, waitMs);
    } while (r < 0 && errno == EINTR);
    *revents = p.revents;
    return r;
}

} // namespace

TcpPort::~TcpPort()
{
    close();
}

bool TcpPort::splitAddress(const QString &address, QString *host, int *port)
{
    // Either a bracketed host (any text without "]", for IPv6) or a host without colons or
    // brackets, then an optional port of one to five digits: "[::1]:1502" gives "::1" and 1502,
    // "plc" gives 502, and "a:b:c" does not match.
    static const QRegularExpression form(QStringLiteral("^(?:\\[([^\\]]+)\\]|([^:\\[\\]]+))(?::(\\d{1,5}))?$"));
    const QRegularExpressionMatch m = form.match(address.trimmed());
    if (!m.hasMatch())
        return false;
    *host = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
    *port = m.captured(3).isEmpty() ? DefaultPort : m.captured(3).toInt();
    // Five digits can still leave the range: "plc:99999" matches the pattern but is refused here,
    // as is "plc:0".
    return !host->isEmpty() && *port >= 1 && *port <= 65535;
}

void TcpPort::fault(int code, const QString &text)
{
    setError(code, text);
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool TcpPort::open(const QString &device)
{
    close();
    QString host;
    int port = 0;
    if (!splitAddress(device, &host, &port)) {
        setError(EINVAL, QStringLiteral("\"%1\" is not HOST or HOST:PORT").arg(device));
        return false;
    }
    return connectTo(host, port);
}

bool TcpPort::connectTo(const QString &host, int port)
{
    struct addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo *found = nullptr;
    const int looked = getaddrinfo(host.toLocal8Bit().constData(), QByteArray::number(port).constData(), &hints, &found);
    if (looked != 0) {
        setError(EHOSTUNREACH, QStringLiteral("host %1 not found (%2)").arg(host, QString::fromLocal8Bit(gai_strerror(looked))));
        return false;
    }
    using Clock = std::chrono::steady_clock;
    // One deadline covers every candidate: with the default 2000 ms, a first address that takes
    // 1500 ms to fail leaves 500 ms for the rest.
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_connectTimeoutMs);
    int lastError = ETIMEDOUT;
    for (struct addrinfo *a = found; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (r != 0 && errno == EINPROGRESS) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            short revents = 0;
            const int ready = pollFor(fd, POLLOUT, int(qMax<qint64>(0, left)), &revents);
            // If poll times out or fails, soError stays ETIMEDOUT and the candidate counts as
            // timed out; SO_ERROR holds the connect result only once the socket became writable.
            int soError = ETIMEDOUT;
            socklen_t size = sizeof soError;
            if (ready > 0)
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &size);
            r = soError == 0 ? 0 : -1;
            errno = soError;
        }
        if (r == 0) {
            const int on = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            m_fd = fd;
            freeaddrinfo(found);
            return true;
        }
        lastError = errno;
        ::close(fd);
    }
    freeaddrinfo(found);
    // The last candidate's error decides the message, so the reachability hint appears only when
    // that one ended by timing out.
    if (lastError == ETIMEDOUT)
        setError(ETIMEDOUT, QStringLiteral("no connection within %1 ms (is the host reachable?)").arg(m_connectTimeoutMs));
    else
        setSystemError(lastError);
    return false;
}

int TcpPort::read(quint8 *buffer, int maximum, int waitMs)
{
    if (!isOpen()) {
        setError(ENOTCONN, QStringLiteral("not connected"));
        return -1;
    }
    short revents = 0;
    const int ready = pollFor(m_fd, POLLIN, waitMs, &revents);
    if (ready < 0) {
        fault(errno, QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    // A timeout and a zero maximum both return 0, just like "no data yet", and the socket stays
    // open.
    if (ready == 0 || maximum <= 0)
        return 0;
    const ssize_t n = ::recv(m_fd, buffer, size_t(maximum), 0);
    if (n == 0) {
        fault(ECONNRESET, QStringLiteral("the server closed the connection"));
        return -1;
    }
    if (n < 0) {
        if (errno == EAGAIN || errno == EINTR)
            return 0;
        fault(errno, QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    return int(n);
}

int TcpPort::write(const quint8 *data, int length)
{
    if (!isOpen()) {
        setError(ENOTCONN, QStringLiteral("not connected"));
        return -1;
    }
    using Clock = std::chrono::steady_clock;
    // The limit covers the whole call, not each send, so a server that takes a few bytes at a time
    // still cannot hold the caller past it.
    const auto deadline = Clock::now() + std::chrono::milliseconds(WriteLimitMs);
    int done = 0;
    while (done < length) {
        // MSG_NOSIGNAL keeps a send to a closed peer from raising SIGPIPE; the send fails with an
        // error that goes to fault.
        const ssize_t n = ::send(m_fd, data + done, size_t(length - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += int(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            fault(errno, QString::fromLocal8Bit(std::strerror(errno)));
            return -1;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        short revents = 0;
        if (left <= 0 || pollFor(m_fd, POLLOUT, int(left), &revents) <= 0) {
            fault(ETIMEDOUT, QStringLiteral("the server takes no more data"));
            return -1;
        }
    }
    return length;
}

bool TcpPort::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    return true;
}
