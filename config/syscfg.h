#pragma once
// The communication settings dialog: a view of the link settings read from
// SysCfg.cfg (LinkSettings).  It shows their choices and chosen values, takes
// the user's choices back into them, and on OK loads the chosen series into the program's catalogue (in the
// background, the dialog painting and its controls disabled meanwhile) and
// then opens the chosen link through the dispatcher.

#include "basefun.h"
#include "catalogue.h"
#include "cmodbus.h"
#include "linksettings.h"
#include "qcanbackend.h"

#include <QDialog>
#include <QStringList>

class ComDis;
class SeriesCatalogue;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
#include <functional>

namespace Ui {
class SysCfg;
}

class SysCfg : public QDialog, public basefun
{
    Q_OBJECT

public:
    enum ProtocolItem {
        ModbusRtuItem = LinkSettings::ModbusRtu,
        AutoCanItem = LinkSettings::AutoCan,
        KeyBusItem = LinkSettings::KeyBus,
        ModbusTcpItem = LinkSettings::ModbusTcp
    };

    // The dispatcher the link opens through and the catalogue OK loads; both
    // outlive the dialog.
    SysCfg(ComDis &dispatcher, SeriesCatalogue &series, QWidget *parent = nullptr);
    ~SysCfg() override;

    bool LoadSysCfg();
    // Loads the chosen series now, on this thread (OK loads it in the
    // background); false when none is chosen or the file is refused.
    bool LoadCfgFile();
    bool SetComm();

    const Catalogue &catalogue() const;

    // Asked on OK with the series and the drive (ComDis::DriveName) about to
    // be used, before either replaces the one in use; false keeps the dialog
    // open and nothing changes.  The main window lets the parameter window
    // ask about its unwritten rows here.
    std::function<bool(const QString &series, const QString &drive)> beforeDriveChange;
    // The drive the dialog's choices reach, as ComDis::DriveName names it.
    QString ChosenDrive() const;
    // The settings as read, with the choices the widgets show now.
    LinkSettings choices() const;

signals:
    // OK's work has ended: true once the series is loaded and the link
    // open (the dialog hides), false when it stopped on the way (the user
    // has been told, or declined to drop unwritten rows).
    void applied(bool ok);

private slots:
    void on_cBProtocal_currentIndexChanged(int index);
    void on_pBOK_clicked();
    void on_pBCancel_clicked();

    // The link timing the "Advanced" part holds (from SysCfg.cfg's
    // [LinkTiming] when it has one, else the defaults).
    LinkTiming linkTiming() const;

public slots:
    // Sweeps the chosen port for drives; a drive chosen there fills in
    // station, rate and format.
    void findDrives();

private:
    // The Modbus-TCP choices (host, port) in place of the serial port's
    // (port, rate, format), and back.
    void createTcpFields();
    void showTcpFields(bool tcp);
    // Selects `text` in `box`, adding it when the list lacks it; none for
    // an empty text.
    static void choose(QComboBox *box, const QString &text);
    // The widgets filled from m_settings.
    void showSettings();
    // The rates and enabled boxes of a protocol.
    void showProtocol(int index);
    QLineEdit *m_host = nullptr;
    QSpinBox *m_tcpPort = nullptr;
    QPushButton *m_findDrives = nullptr;
    QString m_portLabel;
    QString m_rateLabel;

    // OK is offered only with a series and, for the serial protocols, a port.
    void UpdateOkButton();
    // The series chosen; empty (and the user told) when none is.
    QString ChosenSeries();
    // While OK's load runs: the controls disabled, the title says so.
    void ShowLoading(bool loading);
    // OK goes on once the catalogue is loaded: the link opens.
    void SeriesLoaded(bool accepted, const QString &error);
    void createAdvanced();
    QSpinBox *m_timeout = nullptr;
    QSpinBox *m_retries = nullptr;
    QSpinBox *m_gap = nullptr;

    // The CAN adapters: the vendor's USB-CAN adapter first, then every bus
    // of Qt's CAN plugins ("socketcan can0"), in the port box while CAN is
    // chosen; the bit rate where the plugin lets it be set.  SysCfg.cfg's
    // optional [CanBus] {CanPlugin=..., CanInterface=...} picks one.
    static const char *const VendorAdapterText;
    void readCanBus(QTextStream &in, QStringList &problems);
    void offerCanBuses();
    void offerSerialPorts();
    void canBusChosen();
    canbus::BusName chosenCanBus() const;
    canbus::BusName m_canBus; // from SysCfg.cfg
    bool m_portsAreCan = false;

    Ui::SysCfg *ui;
    LinkSettings m_settings;
    ComDis &m_dis;
    SeriesCatalogue &m_series;
    QMetaObject::Connection m_loadDone; // while OK's load runs
    bool m_settingsRead = false;   // SysCfg.cfg could be read at all
};
