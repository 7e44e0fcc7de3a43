#pragma once
// The demo working directory against a running simulated drive: the demo
// settings and catalogue are copied into a fresh directory, drivesim serves
// the catalogue there, the catalogue here is loaded from it and the link
// opened from the directory's link settings, through the dispatcher given,
// as the settings dialog opens it (demodialog.h goes through the dialog).

#include "bigcatalogue.h"
#include "comdis.h"
#include "replywait.h"
#include "drivesimprocess.h"
#include "linksettings.h"
#include "seriescatalogue.h"
#include "testdir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QVector>
#include <memory>

class DemoDrive
{
public:
    // The link opens through `dis` and the catalogue loads into `series`;
    // both outlive this object.
    DemoDrive(ComDis &dis, SeriesCatalogue &series)
        : m_dis(dis)
        , m_series(series)
    {
    }
    // With a catalogue of its own.
    explicit DemoDrive(ComDis &dis)
        : m_dis(dis)
        , m_ownSeries(new SeriesCatalogue)
        , m_series(*m_ownSeries)
    {
    }

    SeriesCatalogue &series() { return m_series; }

    // Settings and catalogue of the demo directory, link not opened.
    bool loadCatalogue()
    {
        for (const char *name : {"SysCfg.cfg", "KT100.cfg"}) {
            if (!QFile::copy(QStringLiteral(KT_DEMO_DIR "/") + name, QLatin1String(name)))
                return false;
        }
        return prepare();
    }

    // The demo settings offering only `series`, whose catalogue the test has
    // put in the directory; link not opened.
    bool loadSeries(const QString &series)
    {
        return WriteSettingsFor(QStringLiteral(KT_DEMO_DIR "/SysCfg.cfg"), series) && prepare();
    }

    // Starts drivesim (with `extra` arguments such as faults) and opens the
    // link; true once the catalogue is loaded and the link open.
    // The drive may play a catalogue of its own (one that lacks parameters
    // the program's catalogue has, say).
    bool connect(const QStringList &extra = {}, const QString &driveCatalogue = QStringLiteral("KT100.cfg"))
    {
        if (!m_prepared && !loadCatalogue())
            return false;
        drive.reset(new DriveSimProcess(QStringList{"--link", "ttySIM0"} + extra, driveCatalogue));
        if (!drive->start())
            return false;
        return openLink();
    }

    // What the drive holds for `count` parameters of `group` from index 0,
    // read through the dispatcher, past any window.  Empty when the drive did
    // not answer every request.
    static QVector<quint32> driveValues(ComDis &dis, int group, int count)
    {
        QVector<quint32> held;
        for (int index = 0; index < count; index += 5) {
            const auto reply = waitReply(dis.read(quint8(group), quint8(index), qMin(5, count - index)), 10000);
            if (!reply->ok())
                return {};
            held += reply->values();
        }
        return held;
    }
    // Every request made through the dispatcher has been answered.
    static bool waitIdle(const ComDis &dis)
    {
        QElapsedTimer timer;
        timer.start();
        while (dis.pendingRequests() > 0 && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return dis.pendingRequests() == 0;
    }

    virtual ~DemoDrive() { drive.reset(); }

    TestDir dir;
    std::unique_ptr<DriveSimProcess> drive;
    // The directory's link settings, as read by loadCatalogue or loadSeries.
    LinkSettings settings;

protected:
    // The settings read and their series loaded.
    virtual bool prepare()
    {
        QList<LinkSettings::Problem> problems;
        m_prepared = settings.read(QStringLiteral("SysCfg.cfg"), &problems) == LinkSettings::Read::Ok &&
                     m_series.loadNow(settings.chosenSeries);
        return m_prepared;
    }
    // As OK does: the series read again (the test may have changed its
    // file), then the link opened.
    virtual bool openLink()
    {
        if (!m_series.loadNow(settings.chosenSeries))
            return false;
        m_dis.SetTableAddress(m_series.catalogue().TableAddress());
        return settings.open(m_dis);
    }

    bool m_prepared = false;
    ComDis &m_dis;
    std::unique_ptr<SeriesCatalogue> m_ownSeries;
    SeriesCatalogue &m_series;
};
