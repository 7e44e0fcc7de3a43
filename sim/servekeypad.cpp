// The keypad bus: the drive talks, the keypad (and our listener) only hears.

#include "keybusframe.h"
#include "serve.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace sim {
namespace {

constexpr int SplitPauseMs = 20;

void feedKeypad(int master, const Options &o)
{
    MotorModel motor;
    const auto started = Clock::now();
    // With --keybus, parseOptions has rejected per-station faults, so these are the shared faults.
    const int crcEvery = o.anyFault(Fault::Crc);
    const int piece = o.anyFault(Fault::Split);
    quint64 frames = 0;
    // `next` follows a fixed schedule: each frame is planned one period after the previous plan,
    // not after its write, so write time does not lengthen the period.
    auto next = Clock::now();
    while (!g_stop) {
        motor.advanceTo(std::chrono::duration<double>(Clock::now() - started).count());
        const double shown = o.keyBusFixed ? o.keyBusValue : motor.frequency();
        uint8_t chars[5];
        KeyBusFrame::encodeValue(shown, 2, chars);
        uint8_t frame[KeyBusFrame::FrameSize];
        KeyBusFrame::encode(chars, frame);
        ++frames;
        // frames counts from 1; with crc:3, frames 3, 6, 9 and so on get byte 9 XOR-ed.
        if (crcEvery && frames % quint64(crcEvery) == 0)
            frame[9] ^= 0x5A;
        // Example: split:4 writes an 11-byte frame as pieces of 4, 4 and 3 bytes, with 20 ms
        // between them.
        const int step = piece > 0 ? piece : KeyBusFrame::FrameSize;
        for (int at = 0; at < KeyBusFrame::FrameSize && !g_stop; at += step) {
            if (at > 0)
                sleepUntil(Clock::now() + std::chrono::milliseconds(SplitPauseMs));
            const int length = std::min(step, KeyBusFrame::FrameSize - at);
            // A bus does not wait for listeners: with nobody reading, the
            // terminal fills up and frames are dropped, never queued.
            const char *bytes = reinterpret_cast<const char *>(frame) + at;
            const bool ok = o.pace ? writePaced(master, QByteArray(bytes, length), o.characterSeconds())
                                   : write(master, bytes, size_t(length)) == length;
            // A failed or short write drops the rest of this frame; the next frame starts whole.
            if (!ok)
                break;
        }
        // Whatever a master writes is not for us.
        char sink[256];
        // The master is non-blocking, so this ends as soon as nothing is left to read.
        while (read(master, sink, sizeof sink) > 0) {
        }
        next += std::chrono::milliseconds(o.keyBusPeriodMs);
        // After falling behind, the schedule restarts at now instead of sending a burst of
        // catch-up frames.
        if (next < Clock::now())
            next = Clock::now();
        sleepUntil(next);
    }
}

} // namespace

int serveKeypad(const Options &o)
{
    Terminal terminal;
    if (!terminal.open(o.link))
        return 1;
    std::printf("drivesim: keypad display frames every %d ms (%s), on %s -> %s at %d %s\n", o.keyBusPeriodMs,
                o.keyBusFixed ? qPrintable(QString::number(o.keyBusValue, 'f', 2)) : "output frequency",
                o.link.toLocal8Bit().constData(), terminal.slaveName().constData(), o.baud,
                o.format.toLatin1().constData());
    std::fflush(stdout);
    feedKeypad(terminal.fd(), o);
    // Closing removes the link before the stop message.
    terminal.close();
    std::printf("drivesim: stopped\n");
    return 0;
}

} // namespace sim
