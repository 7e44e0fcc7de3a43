#pragma once
// The catalogue of the series in use, the one every window reads: owned by
// the program's owner (Application), made before the windows and handed to
// those that read it.  A new series is read on a thread of its own; the
// tables in use answer unchanged until the new ones replace them here, on
// the thread that owns this object, and changed() tells the readers.  No
// widgets and no message boxes: a failure is described to the caller, whose
// window tells the user.

#include "catalogue.h"

#include <QObject>
#include <memory>

class BackgroundJob;

class SeriesCatalogue : public QObject
{
    Q_OBJECT

public:
    explicit SeriesCatalogue(QObject *parent = nullptr);
    // Waits for a load still running; its outcome is dropped.
    ~SeriesCatalogue() override;

    const Catalogue &catalogue() const { return m_catalogue; }
    // The series loaded last; empty before the first load.
    QString series() const { return m_catalogue.series(); }
    bool isLoading() const;

    // Starts reading "<series>.cfg" in the background; loadFinished() tells
    // the outcome.  False, with nothing started, while a load runs or when
    // the file cannot be read (the cause in *error).
    bool load(const QString &series, QString *error = nullptr);
    // The same on the calling thread, for callers that wait for it (the
    // command line, tests, benchmarks); false while a background load runs
    // (*error empty) or when the file is refused (the cause in *error).
    bool loadNow(const QString &series, QString *error = nullptr);

signals:
    // The tables were replaced (another series, or the same one read again).
    void changed();
    // The end of load(): accepted, or refused with the tables as they were
    // and the cause in `error` (the file and its lines).  After changed()
    // when accepted.
    void loadFinished(bool accepted, const QString &error);

private:
    void parsed();

    Catalogue m_catalogue;
    BackgroundJob *m_job = nullptr;
    // The load under way: what the worker fills, the GUI thread reads once
    // it has ended.
    struct Pending {
        QString series;
        Catalogue fresh;
        bool accepted = false;
        QString problems;
    };
    std::unique_ptr<Pending> m_pending;
};
