// Modbus TCP on 127.0.0.1:port: each ADU becomes the serial frame the
// drives answer (unit, PDU, CRC), its answer goes back with the request's
// MBAP header.  Bytes that are no MBAP header end that connection.

#include "modbusframe.h"
#include "serve.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sim {
namespace {

// One connection: bytes received and not yet a whole ADU.
struct TcpClient
{
    // Set to -1 once the connection is closed; the client is removed at the end of the round.
    int fd = -1;
    QByteArray pending;
};

// Transaction id, protocol id and length, two bytes each; the unit id that follows is counted in
// the length and becomes the first byte of the serial frame.
constexpr int MbapLength = 6;

} // namespace

int serveTcp(Line &line, const Options &o)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // SO_REUSEADDR lets a restarted drivesim bind the port again while earlier connections are
    // still in TIME_WAIT.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    struct sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(o.tcpPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(listener, 8) != 0) {
        fail(QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(o.tcpPort).arg(QString::fromLocal8Bit(std::strerror(errno))));
        if (listener >= 0)
            close(listener);
        return 1;
    }
    std::printf("drivesim: %s, %d parameters of %s (motor in group %d), on Modbus TCP 127.0.0.1:%d%s\n",
                qPrintable(line.slavesText()), line.stations().front()->drive.parameterCount(),
                QFileInfo(o.catalogue).fileName().toLocal8Bit().constData(), o.monitorGroup, o.tcpPort,
                line.faultsText().toLocal8Bit().constData());
    std::fflush(stdout);
    line.printStations();

    std::vector<TcpClient> clients;
    // Answers not yet due (a delay, the late fault): when, to whom, what.
    std::multimap<Clock::time_point, std::pair<int, QByteArray>> queued;
    auto send = [](int fd, const QByteArray &adu) { writeAll(fd, adu.constData(), adu.size(), &g_stop); };
    while (!g_stop) {
        // The multimap is ordered by due time, so answers leave earliest first, and those due at
        // the same time leave in the order queued.
        while (!queued.empty() && queued.begin()->first <= Clock::now()) {
            send(queued.begin()->second.first, queued.begin()->second.second);
            queued.erase(queued.begin());
        }
        std::vector<struct pollfd> fds{{listener, POLLIN, 0}};
        for (const TcpClient &c : clients)
            fds.push_back({c.fd, POLLIN, 0});
        int waitMs = 500;
        if (!queued.empty()) {
            const auto due = std::chrono::duration_cast<std::chrono::milliseconds>(queued.begin()->first - Clock::now());
            // Waits at most until the first queued answer is due, plus 1 ms because the cast
            // rounds down: 12.4 ms left gives 12, so poll waits 13.
            waitMs = std::max(0, std::min<int>(waitMs, int(due.count()) + 1));
        }
        // A timeout or an interrupted poll goes back to the stop check and the queue.
        if (poll(fds.data(), nfds_t(fds.size()), waitMs) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0) {
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                clients.push_back({fd, {}});
            }
        }
        // fds was built before accept, so fds[k] still matches clients[k - 1]; a client just
        // accepted sits at the end and is first polled next round.
        for (size_t k = 1; k < fds.size(); ++k) {
            if (!fds[k].revents)
                continue;
            TcpClient &c = clients[k - 1];
            char buffer[512];
            const ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
            // EAGAIN or EINTR reads nothing but keeps the connection; whatever is already pending
            // is still parsed below.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                close(c.fd);
                c.fd = -1;
                continue;
            }
            if (n > 0)
                c.pending.append(buffer, int(n));
            // More than six bytes guarantees that the length field at bytes 4 and 5 can be read.
            while (c.fd >= 0 && c.pending.size() > MbapLength) {
                const auto be16 = [&](int at) { return (quint8(c.pending.at(at)) << 8) | quint8(c.pending.at(at + 1)); };
                const int length = be16(4);
                // A non-zero protocol id or a length outside 2..254 (unit plus at least a function
                // code) leaves no way to find the next ADU, so the connection is closed.
                if (be16(2) != 0 || length < 2 || length > 254) {
                    close(c.fd);
                    c.fd = -1;
                    break;
                }
                // The ADU is not complete yet; its bytes stay pending until more arrive.
                if (c.pending.size() < MbapLength + length)
                    break;
                const QByteArray header = c.pending.left(MbapLength);
                QByteArray frame = c.pending.mid(MbapLength, length);
                c.pending.remove(0, MbapLength + length);
                // A CRC is added so the Line parses the ADU as a serial frame. Example: length 6
                // gives the unit id and a 5-byte PDU, an 8-byte frame with its CRC.
                const quint16 crc = modbus::crc16(reinterpret_cast<const quint8 *>(frame.constData()), frame.size());
                frame.append(char(crc & 0xFF));
                frame.append(char(crc >> 8));
                const auto now = Clock::now();
                Answer answer;
                // now serves as both arrival and earliest, since no shared line has to be free
                // first. An answer under 4 bytes (unit, function, CRC) gets no reply.
                if (!line.request(frame, std::chrono::duration<double>(now - line.started).count(), now, now, &answer) ||
                    answer.bytes.size() < 4)
                    continue;
                // body, the answer without its CRC, is unit plus PDU, which is the MBAP length;
                // transaction and protocol ids come from the request.
                const int body = answer.bytes.size() - modbus::CrcLength;
                QByteArray adu = header.left(4);
                adu.append(char(body >> 8));
                adu.append(char(body & 0xFF));
                adu.append(answer.bytes.left(body));
                // Sent at once only when due and with nothing queued, so it cannot overtake an
                // answer already waiting.
                if (answer.due <= Clock::now() && queued.empty())
                    send(c.fd, adu);
                else
                    queued.emplace(answer.due, std::make_pair(c.fd, adu));
            }
        }
        // Answers to a connection that closed go nowhere.
        for (auto it = queued.begin(); it != queued.end();) {
            const int fd = it->second.first;
            // A connection closed this round has fd -1, so its queued answers are dropped here,
            // before the clients are erased.
            const bool gone = std::none_of(clients.begin(), clients.end(), [fd](const TcpClient &c) { return c.fd == fd; });
            it = gone ? queued.erase(it) : std::next(it);
        }
        // Closed clients are removed only after the pass over fds, which keeps the indices matched
        // during it.
        clients.erase(std::remove_if(clients.begin(), clients.end(), [](const TcpClient &c) { return c.fd < 0; }),
                      clients.end());
    }
    // Answers still queued at the stop are never sent.
    for (const TcpClient &c : clients)
        close(c.fd);
    close(listener);
    std::printf("drivesim: stopped\n");
    return 0;
}

} // namespace sim
