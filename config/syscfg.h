#pragma once
// The communication settings dialog.  It offers the choices of SysCfg.cfg,
// and on OK loads the chosen series' catalogue and opens the chosen link
// through the dispatcher.  It also holds the parameter catalogue that every
// window reads; the catalogue queries below forward to it.

#include "basefun.h"
#include "catalogue.h"
#include "cmodbus.h"

#include <QDialog>
#include <QStringList>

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
    enum ProtocolItem { ModbusRtuItem = 0, AutoCanItem = 1, KeyBusItem = 2, ModbusTcpItem = 3 };

    explicit SysCfg(QWidget *parent = nullptr);
    ~SysCfg() override;

    bool LoadSysCfg();
    bool LoadCfgFile();
    bool SetComm();

    // Catalogue queries.
    int GetGroupOffset(int group) const { return m_catalogue.GetGroupOffset(group); }
    int GetGroupFuncNum(int group) const { return m_catalogue.GetGroupFuncNum(group); }
    int GetParaRow(int group, int index) const { return m_catalogue.GetParaRow(group, index); }
    int GetTotalFunc() const { return m_catalogue.GetTotalFunc(); }
    bool IsGroupDisplayed(int group) const { return m_catalogue.IsGroupDisplayed(group); }
    QStringList GetDisGroupNames() const { return m_catalogue.GetDisGroupNames(); }
    QString GetParaName(int group, int index) const { return m_catalogue.GetParaName(group, index); }
    QString GetParaUnit(int group, int index) const { return m_catalogue.GetParaUnit(group, index); }
    int GetParaDecimals(int group, int index) const { return m_catalogue.GetParaDecimals(group, index); }
    QStringList GetOptionList(int group, int index, int k) const { return m_catalogue.GetOptionList(group, index, k); }
    QString GetOrgValueText(int group, int index) const { return m_catalogue.GetOrgValueText(group, index); }
    QString GetFormTypeByRow(int row) const { return m_catalogue.GetFormTypeByRow(row); }
    QString GetFormType(int group, int index) const { return m_catalogue.GetFormType(group, index); }
    QString FormatValue(int row, double value) const { return m_catalogue.FormatValue(row, value); }
    QString FormatDecList(int row, quint32 value) const { return m_catalogue.FormatDecList(row, value); }
    QString FormatBitList(int row, quint32 value) const { return m_catalogue.FormatBitList(row, value); }
    QString FormatHexList(int row, quint32 value) const { return m_catalogue.FormatHexList(row, value); }

    const Catalogue &catalogue() const { return m_catalogue; }

    // Asked on OK before another series replaces the loaded one; false keeps
    // the dialog open and the loaded series.  The main window lets the
    // parameter window ask about its unwritten rows here.
    std::function<bool()> beforeSeriesChange;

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
    // Selects `text` in `box`, adding it when the list lacks it.
    static void choose(QComboBox *box, const QString &text);
    QLineEdit *m_host = nullptr;
    QSpinBox *m_tcpPort = nullptr;
    QPushButton *m_findDrives = nullptr;
    QString m_portLabel;
    QString m_rateLabel;

    // OK is offered only with a series and, for the serial protocols, a port.
    void UpdateOkButton();
    void createAdvanced();
    // "timeout=500", "retries=2", "gap=0"; problems named in `problems`.
    void readLinkTiming(const QStringList &items, QStringList &problems);
    QSpinBox *m_timeout = nullptr;
    QSpinBox *m_retries = nullptr;
    QSpinBox *m_gap = nullptr;

    Ui::SysCfg *ui;
    QStringList m_comMode;
    QStringList m_rs485Port;
    QStringList m_rs485BandRate;
    QStringList m_rs485DataFormate;
    QStringList m_canBandRate;
    Catalogue m_catalogue;
    bool m_settingsRead = false;   // SysCfg.cfg could be read at all
    bool m_applying = false;       // OK is loading the catalogue
};
