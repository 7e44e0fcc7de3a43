/*
 * Runs one function at a time on a QThread. ended, queued to the owner's thread, joins and deletes
 * that thread and clears m_thread before it emits finished, so isRunning is already false when a
 * slot runs.
 */
#include "background.h"

#include <QThread>

BackgroundJob::BackgroundJob(QObject *parent)
    : QObject(parent)
{
}

BackgroundJob::~BackgroundJob()
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

bool BackgroundJob::start(std::function<void()> work)
{
    if (m_thread)
        return false;
    m_thread = QThread::create(std::move(work));
    // Queued to this object's thread: the slot runs after the worker's last
    // step, never on it.
    connect(m_thread, &QThread::finished, this, &BackgroundJob::ended, Qt::QueuedConnection);
    m_thread->start();
    return true;
}

void BackgroundJob::wait()
{
    if (m_thread)
        m_thread->wait();
}

void BackgroundJob::post(std::function<void()> step)
{
    QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
}

void BackgroundJob::ended()
{
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    emit finished();
}
