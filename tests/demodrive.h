#pragma once
// The demo working directory against a running simulated drive: the demo
// settings and catalogue are copied into a fresh directory, drivesim serves
// the catalogue there, and OK in the settings dialog loads it and opens the
// link through pComDis.

#include "bigcatalogue.h"
#include "comdis.h"
#include "drivesimprocess.h"
#include "globals.h"
#include "syscfg.h"
#include "testdir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QVector>
#include <QPushButton>
#include <memory>

class DemoDrive
{
public:
    // Settings dialog and catalogue of the demo directory, link not opened.
    bool loadCatalogue()
    {
        for (const char *name : {"SysCfg.cfg", "KT100.cfg"}) {
            if (!QFile::copy(QStringLiteral(KT_DEMO_DIR "/") + name, QLatin1String(name)))
                return false;
        }
        cfg.reset(new SysCfg);
        pSysCfg = cfg.get();
        return cfg->LoadCfgFile();
    }

    // The demo settings offering only `series`, whose catalogue the test has
    // put in the directory; link not opened.
    bool loadSeries(const QString &series)
    {
        if (!WriteSettingsFor(QStringLiteral(KT_DEMO_DIR "/SysCfg.cfg"), series))
            return false;
        cfg.reset(new SysCfg);
        pSysCfg = cfg.get();
        return cfg->LoadCfgFile();
    }

    // Starts drivesim (with `extra` arguments such as faults) and presses OK.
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
        cfg->findChild<QPushButton *>(QStringLiteral("pBOK"))->click();
        return !cfg->isVisible();
    }

    // What the drive holds for `count` parameters of `group` from index 0,
    // read through the dispatcher, past any window.  Empty when the drive did
    // not answer every request.
    static QVector<quint32> driveValues(int group, int count)
    {
        QVector<quint32> held(count, 0xDEADBEEF);
        for (int index = 0; index < count; index += 5) {
            if (!waitIdle() || !pComDis->ReadPara(quint8(group), quint8(index), held.data() + index,
                                                  qMin(5, count - index)))
                return {};
            if (!waitIdle() || !pComDis->IsCommOk() || pComDis->IsErrorFrame())
                return {};
        }
        return held;
    }
    static bool waitIdle()
    {
        QElapsedTimer timer;
        timer.start();
        while (!pComDis->IsIdle() && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return pComDis->IsIdle();
    }

    ~DemoDrive()
    {
        drive.reset();
        if (pSysCfg == cfg.get())
            pSysCfg = nullptr;
    }

    TestDir dir;
    std::unique_ptr<SysCfg> cfg;
    std::unique_ptr<DriveSimProcess> drive;
};
