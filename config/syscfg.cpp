/*
 * The link settings dialog. It reads SysCfg.cfg into m_settings, fills the form's boxes from it,
 * and adds timing spin boxes and Modbus TCP fields of its own. The port box switches between
 * serial ports and CAN buses, and m_portsAreCan records which it holds. OK starts a background
 * load of the chosen series. SeriesLoaded then hands the tables to the dispatcher, opens the link
 * from choices() through SetComm, saves what was applied and hides the dialog.
 */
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
    // UpdateOkButton follows every change of series or port. canBusChosen returns at once unless
    // the port box lists CAN buses.
    connect(ui->cBSerias, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &SysCfg::UpdateOkButton);
    connect(ui->cBPortName, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &SysCfg::UpdateOkButton);
    connect(ui->cBPortName, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &SysCfg::canBusChosen);
    // Both must exist before showSettings fills them. createTcpFields also appends the Modbus-TCP
    // protocol item that showSettings may select.
    createAdvanced();
    createTcpFields();

    // True only for a file read without any problem. m_settingsRead is also set for an incomplete
    // file, so the sections that did parse are still shown.
    if (LoadSysCfg())
        WriteSysRecord(QStringLiteral("SysCfg LoadSysCfg File Ok"));
    if (m_settingsRead)
        showSettings();
    // The protocol box was set with its signals blocked, so the button state is worked out once
    // here from the filled-in choices.
    UpdateOkButton();
}

SysCfg::~SysCfg()
{
    delete ui;
}

const Catalogue &SysCfg::catalogue() const
{
    return m_series.catalogue();
}

bool SysCfg::LoadSysCfg()
{
    const QString fileName = QStringLiteral("SysCfg.cfg");
    QList<LinkSettings::Problem> problems;
    const LinkSettings::Read read = m_settings.read(fileName, &problems);
    // Incomplete still counts as read: what parsed is shown, and the problems are reported below.
    m_settingsRead = read == LinkSettings::Read::Ok || read == LinkSettings::Read::Incomplete;
    if (!m_settingsRead) {
        const QString problem = LinkSettings::describe(problems);
        WriteSysRecord(QStringLiteral("Can not load ") + problem);
        // A missing file and an unreadable one get different first lines, followed by the problems
        // LinkSettings listed.
        Notice::information(this, tr("NO"),
                            (read == LinkSettings::Read::Missing ? tr("Can not find SysCfg file!\n")
                                                                 : tr("Can not read SysCfg file!\n"))
                                + problem + tr("\nThere is no drive series to choose, so OK stays disabled."));
        return false;
    }
    // The CAN bus of Qt's plugins the file may name.
    QStringList texts;
    {
        QString text;
        QString why;
        // The file is read again as text for [CanBus], which LinkSettings does not parse. If the
        // text cannot be read here, readCanBus is not called and m_canBus keeps its value.
        if (ReadConfigText(fileName, text, &why) == ConfigRead::Ok) {
            QTextStream in(&text, QIODevice::ReadOnly);
            readCanBus(in, texts);
        }
    }
    // True only when there are no LinkSettings problems and no [CanBus] problems. Otherwise the
    // notice lists both kinds, the [CanBus] ones first.
    if (problems.isEmpty() && texts.isEmpty())
        return true;
    const QString where = QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
    for (const LinkSettings::Problem &p : qAsConst(problems))
        texts << p.toString();
    WriteSysRecord(where + QStringLiteral(" is incomplete: ") + texts.join(QStringLiteral("; ")));
    Notice::information(this, tr("NO"),
                        where + tr(" is incomplete:\n") + texts.join(QLatin1Char('\n'))
                            + tr("\nOK stays disabled until a drive series and a port are chosen."));
    // False only suppresses the constructor's log line; m_settingsRead stays true, so the settings
    // are still shown.
    return false;
}

void SysCfg::showSettings()
{
    // choose appends the saved series when the file's list lacks it, so it is still selected.
    ui->cBSerias->addItems(m_settings.series);
    if (!m_settings.chosenSeries.isEmpty())
        choose(ui->cBSerias, m_settings.chosenSeries);
    ui->cBComFormat->addItems(m_settings.dataFormats);
    ui->cBPortName->addItems(m_settings.serialPorts);
    // Adapters plugged into this machine come after the listed ports, so the
    // settings file's order (and its default second port) stays as written.
    // They are offered, never chosen for the user.
    AddSystemPorts(ui->cBPortName, ListSystemPorts());
    m_timeout->setValue(m_settings.timing.timeoutMs);
    m_retries->setValue(m_settings.timing.retries);
    m_gap->setValue(m_settings.timing.gapMs);
    m_host->setText(m_settings.host);
    m_tcpPort->setValue(m_settings.tcpPort);
    // showProtocol below clears and refills this box for RTU, KeyBus and CAN. Only under Modbus
    // TCP, where the box is hidden, do these items stay.
    ui->cBBandRate->addItems(m_settings.serialRates);
    {
        // Blocked so that on_cBProtocal_currentIndexChanged does not put the serial defaults over
        // the saved choices; showProtocol is called directly instead.
        const QSignalBlocker block(ui->cBProtocal);
        ui->cBProtocal->setCurrentIndex(m_settings.protocol);
    }
    showProtocol(m_settings.protocol);
    if (m_settings.protocol == LinkSettings::AutoCan) {
        // A bus of Qt's plugins keeps the rate its plugin allows.
        if (chosenCanBus().isEmpty())
            choose(ui->cBBandRate, m_settings.canRate);
    } else {
        // choose appends a saved value the lists lack. An empty one leaves the box without a
        // current item, so an empty saved port keeps OK disabled.
        choose(ui->cBBandRate, m_settings.rate);
        choose(ui->cBPortName, m_settings.port);
        choose(ui->cBComFormat, m_settings.format);
    }
    ui->sBNodeId->setValue(m_settings.station);
}

void SysCfg::createAdvanced()
{
    auto *box = new QGroupBox(tr("Advanced"), this);
    box->setObjectName(QStringLiteral("gBAdvanced"));
    // A fixed place beside the form's own group box.
    box->setGeometry(525, 20, 175, 260);
    auto *layout = new QVBoxLayout(box);
    // Each label and spin box share one tooltip. Every range starts at 0 and ends at LinkTiming's
    // maximum for that value.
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
    // The starting values are LinkTiming's defaults; showSettings overwrites them with the file's
    // timing when the file was read.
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
    // Appended after the form's items. choices() casts the box index to LinkSettings::Protocol, so
    // this item's index is the one read as ModbusTcp.
    ui->cBProtocal->addItem(QStringLiteral("Modbus-TCP"));
    // The form's label texts are kept so showTcpFields can restore them after showing "Host:" and
    // "TCP port:".
    m_portLabel = ui->lbDis_9->text();
    m_rateLabel = ui->lbDis_4->text();
    // The host field and the TCP port box sit where the port and rate boxes are, and stay hidden
    // until Modbus TCP is chosen.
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
    // Modbus TCP needs a host to be complete, so every edit rechecks OK.
    connect(m_host, &QLineEdit::textChanged, this, &SysCfg::UpdateOkButton);
}

void SysCfg::showTcpFields(bool tcp)
{
    m_host->setVisible(tcp);
    m_tcpPort->setVisible(tcp);
    // The port, rate and format boxes keep their items while hidden, so switching back to a serial
    // protocol finds them as they were.
    ui->cBPortName->setVisible(!tcp);
    ui->cBBandRate->setVisible(!tcp);
    ui->lbDis_9->setText(tcp ? tr("Host:") : m_portLabel);
    ui->lbDis_4->setText(tcp ? tr("TCP port:") : m_rateLabel);
    ui->cBComFormat->setVisible(!tcp);
    ui->lbDis_8->setVisible(!tcp);
}

// Selects `text` in `box`, appending it when it is not listed, and clears the selection for an
// empty text. For example, a saved rate "57600" missing from the file's list becomes the last item
// and the current one.
void SysCfg::choose(QComboBox *box, const QString &text)
{
    if (text.isEmpty()) {
        box->setCurrentIndex(-1);
        return;
    }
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
    // The sweep runs modally on the chosen port; only an accepted drive changes the fields.
    FindDrives dialog(port, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const DriveScan::Found d = dialog.chosen();
    ui->sBNodeId->setValue(d.station);
    // A found baud rate the list lacks is appended and chosen.
    choose(ui->cBBandRate, QString::number(d.baud));
    // Formats are listed as name-databits-stopbits-parity.
    for (int i = 0; i < ui->cBComFormat->count(); ++i) {
        // Only the name before the first '-' is compared, ignoring case, so a found "8e1" picks
        // the listed "8E1-8-1-E".
        if (ui->cBComFormat->itemText(i).section(QLatin1Char('-'), 0, 0).compare(d.format, Qt::CaseInsensitive) == 0) {
            ui->cBComFormat->setCurrentIndex(i);
            return;
        }
    }
    // With no listed match, an item is built from the name alone. For "8E1", characters 2 and 1
    // give stop bits "1" and parity "E", making "8E1-8-1-E"; the data bits are always written as
    // 8.
    const QString item = QStringLiteral("%1-8-%2-%3").arg(d.format).arg(d.format.at(2)).arg(d.format.at(1));
    choose(ui->cBComFormat, item);
}

LinkTiming SysCfg::linkTiming() const
{
    // The spin boxes' ranges already keep each value within LinkTiming's maximum.
    LinkTiming t;
    t.timeoutMs = m_timeout->value();
    t.retries = m_retries->value();
    t.gapMs = m_gap->value();
    return t;
}

void SysCfg::UpdateOkButton()
{
    const int protocol = ui->cBProtocal->currentIndex();
    const bool ready = choices().isComplete();
    // Find drives is offered only for Modbus RTU and needs a port. OK needs complete choices and
    // no catalogue load under way, which is why ShowLoading calls this.
    m_findDrives->setVisible(protocol == ModbusRtuItem);
    m_findDrives->setEnabled(!ui->cBPortName->currentText().isEmpty());
    ui->pBOK->setEnabled(ready && !m_series.isLoading());
}

void SysCfg::showProtocol(int index)
{
    showTcpFields(index == ModbusTcpItem);
    // Under Modbus TCP the station limit is 247, and the hidden boxes keep their items.
    if (index == ModbusTcpItem) {
        ui->sBNodeId->setMaximum(247);
        return;
    }
    // Refilling the empty box makes its first item current. For the serial protocols,
    // on_cBProtocal_currentIndexChanged then moves it to the default rate.
    ui->cBBandRate->clear();
    const bool can = index == AutoCanItem;
    ui->cBBandRate->addItems(can ? m_settings.canRates : m_settings.serialRates);
    ui->cBBandRate->setEnabled(true);
    ui->cBComFormat->setEnabled(!can);
    // Station limits: 127 for CAN and 255 for the serial protocols.
    ui->sBNodeId->setMaximum(can ? 127 : 255);
    if (can) {
        // The port box lists the CAN adapters while CAN is chosen.
        offerCanBuses();
    } else {
        // Serial ports are relisted only when the box held CAN buses; otherwise the chosen port
        // stays.
        if (m_portsAreCan)
            offerSerialPorts();
        ui->cBPortName->setEnabled(true);
    }
}

void SysCfg::on_cBProtocal_currentIndexChanged(int index)
{
    showProtocol(index);
    if (index == ModbusRtuItem || index == KeyBusItem) {
        // Back to the serial choices the settings file intends: a port found
        // on this machine is never chosen for the user.
        LinkSettings start = m_settings;
        start.chooseSerialDefaults();
        ui->sBNodeId->setValue(start.station);
        choose(ui->cBPortName, start.port);
        // DefaultRateIndex is 3, the fourth listed rate.
        ui->cBBandRate->setCurrentIndex(LinkSettings::DefaultRateIndex);
    }
    UpdateOkButton();
}

QString SysCfg::ChosenSeries()
{
    const QString series = ui->cBSerias->currentText();
    // Warns here, so callers only need to stop on an empty result.
    if (series.isEmpty())
        Notice::information(this, tr("NO"), tr("No drive series is chosen."));
    return series;
}

bool SysCfg::LoadCfgFile()
{
    const QString series = ChosenSeries();
    if (series.isEmpty())
        return false;
    QString error;
    // Synchronous path. loadNow leaves the error empty when a background load is running, so no
    // box is shown in that case.
    if (m_series.loadNow(series, &error))
        return true;
    if (!error.isEmpty())
        Notice::critical(this, tr("ERROR"), error);
    return false;
}

void SysCfg::on_pBOK_clicked()
{
    // OK is disabled while the catalogue is read; a press that gets through
    // anyway starts nothing.
    if (m_series.isLoading())
        return;
    const QString series = ui->cBSerias->currentText();
    // When set, beforeDriveChange may refuse the change, given the series and the drive the
    // current choices reach. A refusal reports applied(false) and leaves the dialog open.
    if (beforeDriveChange && !beforeDriveChange(series, ChosenDrive())) {
        emit applied(false);
        return;
    }
    // One box per failure: the series missing, or the file's problem.
    if (ChosenSeries().isEmpty()) {
        emit applied(false);
        return;
    }
    QString error;
    // Refused when a load is already running or the file cannot be read; nothing was started.
    if (!m_series.load(series, &error)) {
        Notice::critical(this, tr("ERROR"), error);
        emit applied(false);
        return;
    }
    // The fields and Cancel stay disabled until SeriesLoaded restores them.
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

void SysCfg::SeriesLoaded(bool accepted, const QString &error)
{
    // Dropped first, so a later load started elsewhere does not reach this dialog.
    disconnect(m_loadDone);
    ShowLoading(false);
    if (!accepted) {
        Notice::critical(this, tr("ERROR"), error);
        emit applied(false);
        return;
    }
    // The dispatcher takes the new catalogue's table address before the link is opened.
    m_dis.SetTableAddress(m_series.catalogue().TableAddress());
    // The link has told the user why it did not open; the dialog stays.
    const bool open = SetComm();
    if (open) {
        // The choices come back the next time; a directory that cannot be
        // written (an installed example) keeps its file as it is.
        QString problem;
        if (!m_settings.save(QStringLiteral("SysCfg.cfg"), &problem))
            WriteSysRecord(QStringLiteral("The chosen link settings were not saved: ") + problem);
        // Hidden only when the link opened; applied() reports the outcome either way.
        hide();
    }
    emit applied(open);
}

void SysCfg::on_pBCancel_clicked()
{
    hide();
}

bool SysCfg::SetComm()
{
    // m_settings becomes the widgets' choices before the open, even when the open fails, so a
    // later save() writes what was applied.
    m_settings = choices();
    if (m_settings.protocol == LinkSettings::AutoCan)
        m_dis.canWorker().UseBus(chosenCanBus());
    return m_settings.open(m_dis);
}

LinkSettings SysCfg::choices() const
{
    // Starts from m_settings, so what the dialog does not show carries over: the lists, and the
    // serial values while CAN is chosen.
    LinkSettings s = m_settings;
    // qBound turns a -1 index (no item) into ModbusRtu and anything past Modbus-TCP into
    // ModbusTcp.
    s.protocol = LinkSettings::Protocol(qBound(0, ui->cBProtocal->currentIndex(), int(ModbusTcpItem)));
    s.chosenSeries = ui->cBSerias->currentText();
    s.station = ui->sBNodeId->value();
    s.host = m_host->text().trimmed();
    s.tcpPort = m_tcpPort->value();
    if (s.protocol == LinkSettings::AutoCan) {
        // The vendor adapter's rate; a bus of Qt's plugins has its own.
        if (chosenCanBus().isEmpty())
            s.canRate = ui->cBBandRate->currentText();
    } else {
        s.port = ui->cBPortName->currentText();
        s.rate = ui->cBBandRate->currentText();
        s.format = ui->cBComFormat->currentText();
    }
    s.timing = linkTiming();
    return s;
}

QString SysCfg::ChosenDrive() const
{
    // For CAN, the drive is named by the bus text, or by an empty text for the vendor adapter.
    // Other protocols use LinkSettings::driveName on the current choices.
    if (ui->cBProtocal->currentIndex() == AutoCanItem)
        return ComDis::DriveName(ComDis::CanProtocol, chosenCanBus().isEmpty() ? QString() : chosenCanBus().text(), 0);
    return choices().driveName();
}

// ---------------------------------------------------------------- CAN adapters

const char *const SysCfg::VendorAdapterText = "USB-CAN (ControlCAN)";

void SysCfg::readCanBus(QTextStream &in, QStringList &problems)
{
    // Optional: files without it use the vendor's adapter.
    m_canBus = canbus::BusName();
    // A file without [CanBus] leaves m_canBus empty, which means the vendor adapter.
    if (!HasSection(in, QStringLiteral("[CanBus]")))
        return;
    QStringList items;
    QString problem;
    // A negative result is a failure: its text is listed, and m_canBus stays empty.
    if (ReadStringList(in, QStringLiteral("[CanBus]"), items, &problem) < 0) {
        problems << problem;
        return;
    }
    for (const QString &item : items) {
        // Each item splits at its first '='. For example, "CanPlugin=socketcan" sets the plugin to
        // "socketcan", and any later '=' stays in the value.
        const QString key = item.section(QLatin1Char('='), 0, 0).trimmed();
        const QString value = item.section(QLatin1Char('='), 1).trimmed();
        if (key == QLatin1String("CanPlugin"))
            m_canBus.plugin = value;
        else if (key == QLatin1String("CanInterface"))
            m_canBus.interface = value;
        else if (!item.trimmed().isEmpty())
            problems << QStringLiteral("[CanBus]: %1 is not CanPlugin=... or CanInterface=...").arg(item.trimmed());
    }
    // A plugin without an interface, or the reverse, is reported and discarded, which falls back
    // to the vendor adapter.
    if (m_canBus.plugin.isEmpty() != m_canBus.interface.isEmpty()) {
        problems << QStringLiteral("[CanBus] names a plugin and an interface, or neither");
        m_canBus = canbus::BusName();
    }
}

void SysCfg::offerSerialPorts()
{
    // Blocked while the list is rebuilt; callers bring the OK button up to date afterwards.
    const QSignalBlocker block(ui->cBPortName);
    ui->cBPortName->clear();
    ui->cBPortName->addItems(m_settings.serialPorts);
    // Adapters plugged into this machine come after the listed ports, so the
    // settings file's order (and its default second port) stays as written.
    // They are offered, never chosen for the user.
    AddSystemPorts(ui->cBPortName, ListSystemPorts());
    // Adding ports to the empty box makes the first one current. With no listed port, that would
    // be a system adapter, so the selection is cleared.
    if (m_settings.serialPorts.isEmpty())
        ui->cBPortName->setCurrentIndex(-1);
    m_portsAreCan = false;
}

void SysCfg::offerCanBuses()
{
    {
        const QSignalBlocker block(ui->cBPortName);
        ui->cBPortName->clear();
        // Item 0 is always the vendor adapter, and chosenCanBus reads index 0 as no Qt bus.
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
        // Each box's right edge stays 8 pixels inside its parent, while its open list widens to
        // fit the longest name.
        box->setMaximumWidth(box->parentWidget()->width() - box->x() - 8);
        box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + 8);
    }
    ui->cBPortName->setEnabled(true);
    // Called directly because the box's signals were blocked while it was filled.
    canBusChosen();
}

void SysCfg::canBusChosen()
{
    if (!m_portsAreCan)
        return;
    const canbus::BusName bus = chosenCanBus();
    // For a Qt bus, this pseudo-rate item heads the rate box. chosenCanBus reads it as 0, since it
    // does not parse as a number.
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
    // The rate box is editable only when the bus's plugin takes a bit rate.
    ui->cBBandRate->setEnabled(canbus::setsBitRate(bus.plugin));
}

canbus::BusName SysCfg::chosenCanBus() const
{
    canbus::BusName bus;
    // Index 0, the vendor adapter, and any text BusName::parse refuses both give an empty BusName.
    if (ui->cBPortName->currentIndex() <= 0 || !canbus::BusName::parse(ui->cBPortName->currentText(), &bus))
        return canbus::BusName();
    // "500K" -> 500000; the interface's own rate, or none to set, is 0.
    if (ui->cBBandRate->isEnabled()) {
        // Upper-cased so that "500k" also reads as 500000. A text without K is taken as bits per
        // second, so "250000" stays 250000.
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
