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

bool SeriesCatalogue::load(const QString &series, QWidget *noticeParent)
{
    if (isLoading())
        return false;
    QString text;
    if (!m_catalogue.ReadCfgText(series, &text, noticeParent))
        return false;
    auto pending = std::make_unique<Pending>();
    pending->series = series;
    pending->noticeParent = noticeParent;
    Pending *work = pending.get();
    m_pending = std::move(pending);
    m_job->start([work, text] { work->accepted = work->fresh.ParseCfgText(text); });
    return true;
}

bool SeriesCatalogue::loadNow(const QString &series, QWidget *noticeParent)
{
    if (isLoading() || !m_catalogue.LoadCfgFile(series, noticeParent))
        return false;
    emit changed();
    return true;
}

void SeriesCatalogue::forgetNoticeParent(QWidget *widget)
{
    if (m_pending && m_pending->noticeParent == widget)
        m_pending->noticeParent = nullptr;
}

void SeriesCatalogue::parsed()
{
    const std::unique_ptr<Pending> done = std::move(m_pending);
    if (!done)
        return;
    const bool accepted = m_catalogue.Adopt(done->series, done->fresh, done->accepted, done->noticeParent);
    if (accepted)
        emit changed();
    emit loadFinished(accepted);
}
