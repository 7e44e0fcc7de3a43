#pragma once
// The catalogue of the series in use, the one every window reads: owned by
// the program's owner (Application), made before the windows and handed to
// those that read it.  A new series is read on a thread of its own; the
// tables in use answer unchanged until the new ones replace them here, on
// the thread that owns this object, and changed() tells the readers.  No
// widgets: the message boxes go through Notice.

#include "catalogue.h"

#include <QObject>
#include <memory>

class BackgroundJob;
class QWidget;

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
    // the file cannot be read (the user has been told, in a box over
    // `noticeParent`, which must stay until loadFinished() or call
    // forgetNoticeParent() on its way out).
    bool load(const QString &series, QWidget *noticeParent = nullptr);
    // The same on the calling thread, for callers that wait for it (the
    // command line, tests, benchmarks); false while a background load runs.
    bool loadNow(const QString &series, QWidget *noticeParent = nullptr);

    // A widget that goes away while its load runs: the load's boxes come
    // without a parent.
    void forgetNoticeParent(QWidget *widget);

signals:
    // The tables were replaced (another series, or the same one read again).
    void changed();
    // The end of load(): accepted, or refused with the tables as they were
    // (the user has been told).  After changed() when accepted.
    void loadFinished(bool accepted);

private:
    void parsed();

    Catalogue m_catalogue;
    BackgroundJob *m_job = nullptr;
    // The load under way: what the worker fills, the GUI thread reads once
    // it has ended.
    struct Pending {
        QString series;
        QWidget *noticeParent = nullptr;
        Catalogue fresh;
        bool accepted = false;
    };
    std::unique_ptr<Pending> m_pending;
};
