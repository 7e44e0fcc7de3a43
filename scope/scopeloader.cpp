/*
 * Runs one file job at a time on a BackgroundJob and reports the result on the loader's own
 * thread. load, save and writeCsv each refuse while busy, then go through start(), which resets
 * the shared result members, emits progress 0, starts the ticker and hands the work closure to the
 * worker. The worker advances m_done as it goes, and each tick turns m_done against m_total into a
 * percent. finish(), connected to the worker's finished signal, stops the ticker, drops a failed
 * load and emits loaded or written from copies of the results.
 */
#include "scopeloader.h"

#include "background.h"

#include <QFileInfo>
#include <QTimer>

ScopeLoader::ScopeLoader(QObject *parent)
    : QObject(parent)
    , m_worker(new BackgroundJob(this))
    , m_ticker(new QTimer(this))
{
    connect(m_worker, &BackgroundJob::finished, this, &ScopeLoader::finish);
    qRegisterMetaType<ScopeFile::ReadResult>();
    m_ticker->setInterval(ProgressMs);
    connect(m_ticker, &QTimer::timeout, this, [this] { emit progress(percent()); });
}

ScopeLoader::~ScopeLoader()
{
    // The job writes into this object's members: it ends before they go.
    delete m_worker;
}

bool ScopeLoader::isBusy() const
{
    return m_worker->isRunning();
}

int ScopeLoader::percent() const
{
    // m_total is the file's size in bytes for a load and the number of rows for saving or CSV; for
    // example, 250 done of 1000 gives 25, and a total of 0 gives 0 instead of dividing by zero.
    return m_total > 0 ? int(100 * m_done.load() / m_total) : 0;
}

bool ScopeLoader::load(const QString &name)
{
    if (isBusy())
        return false;
    m_loaded.reset(new SampleStore);
    start(Loading, name, QFileInfo(name).size(),
          [this, name] { m_readResult = ScopeFile::read(name, m_loaded.get(), &m_done); });
    return true;
}

bool ScopeLoader::save(const QString &name, const ScopeSetup &setup, const SampleStore &samples)
{
    if (isBusy())
        return false;
    start(Saving, name, qint64(samples.rows()),
          [this, name, setup, &samples] { m_ok = ScopeFile::write(name, setup, samples, &m_error, &m_done); });
    return true;
}

bool ScopeLoader::writeCsv(const QString &name, const QStringList &header, const SampleStore &samples)
{
    if (isBusy())
        return false;
    start(Writing, name, qint64(samples.rows()),
          [this, name, header, &samples] { m_ok = ScopeFile::writeCsv(name, header, samples, &m_error, &m_done); });
    return true;
}

void ScopeLoader::start(Job job, const QString &name, qint64 total, std::function<void()> work)
{
    m_job = job;
    m_name = name;
    m_total = total;
    m_done = 0;
    m_ok = false;
    m_error.clear();
    m_readResult = ScopeFile::ReadResult();
    emit progress(0);
    m_ticker->start();
    m_worker->start(std::move(work));
}

void ScopeLoader::finish()
{
    m_ticker->stop();
    if (m_job == Loading) {
        // A file that did not open, failed or was refused leaves takeLoaded() empty, so a partly
        // read recording never reaches whoever shows one.
        if (!m_readResult.opened || !m_readResult.error.isEmpty() || !m_readResult.refusal.isEmpty())
            m_loaded.reset();
        // Copies: a slot may start the next job, which clears the members.
        const ScopeFile::ReadResult result = m_readResult;
        emit loaded(result);
    } else {
        const QString error = m_error;
        emit written(m_ok, error);
    }
}
