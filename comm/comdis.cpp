/*
 * Queues the windows' parameter requests and hands them one at a time to the active link (the
 * serial worker or the CAN worker), then finishes each request's ParamReply from that link's
 * outcome. SetProtocal and OpenCan replace the link: they end every pending request, stop a scope
 * run, close the other link and then publish the new link state. A request goes
 * read/write/writeTable → enqueue → pump. onWorkerEnded, queued from the worker's thread, finishes
 * the queue's head and pumps again, and onLineFree pumps after a Busy start. m_link decides whose
 * reports count, and m_inFlight marks the head as sent.
 */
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
    for (ParamLink *link : {static_cast<ParamLink *>(&m_serial), static_cast<ParamLink *>(&m_can)}) {
        connect(link->endNotifier(), SIGNAL(TransactionEnded()), this, SLOT(onWorkerEnded()), Qt::QueuedConnection);
        connect(link->endNotifier(), SIGNAL(LineFree()), this, SLOT(onLineFree()), Qt::QueuedConnection);
    }
    // Only the serial worker samples the scope; onScopeLinkChanged also ignores these reports
    // unless the Modbus link is in use.
    connect(&m_serial, &ComThread::ScopeLinkChanged, this, &ComDis::onScopeLinkChanged, Qt::QueuedConnection);
}

ComDis::~ComDis()
{
    disconnect(this);
    Shutdown();
}

void ComDis::Shutdown()
{
    // Requests go first, so every reply finishes with a reason before the workers stop; one in
    // flight finishes as NoAnswer.
    dropRequests(QStringLiteral("the link was closed before the drive answered"));
    m_serial.StopScope();
    m_serial.StopThread();
    // StopThread's wait is bounded; this one is not, so the worker has surely left its loop before
    // its links are closed under it.
    m_serial.wait();
    m_serial.CloseLinks();
    m_can.Close();
    // A second Shutdown, such as the destructor's after an explicit one at exit, emits nothing.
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
    dropRequests(QStringLiteral("the link was replaced before the drive answered"));
    // A run on the old link ends here: its channels and period belong to it.
    const bool wasSampling = m_serial.loopMode() != ComThread::ParaLoop;
    if (wasSampling)
        m_serial.StopScope();
    m_driveName = DriveName(protocol, QString::fromLocal8Bit(device), slave);
    // Modbus-TCP runs on the serial worker's Modbus link, so from here on it is treated as
    // Modbus-RTU; m_overTcp alone remembers the connection.
    m_overTcp = protocol == ModbusTcpProtocol;
    if (m_overTcp)
        protocol = ModbusRtuProtocol;
    m_protocol = protocol;
    // Null for the keypad bus and unknown protocols, so pump finishes each request NotSent with
    // noLinkText's words.
    m_link = protocol == ModbusRtuProtocol ? static_cast<ParamLink *>(&m_serial) : nullptr;
    m_refusal.clear();
    m_slave = slave;
    const QString name = QString::fromLocal8Bit(device);
    // E.g. "ttyS0", 19200, 8 data bits, parity 'E', 1 stop bit gives "ttyS0 19200 8E1"; parity 0
    // shows as "?".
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
        // The worker is started only when a link opened.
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
    // Forced: the settings text changed even if the state and detail repeat.
    setLinkState(state, opened ? QString() : LastFailure(), true);
    WriteSysRecord(QStringLiteral("Link: ") + LinkStatusText());
    emit LinkReplaced();
    return opened;
}

bool ComDis::OpenCan()
{
    dropRequests(QStringLiteral("the link was replaced before the drive answered"));
    m_protocol = CanProtocol;
    m_overTcp = false;
    m_link = &m_can;
    m_refusal.clear();
    // An empty bus means the adapter is found automatically at the fixed rate shown.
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
    // The detail is the adapter's own failure, the same text the box showed.
    setLinkState(opened ? LinkConnected : LinkPortError, opened ? QString() : m_can.LastFailure(), true);
    WriteSysRecord(QStringLiteral("Link: ") + LinkStatusText());
    emit LinkReplaced();
    return opened;
}

QString ComDis::noLinkText(const char *what) const
{
    // `what` is "read" or "written", so the sentence reads e.g. "parameters cannot be written over
    // the keypad bus".
    if (m_protocol == KeyBusProtocol)
        return QStringLiteral("parameters cannot be %1 over the keypad bus").arg(QLatin1String(what));
    return QStringLiteral("protocol %1 is not one this program speaks").arg(m_protocol);
}

void ComDis::finishLater(ParamReply *reply, ParamReply::Error error, const QString &why)
{
    // Queued: the asker connects to the reply after it is returned.
    QMetaObject::invokeMethod(
        reply, [reply, error, why] { reply->finish(error, why, 0); }, Qt::QueuedConnection);
}

ParamReply *ComDis::enqueue(const ParamRequest &request, const QString &refusal)
{
    // A refused request never enters m_queue, so pendingRequests never counts it.
    auto *reply = new ParamReply;
    if (!refusal.isEmpty()) {
        WriteSysRecord(QStringLiteral("Request not sent: ") + refusal);
        finishLater(reply, ParamReply::NotSent, refusal);
        return reply;
    }
    // Pumped at once; with a request already in flight pump returns without sending.
    m_queue.append({request, reply});
    pump();
    return reply;
}

void ComDis::pump()
{
    // Only the head is ever sent; m_inFlight set means the head is out and nothing else may start.
    while (!m_inFlight && !m_queue.isEmpty()) {
        const Pending &head = m_queue.first();
        // The asker deleted this reply (the QPointer is null), so its request is never sent.
        if (!head.reply) {
            m_queue.removeFirst();
            continue;
        }
        if (!m_link) {
            const char *what = head.request.kind == ParamRequest::Read ? "read" : "written";
            finishLater(head.reply, ParamReply::NotSent, noLinkText(what));
            m_queue.removeFirst();
            continue;
        }
        QString why;
        switch (m_link->startRequest(head.request, &why)) {
        // The head stays in the queue while in flight; onWorkerEnded takes it off.
        case ParamLink::Started:
            m_inFlight = true;
            return;
        case ParamLink::Busy:
            // Started again when the link says the line is free.
            return;
        case ParamLink::NotSent:
            // An empty reason still gives the reply words to show.
            if (why.isEmpty())
                why = QStringLiteral("the link did not take the request");
            WriteSysRecord(QStringLiteral("Request not sent: ") + why);
            finishLater(head.reply, ParamReply::NotSent, why);
            m_queue.removeFirst();
            continue;
        }
    }
}

static ParamRequest parameterRequest(ParamRequest::Kind kind, int station, quint8 group, quint8 index)
{
    ParamRequest request;
    request.kind = kind;
    request.station = station;
    request.group = group;
    request.index = index;
    return request;
}

ParamReply *ComDis::read(quint8 group, quint8 index, int count, int station)
{
    ParamRequest request = parameterRequest(ParamRequest::Read, station, group, index);
    request.count = count;
    return enqueue(request);
}

ParamReply *ComDis::write(quint8 group, quint8 index, quint32 value, int station)
{
    ParamRequest request = parameterRequest(ParamRequest::Write, station, group, index);
    request.value = value;
    return enqueue(request);
}

ParamReply *ComDis::writeTable(const QVector<qint32> &values, int station)
{
    ParamRequest request;
    request.kind = ParamRequest::Table;
    request.station = station;
    request.address = m_tableAddress;
    request.table = values;
    QString refusal;
    // Checked in this order. E.g. 20 values on an open Modbus link with a table address give "20
    // values, the table holds 24".
    if (m_protocol != ModbusRtuProtocol || !m_link)
        refusal = QStringLiteral("the table goes to the drive over Modbus-RTU only");
    else if (m_tableAddress < 0)
        refusal = QStringLiteral("the series catalogue gives no [TableAddr]");
    else if (values.size() != TableValues)
        refusal = QStringLiteral("%1 values, the table holds %2").arg(values.size()).arg(TableValues);
    // With a refusal, enqueue finishes the reply NotSent without queueing it.
    return enqueue(request, refusal);
}

void ComDis::dropRequests(const QString &why)
{
    // Taken out first: a reply's finish may make another request.
    const QList<Pending> dropped = m_queue;
    // Only the head can be in flight, so only the first dropped reply reports NoAnswer; the rest
    // were never sent.
    const bool inFlight = m_inFlight;
    m_queue.clear();
    m_inFlight = false;
    for (int k = 0; k < dropped.size(); ++k) {
        if (dropped.at(k).reply)
            dropped.at(k).reply->finish(k == 0 && inFlight ? ParamReply::NoAnswer : ParamReply::NotSent, why, 0);
    }
}

QString ComDis::LastFailure() const
{
    // The dispatcher's own refusal outranks the workers' failures until it is cleared.
    if (!m_refusal.isEmpty())
        return m_refusal;
    if (m_protocol == CanProtocol)
        return m_can.LastFailure();
    return m_serial.LastFailure();
}

bool ComDis::StartScope(int mode)
{
    // Simulation needs no drive, so it runs on any protocol and without an open link.
    if (mode != ComThread::SimulateLoop) {
        // Said by the scope window, which asked.
        if (m_protocol != ModbusRtuProtocol && m_protocol != KeyBusProtocol) {
            m_refusal = QStringLiteral("the scope samples over Modbus-RTU or the keypad bus only");
            return false;
        }
        // isRunning also catches OpenCan having stopped the serial worker.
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
    // Over the keypad bus the scope's link reports do not change the link state.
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

// This is what keeps the cast in onWorkerEnded from turning one outcome into another error.
static_assert(int(ParamOutcome::Refused) == int(ParamReply::Refused) && int(ParamOutcome::NotSent) == int(ParamReply::NotSent)
                  && int(ParamOutcome::NoAnswer) == int(ParamReply::NoAnswer),
              "a link's outcome is a reply's error");

void ComDis::onWorkerEnded()
{
    // A report of the link left behind says nothing about this one.
    if (!m_link || sender() != m_link->endNotifier())
        return;
    // No request of ours in flight: a scope sample ended as a transaction
    // (sampling stopped while it was out); the line is free.
    if (!m_inFlight) {
        pump();
        return;
    }
    // A late report of an earlier end, the request in flight now still out.
    ParamOutcome outcome;
    if (!m_link->takeOutcome(&outcome))
        return;
    // The head is the request whose outcome was just taken.
    const Pending done = m_queue.takeFirst();
    m_inFlight = false;
    if (outcome.error == ParamOutcome::NoAnswer)
        setLinkState(LinkNoAnswer, outcome.text);
    else
        setLinkState(LinkConnected, QString());
    if (done.reply) {
        if (outcome.error == ParamOutcome::NoError && done.request.kind == ParamRequest::Read)
            done.reply->m_values = outcome.values;
        done.reply->finish(ParamReply::Error(outcome.error), outcome.text, outcome.exception);
    }
    // Emitted only after the reply has finished, as the header promises.
    emit TransactionEnded();
    pump();
}

void ComDis::onLineFree()
{
    // A free line on a link left behind does not start requests on the current one.
    if (m_link && sender() == m_link->endNotifier())
        pump();
}

QString ComDis::LinkStateText(LinkState state, int slave)
{
    switch (state) {
    case LinkClosed: return tr("not connected");
    // The station appears only while waiting, e.g. "port open, waiting for station 5".
    case LinkWaiting: return tr("port open, waiting for station %1").arg(slave);
    case LinkConnected: return tr("connected");
    case LinkNoAnswer: return tr("no answer");
    case LinkPortError: return tr("port error");
    }
    return QString();
}

void ComDis::setLinkState(LinkState state, const QString &detail, bool settingsChanged)
{
    // Repeated reports of the same state and detail emit nothing, unless new settings force it.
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
    // Any other number, e.g. 3, gives "protocol 3".
    return tr("protocol %1").arg(protocol);
}

QString ComDis::LinkStatusText() const
{
    // A closed link shows only "not connected", without the old settings.
    if (m_linkState == LinkClosed)
        return LinkStateText(LinkClosed, m_slave);
    QString state = LinkStateText(m_linkState, m_slave);
    if (!m_linkDetail.isEmpty())
        state += QStringLiteral(": ") + m_linkDetail;
    // E.g. "Modbus-RTU ttyS0 19200 8E1, station 5: no answer: " followed by the worker's failure
    // text.
    return m_settingsText + QStringLiteral(": ") + state;
}
