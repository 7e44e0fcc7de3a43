#include "syscfg.h"
#include "ui_syscfg.h"

#include "comdis.h"
#include "finddrives.h"
#include "tcpport.h"
#include "notice.h"
#include "portlist.h"
#include "seriescatalogue.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QFile>
#include <QFileInfo>
#include <QAbstractItemView>
#include <QTextStream>

SysCfg::SysCfg(ComDis &dispatcher, SeriesCatalogue &series, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::SysCfg)
    , m_dis(dispatcher)
    , m_series(series)
{
    ui->setupUi(this);
    // The form leaves these boxes without a current item, so the first item a
    // box receives becomes current.
    ui->cBPortName->setCurrentIndex(-1);
    ui->cBBandRate->setCurrentIndex(-1);
    ui->cBComFormat->setCurrentIndex(-1);
    setWindowTitle(tr("Setting"));
    connect(ui->cBSerias, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &SysCfg::UpdateOkButton);
    connect(ui->cBPortName, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &SysCfg::UpdateOkButton);
    connect(ui->cBPortName, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &SysCfg::canBusChosen);
    createAdvanced();
    createTcpFields();

    if (LoadSysCfg())
        WriteSysRecord(QStringLiteral("SysCfg LoadSysCfg File Ok"));
    if (m_settingsRead) {
        if (!m_comMode.isEmpty() && m_comMode.first() == QLatin1String("CAN")) {
            on_cBProtocal_currentIndexChanged(AutoCanItem);
        } else {
            const QSignalBlocker block(ui->cBProtocal);
            ui->cBProtocal->setCurrentIndex(ModbusRtuItem);
            on_cBProtocal_currentIndexChanged(ModbusRtuItem);
        }
    }
    UpdateOkButton();
}

SysCfg::~SysCfg()
{
    m_series.forgetNoticeParent(this);
    delete ui;
}

const Catalogue &SysCfg::catalogue() const
{
    return m_series.catalogue();
}

bool SysCfg::LoadSysCfg()
{
    const QString fileName = QStringLiteral("SysCfg.cfg");
    QString text;
    QString problem;
    m_settingsRead = false;
    const ConfigRead read = ReadConfigText(fileName, text, &problem);
    if (read != ConfigRead::Ok) {
        WriteSysRecord(QStringLiteral("Can not load ") + problem);
        Notice::information(this, tr("NO"),
                            (read == ConfigRead::Missing ? tr("Can not find SysCfg file!\n")
                                                         : tr("Can not read SysCfg file!\n"))
                                + problem + tr("\nThere is no drive series to choose, so OK stays disabled."));
        return false;
    }
    m_settingsRead = true;

    // Every section is read, whatever is wrong with another, and all that is
    // wrong goes into one message.  Empty items ("{}", a trailing comma) are
    // no choices and are dropped.
    QTextStream in(&text, QIODevice::ReadOnly);
    QStringList problems;
    const auto readSection = [&](const char *section, QStringList &out, const char *what) {
        const QString name = QLatin1String(section);
        QString readerProblem;
        if (ReadStringList(in, name, out, &readerProblem) < 0) {
            out.clear();
            problems << (HasSection(in, name) ? readerProblem : QStringLiteral("no %1 section (%2)").arg(name, QLatin1String(what)));
            return;
        }
        out.removeAll(QString());
        if (out.isEmpty())
            problems << QStringLiteral("no %1 in %2").arg(QLatin1String(what), name);
    };

    // Optional: without it the dialog starts with Modbus-RTU.
    ReadStringList(in, QStringLiteral("[ComMode]"), m_comMode, nullptr);
    m_comMode.removeAll(QString());
    // Optional too: older files have none, and the defaults serve.
    QStringList timing;
    if (HasSection(in, QStringLiteral("[LinkTiming]"))) {
        QString timingProblem;
        if (ReadStringList(in, QStringLiteral("[LinkTiming]"), timing, &timingProblem) < 0)
            problems << timingProblem;
        readLinkTiming(timing, problems);
    }

    readCanBus(in, problems);

    QStringList series;
    readSection("[INV_Series]", series, "drive series");
    ui->cBSerias->addItems(series);
    readSection("[Rs485BandRate]", m_rs485BandRate, "baud rate");
    ui->cBBandRate->addItems(m_rs485BandRate);
    readSection("[CanBandRate]", m_canBandRate, "CAN baud rate");
    readSection("[Rs485DataFormate]", m_rs485DataFormate, "data format");
    ui->cBComFormat->addItems(m_rs485DataFormate);
    readSection("[Rs485Port]", m_rs485Port, "serial port");
    offerSerialPorts();

    if (problems.isEmpty())
        return true;
    const QString where = QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
    WriteSysRecord(where + QStringLiteral(" is incomplete: ") + problems.join(QStringLiteral("; ")));
    Notice::information(this, tr("NO"),
                        where + tr(" is incomplete:\n") + problems.join(QLatin1Char('\n'))
                            + tr("\nOK stays disabled until a drive series and a port are chosen."));
    return false;
}

void SysCfg::createAdvanced()
{
    auto *box = new QGroupBox(tr("Advanced"), this);
    box->setObjectName(QStringLiteral("gBAdvanced"));
    box->setGeometry(525, 20, 175, 260);
    auto *layout = new QVBoxLayout(box);
    const auto add = [&](const char *name, const QString &label, int maximum, int value, const QString &suffix,
                         const QString &tip) {
        auto *text = new QLabel(label, box);
        text->setWordWrap(true);
        auto *spin = new QSpinBox(box);
        spin->setObjectName(QLatin1String(name));
        spin->setRange(0, maximum);
        spin->setValue(value);
        spin->setSuffix(suffix);
        spin->setToolTip(tip);
        text->setToolTip(tip);
        layout->addWidget(text);
        layout->addWidget(spin);
        return spin;
    };
    const LinkTiming defaults;
    m_timeout = add("sBTimeout", tr("Answer time-out"), LinkTiming::MaxTimeoutMs, defaults.timeoutMs, tr(" ms"),
                    tr("How long the drive may take to answer; never less than the line needs for the request "
                       "and its answer"));
    m_retries = add("sBRetries", tr("Re-sends"), LinkTiming::MaxRetries, defaults.retries, QString(),
                    tr("How often an unanswered request is sent again before the link reports it"));
    m_gap = add("sBGap", tr("Silence before a request"), LinkTiming::MaxGapMs, defaults.gapMs, tr(" ms"),
                tr("A pause after the drive's last answer, for drives and converters that need one"));
    layout->addStretch();
}

void SysCfg::createTcpFields()
{
    ui->cBProtocal->addItem(QStringLiteral("Modbus-TCP"));
    m_portLabel = ui->lbDis_9->text();
    m_rateLabel = ui->lbDis_4->text();
    m_host = new QLineEdit(ui->groupBox);
    m_host->setObjectName(QStringLiteral("leHost"));
    m_host->setGeometry(211, 174, 231, 44);
    m_host->setFont(ui->cBPortName->font());
    m_host->setPlaceholderText(QStringLiteral("192.168.1.10"));
    m_host->setToolTip(tr("Host name or address of the drive's Modbus TCP server or gateway"));
    m_host->hide();
    m_tcpPort = new QSpinBox(ui->groupBox);
    m_tcpPort->setObjectName(QStringLiteral("sBTcpPort"));
    m_tcpPort->setGeometry(211, 225, 146, 44);
    m_tcpPort->setFont(ui->cBBandRate->font());
    m_tcpPort->setRange(1, 65535);
    m_tcpPort->setValue(TcpPort::DefaultPort);
    m_tcpPort->hide();
    m_findDrives = new QPushButton(tr("Find drives…"), ui->groupBox);
    m_findDrives->setObjectName(QStringLiteral("pBFindDrives"));
    // Beside the station, the first of what a found drive fills in.
    m_findDrives->setGeometry(335, 119, 125, 44);
    m_findDrives->setToolTip(tr("Try every station, rate and format on this port and list the drives that answer"));
    connect(m_findDrives, &QPushButton::clicked, this, &SysCfg::findDrives);
    connect(m_host, &QLineEdit::textChanged, this, &SysCfg::UpdateOkButton);
}

void SysCfg::showTcpFields(bool tcp)
{
    m_host->setVisible(tcp);
    m_tcpPort->setVisible(tcp);
    ui->cBPortName->setVisible(!tcp);
    ui->cBBandRate->setVisible(!tcp);
    ui->lbDis_9->setText(tcp ? tr("Host:") : m_portLabel);
    ui->lbDis_4->setText(tcp ? tr("TCP port:") : m_rateLabel);
    ui->cBComFormat->setVisible(!tcp);
    ui->lbDis_8->setVisible(!tcp);
}

void SysCfg::choose(QComboBox *box, const QString &text)
{
    int at = box->findText(text);
    if (at < 0) {
        box->addItem(text);
        at = box->count() - 1;
    }
    box->setCurrentIndex(at);
}

void SysCfg::findDrives()
{
    const QString port = ui->cBPortName->currentText();
    if (port.isEmpty()) {
        Notice::information(this, tr("Find drives"), tr("Choose the port the drives are on first."));
        return;
    }
    // The line is the sweep's alone: a link of ours on it is closed (OK
    // opens the one chosen).
    if (m_dis.linkState() != ComDis::LinkClosed && m_dis.protocol() != ComDis::CanProtocol)
        m_dis.Shutdown();
    FindDrives dialog(port, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const DriveScan::Found d = dialog.chosen();
    ui->sBNodeId->setValue(d.station);
    choose(ui->cBBandRate, QString::number(d.baud));
    // Formats are listed as name-databits-stopbits-parity.
    for (int i = 0; i < ui->cBComFormat->count(); ++i) {
        if (ui->cBComFormat->itemText(i).section(QLatin1Char('-'), 0, 0).compare(d.format, Qt::CaseInsensitive) == 0) {
            ui->cBComFormat->setCurrentIndex(i);
            return;
        }
    }
    const QString item = QStringLiteral("%1-8-%2-%3").arg(d.format).arg(d.format.at(2)).arg(d.format.at(1));
    choose(ui->cBComFormat, item);
}

void SysCfg::readLinkTiming(const QStringList &items, QStringList &problems)
{
    for (const QString &item : items) {
        const QString key = item.section(QLatin1Char('='), 0, 0).trimmed();
        bool ok = false;
        const int value = item.section(QLatin1Char('='), 1).trimmed().toInt(&ok);
        QSpinBox *spin = key == QLatin1String("timeout") ? m_timeout
                         : key == QLatin1String("retries") ? m_retries
                         : key == QLatin1String("gap")     ? m_gap
                                                           : nullptr;
        if (!spin || !ok || value < spin->minimum() || value > spin->maximum()) {
            problems << QStringLiteral("[LinkTiming] item \"%1\": give timeout=MS (0..%2), retries=N (0..%3) or "
                                       "gap=MS (0..%4)")
                            .arg(item)
                            .arg(LinkTiming::MaxTimeoutMs)
                            .arg(LinkTiming::MaxRetries)
                            .arg(LinkTiming::MaxGapMs);
            continue;
        }
        spin->setValue(value);
    }
}

LinkTiming SysCfg::linkTiming() const
{
    LinkTiming t;
    t.timeoutMs = m_timeout->value();
    t.retries = m_retries->value();
    t.gapMs = m_gap->value();
    return t;
}

void SysCfg::UpdateOkButton()
{
    const int protocol = ui->cBProtocal->currentIndex();
    const bool serial = protocol == ModbusRtuItem || protocol == KeyBusItem;
    const bool tcp = protocol == ModbusTcpItem;
    const bool ready = !ui->cBSerias->currentText().isEmpty() && (!serial || !ui->cBPortName->currentText().isEmpty()) &&
                       (!tcp || !m_host->text().trimmed().isEmpty());
    m_findDrives->setVisible(protocol == ModbusRtuItem);
    m_findDrives->setEnabled(!ui->cBPortName->currentText().isEmpty());
    ui->pBOK->setEnabled(ready && !m_series.isLoading());
}

void SysCfg::on_cBProtocal_currentIndexChanged(int index)
{
    showTcpFields(index == ModbusTcpItem);
    if (index == ModbusTcpItem) {
        ui->sBNodeId->setMaximum(247);
        UpdateOkButton();
        return;
    }
    ui->cBBandRate->clear();
    if (index == AutoCanItem) {
        ui->cBBandRate->addItems(m_canBandRate);
        ui->cBComFormat->setEnabled(false);
        offerCanBuses();
        ui->sBNodeId->setMaximum(127);
        const QSignalBlocker block(ui->cBProtocal);
        ui->cBProtocal->setCurrentIndex(AutoCanItem);
        UpdateOkButton();
        return;
    }
    ui->cBBandRate->addItems(m_rs485BandRate);
    ui->cBBandRate->setEnabled(true);
    ui->cBComFormat->setEnabled(true);
    if (m_portsAreCan)
        offerSerialPorts();
    ui->cBPortName->setEnabled(true);
    ui->sBNodeId->setMaximum(255);
    ui->sBNodeId->setValue(5);
    // The second listed port, as the settings file intends; with one listed
    // port that one, and with none no port at all: a port found on this
    // machine is never chosen for the user.
    const int listed = m_rs485Port.size();
    ui->cBPortName->setCurrentIndex(listed >= 2 ? 1 : listed - 1);
    ui->cBBandRate->setCurrentIndex(3);
    UpdateOkButton();
}

QString SysCfg::ChosenSeries()
{
    const QString series = ui->cBSerias->currentText();
    if (series.isEmpty())
        Notice::information(this, tr("NO"), tr("No drive series is chosen."));
    return series;
}

bool SysCfg::LoadCfgFile()
{
    const QString series = ChosenSeries();
    return !series.isEmpty() && m_series.loadNow(series, this);
}

void SysCfg::on_pBOK_clicked()
{
    // OK is disabled while the catalogue is read; a press that gets through
    // anyway starts nothing.
    if (m_series.isLoading())
        return;
    const QString series = ui->cBSerias->currentText();
    if (beforeDriveChange && !beforeDriveChange(series, ChosenDrive())) {
        emit applied(false);
        return;
    }
    if (ChosenSeries().isEmpty() || !m_series.load(series, this)) {
        Notice::critical(this, tr("ERROR"), tr("LoadCfgFile!"));
        emit applied(false);
        return;
    }
    ShowLoading(true);
    // Only the load this press started goes on to open the link.
    m_loadDone = connect(&m_series, &SeriesCatalogue::loadFinished, this, &SysCfg::SeriesLoaded);
}

void SysCfg::ShowLoading(bool loading)
{
    ui->groupBox->setEnabled(!loading);
    ui->pBCancel->setEnabled(!loading);
    setWindowTitle(loading ? tr("Setting - loading %1.cfg").arg(ui->cBSerias->currentText()) : tr("Setting"));
    UpdateOkButton();
}

void SysCfg::SeriesLoaded(bool accepted)
{
    disconnect(m_loadDone);
    ShowLoading(false);
    if (!accepted) {
        Notice::critical(this, tr("ERROR"), tr("LoadCfgFile!"));
        emit applied(false);
        return;
    }
    m_dis.SetTableAddress(m_series.catalogue().TableAddress());
    // The link has told the user why it did not open; the dialog stays.
    const bool open = SetComm();
    if (open)
        hide();
    emit applied(open);
}

void SysCfg::on_pBCancel_clicked()
{
    hide();
}

bool SysCfg::SetComm()
{
    const int protocol = ui->cBProtocal->currentIndex();
    if (protocol == AutoCanItem) {
        m_dis.canWorker().UseBus(chosenCanBus());
        return m_dis.OpenCan();
    }
    m_dis.SetLinkTiming(linkTiming());
    if (protocol == ModbusTcpItem)
        return m_dis.SetProtocal(TcpAddress().toLocal8Bit(), 0, 'N', 8, 1, ui->sBNodeId->value(),
                                 ComDis::ModbusTcpProtocol, 5);
    const QStringList fields = ui->cBComFormat->currentText().split(QLatin1Char('-'));
    const auto field = [&fields](int i) { return i < fields.size() ? fields.at(i) : QString(); };
    const int dataBits = field(1).toInt();
    const int stopBits = field(2).toInt();
    const QString parityField = field(3);
    const char parity = parityField.isEmpty() ? '\0' : parityField.at(0).toLatin1();
    const int slave = ui->sBNodeId->value();
    const int baud = ui->cBBandRate->currentText().toInt();
    const QString port = ui->cBPortName->currentText();
    return m_dis.SetProtocal(port.toLocal8Bit(), baud, parity, dataBits, stopBits, slave, protocol + 2, 5);
}

QString SysCfg::TcpAddress() const
{
    const QString host = m_host->text().trimmed();
    // An IPv6 address goes in brackets before the port.
    return QString::fromLatin1(host.contains(QLatin1Char(':')) ? "[%1]:%2" : "%1:%2").arg(host).arg(m_tcpPort->value());
}

QString SysCfg::ChosenDrive() const
{
    switch (ui->cBProtocal->currentIndex()) {
    case AutoCanItem:
        return ComDis::DriveName(ComDis::CanProtocol, chosenCanBus().isEmpty() ? QString() : chosenCanBus().text(), 0);
    case ModbusTcpItem:
        return ComDis::DriveName(ComDis::ModbusTcpProtocol, TcpAddress(), ui->sBNodeId->value());
    default:
        // As SetComm hands them on: the protocol number is the item + 2.
        return ComDis::DriveName(ui->cBProtocal->currentIndex() + 2, ui->cBPortName->currentText(),
                                 ui->sBNodeId->value());
    }
}

// ---------------------------------------------------------------- CAN adapters

const char *const SysCfg::VendorAdapterText = "USB-CAN (ControlCAN)";

void SysCfg::readCanBus(QTextStream &in, QStringList &problems)
{
    // Optional: files without it use the vendor's adapter.
    m_canBus = canbus::BusName();
    if (!HasSection(in, QStringLiteral("[CanBus]")))
        return;
    QStringList items;
    QString problem;
    if (ReadStringList(in, QStringLiteral("[CanBus]"), items, &problem) < 0) {
        problems << problem;
        return;
    }
    for (const QString &item : items) {
        const QString key = item.section(QLatin1Char('='), 0, 0).trimmed();
        const QString value = item.section(QLatin1Char('='), 1).trimmed();
        if (key == QLatin1String("CanPlugin"))
            m_canBus.plugin = value;
        else if (key == QLatin1String("CanInterface"))
            m_canBus.interface = value;
        else if (!item.trimmed().isEmpty())
            problems << QStringLiteral("[CanBus]: %1 is not CanPlugin=... or CanInterface=...").arg(item.trimmed());
    }
    if (m_canBus.plugin.isEmpty() != m_canBus.interface.isEmpty()) {
        problems << QStringLiteral("[CanBus] names a plugin and an interface, or neither");
        m_canBus = canbus::BusName();
    }
}

void SysCfg::offerSerialPorts()
{
    const QSignalBlocker block(ui->cBPortName);
    ui->cBPortName->clear();
    ui->cBPortName->addItems(m_rs485Port);
    // Adapters plugged into this machine come after the listed ports, so the
    // settings file's order (and its default second port) stays as written.
    // They are offered, never chosen for the user.
    AddSystemPorts(ui->cBPortName, ListSystemPorts());
    if (m_rs485Port.isEmpty())
        ui->cBPortName->setCurrentIndex(-1);
    m_portsAreCan = false;
}

void SysCfg::offerCanBuses()
{
    {
        const QSignalBlocker block(ui->cBPortName);
        ui->cBPortName->clear();
        ui->cBPortName->addItem(QString::fromLatin1(VendorAdapterText));
        ui->cBPortName->addItems(canbus::availableBuses());
        // The bus SysCfg.cfg names is chosen even when not there right now
        // (an adapter not plugged in): opening it then says why.
        if (!m_canBus.isEmpty())
            choose(ui->cBPortName, m_canBus.text());
        else
            ui->cBPortName->setCurrentIndex(0);
        m_portsAreCan = true;
    }
    // Bus names are longer than port names: the boxes stay inside their
    // frame, their lists as wide as the names.
    for (QComboBox *box : {ui->cBPortName, ui->cBBandRate}) {
        box->setMaximumWidth(box->parentWidget()->width() - box->x() - 8);
        box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + 8);
    }
    ui->cBPortName->setEnabled(true);
    canBusChosen();
}

void SysCfg::canBusChosen()
{
    if (!m_portsAreCan)
        return;
    const canbus::BusName bus = chosenCanBus();
    const QString own = tr("interface's rate");
    const int ownAt = ui->cBBandRate->findText(own);
    if (bus.isEmpty()) {
        // The vendor's adapter runs at its fixed rate, as it always has.
        if (ownAt >= 0)
            ui->cBBandRate->removeItem(ownAt);
        ui->cBBandRate->setEnabled(true);
        return;
    }
    if (ownAt < 0) {
        ui->cBBandRate->insertItem(0, own);
        ui->cBBandRate->setCurrentIndex(0);
    }
    ui->cBBandRate->setEnabled(canbus::setsBitRate(bus.plugin));
}

canbus::BusName SysCfg::chosenCanBus() const
{
    canbus::BusName bus;
    if (ui->cBPortName->currentIndex() <= 0 || !canbus::BusName::parse(ui->cBPortName->currentText(), &bus))
        return canbus::BusName();
    // "500K" -> 500000; the interface's own rate, or none to set, is 0.
    if (ui->cBBandRate->isEnabled()) {
        QString rate = ui->cBBandRate->currentText().trimmed().toUpper();
        const bool kilo = rate.endsWith(QLatin1Char('K'));
        if (kilo)
            rate.chop(1);
        bool ok = false;
        const int value = rate.toInt(&ok);
        bus.bitRate = ok ? value * (kilo ? 1000 : 1) : 0;
    }
    return bus;
}
