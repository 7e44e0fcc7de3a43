#pragma once
// The demo working directory against a running simulated drive: the demo
// settings and catalogue are copied into a fresh directory, drivesim serves
// the catalogue there, and OK in the settings dialog loads it and opens the
// link through pComDis.

#include "comdis.h"
#include "drivesimprocess.h"
#include "globals.h"
#include "syscfg.h"
#include "testdir.h"

#include <QFile>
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

    // Starts drivesim (with `extra` arguments such as faults) and presses OK.
    bool connect(const QStringList &extra = {})
    {
        if (!cfg && !loadCatalogue())
            return false;
        drive.reset(new DriveSimProcess(QStringList{"--link", "ttySIM0"} + extra, QStringLiteral("KT100.cfg")));
        if (!drive->start())
            return false;
        cfg->show();
        cfg->findChild<QPushButton *>(QStringLiteral("pBOK"))->click();
        return !cfg->isVisible();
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
