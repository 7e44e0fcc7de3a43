#pragma once
// QThread::wait() learns that run() has ended through Qt 5's own mutex, which
// ThreadSanitizer cannot see.  To it, everything a worker did in run() would
// still be going on while the thread that waited frees the worker's object,
// reuses its stack or starts the next worker.  The worker therefore also
// publishes its end through a std::atomic, and the thread that waited reads
// it: the order was always there, this makes it visible.

#include <atomic>

class RunEnd
{
public:
    // Made first thing in run(); marks the end on every way out of it.
    class Mark
    {
    public:
        explicit Mark(RunEnd &end)
            : m_end(end)
        {
        }
        ~Mark() { m_end.m_ended.store(true, std::memory_order_release); }
        Mark(const Mark &) = delete;
        Mark &operator=(const Mark &) = delete;

    private:
        RunEnd &m_end;
    };

    // Called by the thread that waited, once wait() has returned (or the
    // thread was found finished).  Harmless when the worker never ran.
    void joined() const { static_cast<void>(m_ended.load(std::memory_order_acquire)); }

private:
    std::atomic<bool> m_ended{false};
};
