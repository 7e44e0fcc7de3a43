#include "background.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <thread>

void RunWhileResponsive(const std::function<void()> &work)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    QEventLoop loop;
    // A std::thread, not a QThread: its join() is visible to ThreadSanitizer.
    // The quit is queued, so it reaches the loop only once exec() runs.
    std::thread worker([&work, &loop] {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
}
