/*
 * Loads a series catalogue in one of two ways. loadNow() reads and adopts it on the calling
 * thread. load() reads the file text here and hands it to a BackgroundJob worker, which parses it
 * into a Pending. When the job finishes, parsed() passes that result to Catalogue::Adopt and
 * signals the outcome.
 */
#include "seriescatalogue.h"

#include "background.h"

SeriesCatalogue::SeriesCatalogue(QObject *parent)
    : QObject(parent)
    , m_job(new BackgroundJob(this))
{
    connect(m_job, &BackgroundJob::finished, this, &SeriesCatalogue::parsed);
}

SeriesCatalogue::~SeriesCatalogue()
{
    // The worker writes into m_pending: it ends before that goes.
    delete m_job;
    m_job = nullptr;
}

bool SeriesCatalogue::isLoading() const
{
    return m_job->isRunning();
}

bool SeriesCatalogue::load(const QString &series, QString *error)
{
    if (isLoading())
        return false;
    QString text;
    if (!m_catalogue.ReadCfgText(series, &text, error))
        return false;
    auto pending = std::make_unique<Pending>();
    pending->series = series;
    Pending *work = pending.get();
    m_pending = std::move(pending);
    // The worker gets a raw pointer and its own copy of the text, while m_pending keeps ownership
    // until parsed() takes it.
    m_job->start([work, text] { work->accepted = work->fresh.ParseCfgText(text, &work->problems); });
    return true;
}

bool SeriesCatalogue::loadNow(const QString &series, QString *error)
{
    if (isLoading() || !m_catalogue.LoadCfgFile(series, error))
        return false;
    emit changed();
    return true;
}

void SeriesCatalogue::parsed()
{
    const std::unique_ptr<Pending> done = std::move(m_pending);
    if (!done)
        return;
    QString error;
    const bool accepted = m_catalogue.Adopt(done->series, done->fresh, done->accepted, done->problems, &error);
    if (accepted)
        emit changed();
    emit loadFinished(accepted, error);
}
