#pragma once
// What went over the link, for the communication monitor: the last frames
// sent and received (Modbus-RTU, keypad bus, CAN) and counters of the events
// that explain a failed transaction.
//
// The links record from whatever thread they run on (GUI, serial worker, CAN
// receiver); the monitor copies out on the GUI thread.  The ring's lock is
// held for one append or one copy, never across a port call or anything the
// GUI does, so a worker never waits on a window.  While nobody watches, a
// record costs one atomic load.

#include <QtGlobal>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

struct CapturedFrame
{
    enum Link : quint8 { Modbus, KeyBus, Can, ModbusTcp };
    enum Direction : quint8 { Sent, Received };
    // The longest Modbus TCP ADU (a Modbus-RTU frame is at most 256 bytes,
    // CRC included); a CAN frame holds 8.
    static constexpr int MaxBytes = 260;

    quint64 sequence = 0; // from 1, never reused until the log is cleared
    qint64 timeUs = 0;    // since the log was started or cleared
    Link link = Modbus;
    Direction direction = Sent;
    quint16 length = 0;
    bool truncated = false; // more bytes came than a frame may hold
    quint32 canId = 0;
    bool canExtended = false;
    std::array<quint8, MaxBytes> bytes{};
};

// Memory in pages of its own: unmapped when freed, so it goes back to the
// system and not only to the heap (which keeps blocks this size once one
// was freed).
template <typename T>
struct PageAllocator {
    using value_type = T;
    PageAllocator() = default;
    template <typename U>
    PageAllocator(const PageAllocator<U> &) {}
    T *allocate(size_t n);
    void deallocate(T *p, size_t n);
    bool operator==(const PageAllocator &) const { return true; }
    bool operator!=(const PageAllocator &) const { return false; }
};

class FrameLog
{
public:
    // Enough for minutes of scope sampling at 10 ms, and bounded: about 3 MB.
    static constexpr int Capacity = 10000;
    // Frames copied out per hold of the lock.
    static constexpr quint64 TakeBatch = 256;

    enum Counter {
        Requests,
        Replies,
        TimeOuts,
        CrcErrors,
        Exceptions,
        Resends,
        OtherStation, // replies from another station, dropped
        LateAnswers,  // answers to an earlier request or after their time-out, dropped
        StrayBytes,   // bytes no request was waiting for, dropped
        SkippedBytes, // bytes before an answer that cannot begin it, skipped
        CounterCount
    };
    using Counts = std::array<quint64, CounterCount>;

    // The process's log, which the links record into.
    static FrameLog &instance();

    FrameLog();
    FrameLog(const FrameLog &) = delete;
    FrameLog &operator=(const FrameLog &) = delete;

    // Frames and counted events are kept only while capturing.
    void setCapturing(bool on);
    bool capturing() const { return m_capturing.load(std::memory_order_relaxed); }
    // While nothing captures: gives the ring's memory back; frames not yet
    // taken are gone.  Sequences, counters and the clock carry on, and the
    // next capture takes a fresh ring.
    void release();
    // Memory the ring holds.
    size_t bytes() const;

    void record(CapturedFrame::Link link, CapturedFrame::Direction direction, const quint8 *bytes, int length);
    void recordCan(CapturedFrame::Direction direction, quint32 id, bool extended, const quint8 *data, int length);
    void count(Counter counter, quint64 by = 1);

    // Frames with a sequence above `after`, oldest first, at most Capacity;
    // frames the ring overwrote before they were taken are gone.  Returns
    // the highest sequence handed out (or `after` when none is new).
    quint64 takeSince(quint64 after, std::vector<CapturedFrame> *out) const;
    Counts counts() const;
    quint64 lastSequence() const;
    // Empties the ring, zeroes the counters and restarts the clock.
    void clear();

private:
    using Clock = std::chrono::steady_clock;
    void append(CapturedFrame &frame);

    std::atomic<bool> m_capturing{false};
    std::array<std::atomic<quint64>, CounterCount> m_counts{};

    // Guards everything below.
    mutable std::mutex m_lock;
    // Allocated when a capture starts and released when it ends: the
    // program pays nothing for a monitor that is not open.
    std::vector<CapturedFrame, PageAllocator<CapturedFrame>> m_ring;
    quint64 m_next = 1;
    quint64 m_firstKept = 1; // the first sequence the ring may hold
    Clock::time_point m_epoch;
};
