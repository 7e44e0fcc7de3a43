#pragma once
// A text that one thread writes and another reads, under a std::mutex.
//
// QString shares its characters between copies and counts the sharers with
// atomics inside the Qt library, where ThreadSanitizer cannot see them: a
// copy freed on one thread after the other thread let go of it shows as a
// race.  Every text that passes between the threads here is therefore a
// copy of its own, and its characters are touched only under the lock.

#include <QString>
#include <mutex>

class ThreadText
{
public:
    void set(const QString &text)
    {
        QString own(text.constData(), text.size());
        std::lock_guard<std::mutex> lock(m_lock);
        m_text.swap(own);
        // The old characters go while the lock is held: only this thread
        // and the lock's holders ever saw them.
        own = QString();
    }
    QString get() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return QString(m_text.constData(), m_text.size());
    }

private:
    mutable std::mutex m_lock;
    QString m_text;
};
