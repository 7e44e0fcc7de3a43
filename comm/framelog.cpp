#include "framelog.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

template <typename T>
T *PageAllocator<T>::allocate(size_t n)
{
    if (n == 0)
        return nullptr;
    void *p = mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    return static_cast<T *>(p);
}

template <typename T>
void PageAllocator<T>::deallocate(T *p, size_t n)
{
    if (p)
        munmap(p, n * sizeof(T));
}

template struct PageAllocator<CapturedFrame>;

FrameLog &FrameLog::instance()
{
    static FrameLog log;
    return log;
}

FrameLog::FrameLog()
    : m_epoch(Clock::now())
{
}

void FrameLog::setCapturing(bool on)
{
    if (on) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_ring.empty()) {
            m_ring.resize(Capacity);
            m_firstKept = m_next;
            // Times count from the first capture, not from the program's
            // start, and go on across a released ring.
            if (m_next == 1)
                m_epoch = Clock::now();
        }
    }
    m_capturing.store(on, std::memory_order_relaxed);
}

void FrameLog::release()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (capturing())
        return;
    // Swapped out, so the memory is given back, not only emptied.
    decltype(m_ring)().swap(m_ring);
}

size_t FrameLog::bytes() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_ring.capacity() * sizeof(CapturedFrame);
}

void FrameLog::record(CapturedFrame::Link link, CapturedFrame::Direction direction, const quint8 *bytes, int length)
{
    if (!capturing() || length < 0)
        return;
    CapturedFrame frame;
    frame.link = link;
    frame.direction = direction;
    const int kept = std::min(length, CapturedFrame::MaxBytes);
    frame.length = quint16(kept);
    frame.truncated = kept < length;
    if (kept > 0)
        std::memcpy(frame.bytes.data(), bytes, size_t(kept));
    append(frame);
}

void FrameLog::recordCan(CapturedFrame::Direction direction, quint32 id, bool extended, const quint8 *data, int length)
{
    if (!capturing())
        return;
    CapturedFrame frame;
    frame.link = CapturedFrame::Can;
    frame.direction = direction;
    frame.canId = id;
    frame.canExtended = extended;
    // The adapter reports a length of up to 15 for 8 data bytes at most.
    const int kept = std::clamp(length, 0, 8);
    frame.length = quint16(kept);
    frame.truncated = kept < length;
    if (kept > 0)
        std::memcpy(frame.bytes.data(), data, size_t(kept));
    append(frame);
}

void FrameLog::append(CapturedFrame &frame)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_ring.empty())
        return;
    // Stamped under the lock, so the times of the ring never go backwards.
    frame.timeUs = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - m_epoch).count();
    frame.sequence = m_next++;
    m_ring[size_t(frame.sequence % Capacity)] = frame;
}

void FrameLog::count(Counter counter, quint64 by)
{
    if (capturing() && counter >= 0 && counter < CounterCount)
        m_counts[size_t(counter)].fetch_add(by, std::memory_order_relaxed);
}

quint64 FrameLog::takeSince(quint64 after, std::vector<CapturedFrame> *out) const
{
    // Room first, and the copy in batches: the lock the links record with is
    // held for one batch at a time, never for the whole ring.
    if (out->capacity() < out->size() + size_t(Capacity))
        out->reserve(out->size() + size_t(Capacity));
    quint64 next = after + 1;
    quint64 last = after;
    for (;;) {
        std::lock_guard<std::mutex> lock(m_lock);
        const quint64 newest = m_next - 1;
        if (m_ring.empty() || next > newest)
            return std::min(last, newest);
        // Frames the ring overwrote meanwhile are gone.
        const quint64 oldest = std::max(m_firstKept, newest >= quint64(Capacity) ? newest - Capacity + 1 : 1);
        next = std::max(next, oldest);
        const quint64 end = std::min(newest, next + TakeBatch - 1);
        for (quint64 s = next; s <= end; ++s)
            out->push_back(m_ring[size_t(s % Capacity)]);
        last = end;
        next = end + 1;
        if (end == newest || out->size() >= out->capacity())
            return last;
    }
}

FrameLog::Counts FrameLog::counts() const
{
    Counts c{};
    for (size_t i = 0; i < c.size(); ++i)
        c[i] = m_counts[i].load(std::memory_order_relaxed);
    return c;
}

quint64 FrameLog::lastSequence() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_next - 1;
}

void FrameLog::clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_next = 1;
    m_firstKept = 1;
    m_epoch = Clock::now();
    for (auto &c : m_counts)
        c.store(0, std::memory_order_relaxed);
}
