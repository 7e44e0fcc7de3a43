#pragma once
// The demo working directory against a running simulated drive: the demo
// settings and catalogue are copied into a fresh directory, drivesim serves
// the catalogue there, and OK in the settings dialog loads it into the
// catalogue here and opens the link through the dispatcher given.

#include "bigcatalogue.h"
#include "comdis.h"
#include "replywait.h"
#include "drivesimprocess.h"
#include "seriescatalogue.h"
#include "syscfg.h"
#include "testdir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QVector>
#include <memory>

class DemoDrive
{
public:
    // The settings dialog opens the link through `dis` and loads `series`;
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

    // Settings dialog and catalogue of the demo directory, link not opened.
    bool loadCatalogue()
    {
        for (const char *name : {"SysCfg.cfg", "KT100.cfg"}) {
            if (!QFile::copy(QStringLiteral(KT_DEMO_DIR "/") + name, QLatin1String(name)))
                return false;
        }
        return makeDialog();
    }

    // The demo settings offering only `series`, whose catalogue the test has
    // put in the directory; link not opened.
    bool loadSeries(const QString &series)
    {
        return WriteSettingsFor(QStringLiteral(KT_DEMO_DIR "/SysCfg.cfg"), series) && makeDialog();
    }

    // Starts drivesim (with `extra` arguments such as faults) and presses OK;
    // true once the catalogue is loaded and the link open.
    // The drive may play a catalogue of its own (one that lacks parameters
    // the program's catalogue has, say).
    bool connect(const QStringList &extra = {}, const QString &driveCatalogue = QStringLiteral("KT100.cfg"))
    {
        if (!cfg && !loadCatalogue())
            return false;
        drive.reset(new DriveSimProcess(QStringList{"--link", "ttySIM0"} + extra, driveCatalogue));
        if (!drive->start())
            return false;
        cfg->show();
        QSignalSpy applied(cfg.get(), &SysCfg::applied);
        cfg->findChild<QPushButton *>(QStringLiteral("pBOK"))->click();
        if (applied.isEmpty() && !applied.wait(10000))
            return false;
        return applied.first().first().toBool() && !cfg->isVisible();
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

    ~DemoDrive()
    {
        drive.reset();
        cfg.reset();
    }

    TestDir dir;
    std::unique_ptr<SysCfg> cfg;
    std::unique_ptr<DriveSimProcess> drive;

private:
    bool makeDialog()
    {
        cfg.reset(new SysCfg(m_dis, m_series));
        return cfg->LoadCfgFile();
    }

    ComDis &m_dis;
    std::unique_ptr<SeriesCatalogue> m_ownSeries;
    SeriesCatalogue &m_series;
};
