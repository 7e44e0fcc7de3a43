#include "comdis.h"
#include "modbusframe.h"
#include "notice.h"

ComDis::ComDis()
{
    m_protocol = ModbusRtuProtocol;
    // The worker is made stopped already; this also waits until it is.
    m_serial.StopThread();
    // The workers report from their own threads; the values and the state
    // are taken over here, on the GUI thread.
    // Every link's end, whichever is in use; a report of a link left behind
    // is passed over in onWorkerEnded.
    for (ParamLink *link : {static_cast<ParamLink *>(&m_serial), static_cast<ParamLink *>(&m_can)})
        connect(link->endNotifier(), SIGNAL(TransactionEnded()), this, SLOT(onWorkerEnded()), Qt::QueuedConnection);
    connect(&m_serial, &ComThread::ScopeLinkChanged, this, &ComDis::onScopeLinkChanged, Qt::QueuedConnection);
}

ComDis::~ComDis()
{
    disconnect(this);
    Shutdown();
}

void ComDis::Shutdown()
{
    dropReply(QStringLiteral("the link was closed before the drive answered"));
    m_serial.StopScope();
    m_serial.StopThread();
    m_serial.wait();
    m_serial.CloseLinks();
    m_can.Close();
    if (m_linkState != LinkClosed) {
        m_linkState = LinkClosed;
        m_linkDetail.clear();
        emit LinkStateChanged();
        emit LinkReplaced();
    }
}

bool ComDis::SetProtocal(const QByteArray &device, int baud, char parity, int dataBits, int stopBits, int slave,
                         int protocol, int reserved)
{
    dropReply(QStringLiteral("the link was replaced before the drive answered"));
    // A run on the old link ends here: its channels and period belong to it.
    const bool wasSampling = m_serial.loopMode() != ComThread::ParaLoop;
    if (wasSampling)
        m_serial.StopScope();
    m_driveName = DriveName(protocol, QString::fromLocal8Bit(device), slave);
    m_overTcp = protocol == ModbusTcpProtocol;
    if (m_overTcp)
        protocol = ModbusRtuProtocol;
    m_protocol = protocol;
    m_link = protocol == ModbusRtuProtocol ? static_cast<ParamLink *>(&m_serial) : nullptr;
    m_refusal.clear();
    m_slave = slave;
    const QString name = QString::fromLocal8Bit(device);
    const QString format = QStringLiteral("%1 %2 %3%4%5")
                               .arg(name)
                               .arg(baud)
                               .arg(dataBits)
                               .arg(parity ? QString(QLatin1Char(parity)) : QStringLiteral("?"))
                               .arg(stopBits);
    bool opened = false;
    if (protocol == ModbusRtuProtocol || protocol == KeyBusProtocol) {
        // The link left behind goes first: the keypad bus and Modbus-RTU may
        // share the port, and the CAN adapter is not wanted any more.
        m_can.Close();
        if (m_overTcp) {
            m_serial.CloseKeyBus();
            m_linkName = QStringLiteral("Modbus-TCP ") + name;
            m_settingsText = QStringLiteral("%1, unit %2").arg(m_linkName).arg(slave);
            opened = m_serial.InitModbusTcp(name, slave);
        } else if (protocol == ModbusRtuProtocol) {
            m_serial.CloseKeyBus();
            m_linkName = QStringLiteral("Modbus-RTU ") + format;
            m_settingsText = m_linkName + tr(", station %1").arg(slave);
            opened = m_serial.InitModbus(name, baud, parity, dataBits, stopBits, slave, reserved);
        } else {
            m_serial.CloseModbus();
            m_linkName = QStringLiteral("KeyBus ") + format;
            m_settingsText = m_linkName;
            opened = m_serial.InitKeyboardBus(name, baud, parity, dataBits, stopBits, reserved);
        }
        if (opened)
            m_serial.StartThread();
    } else {
        m_settingsText = tr("protocol %1").arg(protocol);
        m_linkName = m_settingsText;
        m_refusal = QStringLiteral("protocol %1 is not one this program speaks").arg(protocol);
    }
    // Connected only once the drive answers: until then the port is open and
    // nobody knows whether a drive listens.  The keypad bus has no answers.
    const LinkState state = !opened ? LinkPortError : protocol == KeyBusProtocol ? LinkConnected : LinkWaiting;
    setLinkState(state, opened ? QString() : LastFailure(), true);
    WriteSysRecord(QStringLiteral("Link: ") + LinkStatusText());
    emit LinkReplaced();
    return opened;
}

bool ComDis::OpenCan()
{
    dropReply(QStringLiteral("the link was replaced before the drive answered"));
    m_protocol = CanProtocol;
    m_overTcp = false;
    m_link = &m_can;
    m_refusal.clear();
    m_settingsText = m_can.Bus().isEmpty() ? QStringLiteral("AutoCAN 250 kbit/s") : QStringLiteral("CAN ") + m_can.Bus().text();
    m_linkName = m_settingsText;
    m_driveName = DriveName(CanProtocol, m_can.Bus().isEmpty() ? QString() : m_can.Bus().text(), 0);
    m_serial.StopScope();
    // Returns once the serial worker has left its loop; the port is then
    // free for other programs.
    m_serial.StopThread();
    m_serial.CloseLinks();
    const bool opened = m_can.Open();
    if (!opened)
        Notice::critical(nullptr, tr("Connection failed"),
                         tr("Could not open the CAN adapter!") + QStringLiteral("\n") + m_can.LastFailure());
    setLinkState(opened ? LinkConnected : LinkPortError, opened ? QString() : m_can.LastFailure(), true);
    WriteSysRecord(QStringLiteral("Link: ") + LinkStatusText());
    emit LinkReplaced();
    return opened;
}

bool ComDis::refuse(const QString &why, const QString &logPrefix)
{
    m_refusal = why;
    WriteSysRecord(logPrefix + why);
    return false;
}

bool ComDis::refuseWithoutLink(const char *what)
{
    if (m_protocol == KeyBusProtocol)
        return refuse(QStringLiteral("parameters cannot be %1 over the keypad bus").arg(QLatin1String(what)));
    return refuse(QStringLiteral("protocol %1 is not one this program speaks").arg(m_protocol));
}

bool ComDis::ReadPara(quint8 group, quint8 index, quint32 *dest, int count)
{
    if (!m_link)
        return refuseWithoutLink("read");
    m_refusal.clear();
    return m_link->ReadPara(group, index, dest, count);
}

bool ComDis::WritePara(quint8 group, quint8 index, quint32 value)
{
    if (!m_link)
        return refuseWithoutLink("written");
    m_refusal.clear();
    return m_link->WritePara(group, index, value);
}

ParamReply *ComDis::started(ParamReply *reply, bool sent)
{
    if (sent) {
        m_reply = reply;
        return reply;
    }
    const QString why = LastFailure();
    QMetaObject::invokeMethod(
        reply, [reply, why] { reply->finish(ParamReply::NotSent, why, 0); }, Qt::QueuedConnection);
    return reply;
}

ParamReply *ComDis::read(quint8 group, quint8 index, int count)
{
    auto *reply = new ParamReply;
    m_replyValues.fill(0, qMax(0, count));
    reply->m_values.resize(qMax(0, count));
    return started(reply, !m_reply && ReadPara(group, index, m_replyValues.data(), count));
}

ParamReply *ComDis::write(quint8 group, quint8 index, quint32 value)
{
    return started(new ParamReply, !m_reply && WritePara(group, index, value));
}

void ComDis::dropReply(const QString &why)
{
    ParamReply *reply = m_reply;
    m_reply = nullptr;
    if (reply)
        reply->finish(ParamReply::NoAnswer, why, 0);
}

void ComDis::finishReply()
{
    ParamReply *reply = m_reply;
    m_reply = nullptr;
    if (!reply)
        return;
    if (!IsCommOk())
        reply->finish(ParamReply::NoAnswer, LastFailure(), 0);
    else if (IsErrorFrame())
        reply->finish(ParamReply::Refused, LastFailure(), LastException());
    else {
        reply->m_values = m_replyValues;
        reply->finish(ParamReply::NoError, QString(), 0);
    }
}

static const QString TableLog = QStringLiteral("DownloadTable: ");

bool ComDis::DownloadTable(const qint32 *values, int count)
{
    if (m_protocol != ModbusRtuProtocol || !m_link)
        return refuse(QStringLiteral("the table goes to the drive over Modbus-RTU only"), TableLog);
    if (m_tableAddress < 0)
        return refuse(QStringLiteral("the series catalogue gives no [TableAddr]"), TableLog);
    if (count != TableValues)
        return refuse(QStringLiteral("%1 values, the table holds %2").arg(count).arg(TableValues), TableLog);
    m_refusal.clear();
    return m_link->WriteTable(m_tableAddress, values, count);
}

// Without a parameter link (the keypad bus) the questions describe the
// serial worker, as they always have.
const ParamLink &ComDis::asked() const
{
    if (m_link)
        return *m_link;
    return m_serial;
}

bool ComDis::IsIdle() const
{
    return asked().IsIdle();
}

bool ComDis::IsCommOk() const
{
    return asked().IsCommOk();
}

bool ComDis::IsErrorFrame() const
{
    return asked().IsErrorFrame();
}

void ComDis::ClearErrorFrame()
{
    const_cast<ParamLink &>(asked()).ClearErrorFrame();
}

int ComDis::LastException() const
{
    return asked().LastException();
}

QString ComDis::LastFailure() const
{
    if (!m_refusal.isEmpty())
        return m_refusal;
    return asked().LastFailure();
}

bool ComDis::StartScope(int mode)
{
    if (mode != ComThread::SimulateLoop) {
        // Said by the scope window, which asked.
        if (m_protocol != ModbusRtuProtocol && m_protocol != KeyBusProtocol) {
            m_refusal = QStringLiteral("the scope samples over Modbus-RTU or the keypad bus only");
            return false;
        }
        if (m_linkState == LinkClosed || m_linkState == LinkPortError || !m_serial.isRunning()) {
            m_refusal = QStringLiteral("the link is not open") +
                        (m_linkDetail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(m_linkDetail));
            return false;
        }
    }
    m_refusal.clear();
    WriteSysRecord(QStringLiteral("ScopeMode ") + QString::number(mode));
    return m_serial.StartScope(mode);
}

void ComDis::onScopeLinkChanged()
{
    if (m_protocol != ModbusRtuProtocol)
        return;
    if (m_serial.IsScopeLinkOk())
        setLinkState(LinkConnected, QString());
    else
        setLinkState(LinkNoAnswer, m_serial.LastFailure());
}

QString ComDis::ExceptionText(int code)
{
    return modbus::exceptionText(code);
}

void ComDis::onWorkerEnded()
{
    // A report of the link left behind says nothing about this one.
    if (sender() != const_cast<ParamLink &>(asked()).endNotifier())
        return;
    // Hands the values over, if the window has not polled them already.
    if (!IsIdle())
        return;
    if (IsCommOk())
        setLinkState(LinkConnected, QString());
    else
        setLinkState(LinkNoAnswer, LastFailure());
    finishReply();
    emit TransactionEnded();
}

QString ComDis::LinkStateText(LinkState state, int slave)
{
    switch (state) {
    case LinkClosed: return tr("not connected");
    case LinkWaiting: return tr("port open, waiting for station %1").arg(slave);
    case LinkConnected: return tr("connected");
    case LinkNoAnswer: return tr("no answer");
    case LinkPortError: return tr("port error");
    }
    return QString();
}

void ComDis::setLinkState(LinkState state, const QString &detail, bool settingsChanged)
{
    if (!settingsChanged && state == m_linkState && detail == m_linkDetail)
        return;
    m_linkState = state;
    m_linkDetail = detail;
    emit LinkStateChanged();
}

QString ComDis::DriveName(int protocol, const QString &device, int slave)
{
    switch (protocol) {
    case CanProtocol: return device.isEmpty() ? QStringLiteral("AutoCAN") : QStringLiteral("CAN ") + device;
    case ModbusRtuProtocol: return QStringLiteral("Modbus-RTU %1, ").arg(device) + tr("station %1").arg(slave);
    case KeyBusProtocol: return QStringLiteral("KeyBus ") + device;
    case ModbusTcpProtocol: return QStringLiteral("Modbus-TCP %1, ").arg(device) + tr("unit %1").arg(slave);
    }
    return tr("protocol %1").arg(protocol);
}

QString ComDis::LinkStatusText() const
{
    if (m_linkState == LinkClosed)
        return LinkStateText(LinkClosed, m_slave);
    QString state = LinkStateText(m_linkState, m_slave);
    if (!m_linkDetail.isEmpty())
        state += QStringLiteral(": ") + m_linkDetail;
    return m_settingsText + QStringLiteral(": ") + state;
}
