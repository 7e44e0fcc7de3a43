#pragma once
// The one way the program runs long work (reading or writing a big file,
// sweeping a line for drives) off the GUI thread while its windows go on
// painting and answering, without an event loop of its own: the work runs on
// a thread, reports through post(), and its end is a signal on the owner's
// thread.

#include <QObject>
#include <functional>

class QThread;

class BackgroundJob : public QObject
{
    Q_OBJECT

public:
    explicit BackgroundJob(QObject *parent = nullptr);
    // Waits for work still running; finished() is not emitted then.
    ~BackgroundJob() override;

    bool isRunning() const { return m_thread != nullptr; }

    // Runs `work` on a thread of its own.  Refused (false, nothing started)
    // while earlier work runs.  What `work` fills is the owner's to read once
    // finished() has come.
    bool start(std::function<void()> work);
    // Blocks until the work has returned; finished() still comes.
    void wait();
    // For the work to report as it goes: runs `step` on the owner's thread,
    // after what the work posted before and before finished().  Dropped when
    // the job is gone by then.
    void post(std::function<void()> step);

signals:
    // On the thread that owns the job, once the worker thread is gone, so a
    // slot may start the next work at once.
    void finished();

private:
    void ended();

    QThread *m_thread = nullptr;
};
