#include "background.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

void RunWhileResponsive(const std::function<void()> &work)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    // The loop looks at a flag instead of being told from the worker: a call
    // queued from the worker would be freed by whichever thread is last, in
    // Qt's library where ThreadSanitizer cannot see the order.  A few
    // milliseconds more on a long load do not matter.
    std::atomic<bool> done{false};
    std::thread worker([&work, &done] {
        work();
        done.store(true, std::memory_order_release);
    });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&done, &loop] {
        if (done.load(std::memory_order_acquire))
            loop.quit();
    });
    poll.start(5);
    loop.exec();
    // A quit of the whole program also ends this loop; the work is finished
    // all the same.
    worker.join();
}
