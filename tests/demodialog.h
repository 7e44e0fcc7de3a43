#pragma once
// The demo drive reached through the settings dialog: the dialog reads the
// directory's settings and loads the catalogue, and OK opens the link.

#include "demodrive.h"
#include "syscfg.h"

#include <QPushButton>
#include <QSignalSpy>

class DemoDialog : public DemoDrive
{
public:
    using DemoDrive::DemoDrive;
    ~DemoDialog() override
    {
        drive.reset();
        cfg.reset();
    }

    std::unique_ptr<SysCfg> cfg;

protected:
    bool prepare() override
    {
        cfg.reset(new SysCfg(m_dis, m_series));
        m_prepared = cfg->LoadCfgFile();
        return m_prepared;
    }
    bool openLink() override
    {
        cfg->show();
        QSignalSpy applied(cfg.get(), &SysCfg::applied);
        cfg->findChild<QPushButton *>(QStringLiteral("pBOK"))->click();
        if (applied.isEmpty() && !applied.wait(10000))
            return false;
        return applied.first().first().toBool() && !cfg->isVisible();
    }
};
