#pragma once
// Scope files in the background (a BackgroundJob), one job at a time: loading a data file,
// saving a recording, writing it as CSV.  Progress is told every ProgressMs
// and the end by a signal on the thread that owns the loader, once the
// worker is gone, so a slot may start the next job at once.  A load reads
// into a recording of its own, taken with takeLoaded(): whoever shows a
// recording replaces it only with a file that was read whole.  A recording
// being saved or written must stay as it is until written() comes.  No
// widgets.

#include "samplestore.h"
#include "scopefile.h"
#include "scopesetup.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class BackgroundJob;
class QTimer;

class ScopeLoader : public QObject
{
    Q_OBJECT

public:
    enum Job { NoJob, Loading, Saving, Writing };
    static constexpr int ProgressMs = 100;

    explicit ScopeLoader(QObject *parent = nullptr);
    // Waits for a job still running.
    ~ScopeLoader() override;

    bool isBusy() const;
    // The job running, or the last one.
    Job job() const { return m_job; }
    QString fileName() const { return m_name; }
    // 0..100 through the job running.
    int percent() const;

    // Each is refused (false, nothing started) while a job runs.
    bool load(const QString &name);
    bool save(const QString &name, const ScopeSetup &setup, const SampleStore &samples);
    bool writeCsv(const QString &name, const QStringList &header, const SampleStore &samples);

    // The rows of the last load, once: after loaded(), empty otherwise.
    std::unique_ptr<SampleStore> takeLoaded() { return std::move(m_loaded); }

signals:
    // At the start of a job, then every ProgressMs while it runs.
    void progress(int percent);
    void loaded(const ScopeFile::ReadResult &result);
    // Saving or CSV: `error` says why the file is not whole when not ok.
    void written(bool ok, const QString &error);

private:
    void start(Job job, const QString &name, qint64 total, std::function<void()> work);
    void finish();

    BackgroundJob *m_worker;
    QTimer *m_ticker = nullptr;
    Job m_job = NoJob;
    QString m_name;
    qint64 m_total = 0;
    std::atomic<qint64> m_done{0};
    // Filled on the worker, read on the owner's thread after it ended.
    std::unique_ptr<SampleStore> m_loaded;
    ScopeFile::ReadResult m_readResult;
    bool m_ok = false;
    QString m_error;
};

Q_DECLARE_METATYPE(ScopeFile::ReadResult)
