// Modbus RTU on a pseudo-terminal: the stations of the line share it as
// drives share an RS-485 pair.  One talks at a time: an answer that falls
// due while another is on the line waits for it and the silence after it,
// so two answers never run into one burst; each station's delay runs on
// its own, so a slow station's answer comes at its time, after whatever
// another station answered meanwhile.

#include "serve.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <map>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace sim {
namespace {

constexpr int SplitPauseMs = 20;
// A partial frame older than this is a whole frame of a function we cannot
// size, or debris.
constexpr int SilenceMs = 50;
// The silence between two answers: 3.5 characters, and never less than
// this, so that a master sees two bursts even at the highest rates.
constexpr auto MinimumGap = std::chrono::milliseconds(1);

speed_t speedOf(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
    }
}

// The master's port runs as the drive does: its rate, and the stop bits of
// the format (a pseudo-terminal passes both on to this side; parity it keeps
// off, so that cannot be told).
bool lineMatches(int master, const Options &o)
{
    struct termios t {};
    if (tcgetattr(master, &t) != 0)
        return false;
    const bool twoStops = (t.c_cflag & CSTOPB) != 0;
    return cfgetospeed(&t) == speedOf(o.baud) && twoStops == (o.format.at(2) == QLatin1Char('2'));
}

Clock::duration characters(const Options &o, double count)
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.characterSeconds() * count));
}

// Writes one answer, in pieces for the split fault, at the line's pace
// when asked.
void transmit(int fd, const Answer &answer, const Options &o)
{
    const QByteArray &reply = answer.bytes;
    const int piece = answer.piece > 0 ? answer.piece : reply.size();
    for (int at = 0; at < reply.size() && !g_stop; at += piece) {
        if (at > 0)
            sleepUntil(Clock::now() + std::chrono::milliseconds(SplitPauseMs));
        const QByteArray part = reply.mid(at, piece);
        const bool ok = o.pace ? writePaced(fd, part, o.characterSeconds()) : writeAll(fd, part.constData(), part.size(), &g_stop);
        if (!ok && !g_stop) {
            fail(QStringLiteral("a reply could not be written (nobody reads the terminal?)"));
            return;
        }
    }
}

} // namespace

int serveTerminal(Line &line, const Options &o)
{
    Terminal terminal;
    if (!terminal.open(o.link))
        return 1;
    const int master = terminal.fd();
    std::printf("drivesim: %s, %d parameters of %s (motor in group %d), on %s -> %s at %d %s%s%s%s\n",
                qPrintable(line.slavesText()), line.stations().front()->drive.parameterCount(),
                QFileInfo(o.catalogue).fileName().toLocal8Bit().constData(), o.monitorGroup,
                o.link.toLocal8Bit().constData(), terminal.slaveName().constData(), o.baud,
                o.format.toLatin1().constData(), o.pace ? ", paced" : "", o.strictLine ? ", strict line" : "",
                line.faultsText().toLocal8Bit().constData());
    std::fflush(stdout);
    line.printStations();

    const auto gap = std::max<Clock::duration>(characters(o, 3.5), MinimumGap);
    RtuFramer framer;
    Clock::time_point frameStart = Clock::now();
    Clock::time_point lastByte = Clock::now();
    // Answers in the order they fall due; the line is free again at `free`.
    std::multimap<Clock::time_point, Answer> due;
    Clock::time_point free = Clock::now();
    auto sendDue = [&] {
        while (!due.empty() && due.begin()->first <= Clock::now() && free <= Clock::now() && !g_stop) {
            transmit(master, due.begin()->second, o);
            due.erase(due.begin());
            free = Clock::now() + gap;
        }
    };
    auto serve = [&](const QByteArray &frame) {
        // Paced, the drive acts when the whole request would be in: the
        // terminal hands it over at once, a line in its wire time; and it
        // answers after the gap that follows.
        const auto now = Clock::now();
        double at = std::chrono::duration<double>(now - line.started).count();
        auto earliest = now;
        if (o.pace) {
            at = std::max(at, std::chrono::duration<double>(frameStart - line.started).count() +
                                  frame.size() * o.characterSeconds());
            earliest = frameStart + characters(o, frame.size() + 3.5);
        }
        Answer answer;
        if (line.request(frame, at, now, earliest, &answer))
            due.emplace(answer.due, answer);
        frameStart = Clock::now();
    };

    while (!g_stop) {
        sendDue();
        struct pollfd p {master, POLLIN, 0};
        auto wake = Clock::now() + std::chrono::milliseconds(500);
        if (framer.hasPending())
            wake = std::min(wake, lastByte + std::chrono::milliseconds(SilenceMs));
        if (!due.empty())
            wake = std::min(wake, std::max(due.begin()->first, free));
        const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()).count();
        const int r = poll(&p, 1, int(std::max<qint64>(0, waitMs + 1)));
        if (r < 0)
            continue; // a signal: the loop condition decides
        QByteArray frame;
        if (r == 0) {
            if (framer.hasPending() && Clock::now() - lastByte >= std::chrono::milliseconds(SilenceMs)) {
                while (framer.silence(&frame))
                    serve(frame);
            }
            continue;
        }
        char buffer[512];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) {
            // No reader on the other side yet; wait instead of spinning.
            sleepUntil(Clock::now() + std::chrono::milliseconds(20));
            continue;
        }
        // Bytes sent at another rate reach a drive as garbage it does not
        // answer.
        if (o.strictLine && !lineMatches(master, o))
            continue;
        if (!framer.hasPending())
            frameStart = Clock::now();
        lastByte = Clock::now();
        framer.feed(QByteArray(buffer, int(n)));
        while (framer.next(&frame))
            serve(frame);
    }

    terminal.close();
    std::printf("drivesim: stopped\n");
    return 0;
}

} // namespace sim
