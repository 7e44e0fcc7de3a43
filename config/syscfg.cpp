#include "syscfg.h"
#include "ui_syscfg.h"

#include "comdis.h"
#include "globals.h"
#include "notice.h"
#include "portlist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

SysCfg::SysCfg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::SysCfg)
    , m_catalogue(this)
{
    ui->setupUi(this);
    // The form leaves these boxes without a current item, so the first item a
    // box receives becomes current.
    ui->cBPortName->setCurrentIndex(-1);
    ui->cBBandRate->setCurrentIndex(-1);
    ui->cBComFormat->setCurrentIndex(-1);
    setWindowTitle(QStringLiteral("Setting"));

    if (!LoadSysCfg())
        return;
    WriteSysRecord(QStringLiteral("SysCfg LoadSysCfg File Ok"));
    if (!m_comMode.isEmpty() && m_comMode.first() == QLatin1String("CAN")) {
        on_cBProtocal_currentIndexChanged(AutoCanItem);
    } else {
        const QSignalBlocker block(ui->cBProtocal);
        ui->cBProtocal->setCurrentIndex(ModbusRtuItem);
        on_cBProtocal_currentIndexChanged(ModbusRtuItem);
    }
}

SysCfg::~SysCfg()
{
    delete ui;
}

bool SysCfg::LoadSysCfg()
{
    QFile file(QStringLiteral("SysCfg.cfg"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Notice::information(this, QStringLiteral("NO"), QStringLiteral("Can not find SysCfg file!"));
        return false;
    }
    QTextStream in;
    BindConfigStream(file, in);

    LoadStringList(in, QStringLiteral("[ComMode]"), m_comMode);

    QStringList series;
    if (LoadStringList(in, QStringLiteral("[INV_Series]"), series) < 0)
        return false;
    ui->cBSerias->addItems(series);

    if (LoadStringList(in, QStringLiteral("[Rs485BandRate]"), m_rs485BandRate) < 0)
        return false;
    ui->cBBandRate->addItems(m_rs485BandRate);

    if (LoadStringList(in, QStringLiteral("[CanBandRate]"), m_canBandRate) < 0)
        return false;

    if (LoadStringList(in, QStringLiteral("[Rs485DataFormate]"), m_rs485DataFormate) < 0)
        return false;
    ui->cBComFormat->addItems(m_rs485DataFormate);

    if (LoadStringList(in, QStringLiteral("[Rs485Port]"), m_rs485Port) < 0)
        return false;
    ui->cBPortName->addItems(m_rs485Port);
    // Adapters plugged into this machine come after the listed ports, so the
    // settings file's order (and its default second port) stays as written.
    AddSystemPorts(ui->cBPortName, ListSystemPorts());
    return true;
}

void SysCfg::on_cBProtocal_currentIndexChanged(int index)
{
    ui->cBBandRate->clear();
    if (index == AutoCanItem) {
        ui->cBBandRate->addItems(m_canBandRate);
        ui->cBComFormat->setEnabled(false);
        ui->cBPortName->setEnabled(false);
        ui->sBNodeId->setMaximum(127);
        const QSignalBlocker block(ui->cBProtocal);
        ui->cBProtocal->setCurrentIndex(AutoCanItem);
        return;
    }
    ui->cBBandRate->addItems(m_rs485BandRate);
    ui->cBComFormat->setEnabled(true);
    ui->cBPortName->setEnabled(true);
    ui->sBNodeId->setMaximum(255);
    ui->sBNodeId->setValue(5);
    ui->cBPortName->setCurrentIndex(1);
    ui->cBBandRate->setCurrentIndex(3);
}

bool SysCfg::LoadCfgFile()
{
    return m_catalogue.LoadCfgFile(ui->cBSerias->currentText(), this);
}

void SysCfg::on_pBOK_clicked()
{
    if (!LoadCfgFile()) {
        Notice::critical(this, QStringLiteral("ERROR"), QStringLiteral("LoadCfgFile!"));
        return;
    }
    pComDis->SetTableAddress(m_catalogue.TableAddress());
    if (!SetComm()) {
        Notice::critical(this, QStringLiteral("ERROR"), QStringLiteral("SetComm!"));
        return;
    }
    hide();
}

void SysCfg::on_pBCancel_clicked()
{
    hide();
}

bool SysCfg::SetComm()
{
    const int protocol = ui->cBProtocal->currentIndex();
    if (protocol == AutoCanItem) {
        pComDis->OpenCan();
        return true;
    }
    const QStringList fields = ui->cBComFormat->currentText().split(QLatin1Char('-'));
    const auto field = [&fields](int i) { return i < fields.size() ? fields.at(i) : QString(); };
    const int dataBits = field(1).toInt();
    const int stopBits = field(2).toInt();
    const QString parityField = field(3);
    const char parity = parityField.isEmpty() ? '\0' : parityField.at(0).toLatin1();
    const int slave = ui->sBNodeId->value();
    const int baud = ui->cBBandRate->currentText().toInt();
    const QString port = ui->cBPortName->currentText();
    return pComDis->SetProtocal(port.toLocal8Bit(), baud, parity, dataBits, stopBits, slave, protocol + 2, 5);
}
