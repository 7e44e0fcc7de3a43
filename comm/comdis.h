#pragma once
// The one object through which every window talks to the drive.  It knows
// which protocol is in use, owns the serial worker and the CAN worker, maps a
// parameter's group and index onto the drive's registers, and routes each
// request to the link of that protocol.  It never waits: every request is
// answered by a reply object that finishes once, with its own values and
// outcome.  Requests wait in the dispatcher in the order they were made and
// go to the link one at a time; a link busy with a scope sample makes the
// next request wait, never refuses it.

#include "autocan.h"
#include "basefun.h"
#include "comthread.h"
#include "paramlink.h"
#include "paramreply.h"

#include <QPointer>

#include <QByteArray>
#include <QObject>

class ComDis : public QObject, public basefun
{
    Q_OBJECT

public:
    // ModbusTcpProtocol is asked for in SetProtocal (device HOST[:PORT], slave
    // the unit identifier); the link it opens is the serial worker's Modbus
    // link over a connection, so protocol() then answers ModbusRtuProtocol
    // (the Modbus link: parameters, table and scope) and IsModbusTcp() true.
    enum Protocol { CanProtocol = 1, ModbusRtuProtocol = 2, KeyBusProtocol = 4, ModbusTcpProtocol = 8 };
    static constexpr int TableValues = 24; // 12 X, then 12 Y

    // What the status bar shows about the link.
    // Waiting: the port is open and no answer has come yet.
    enum LinkState { LinkClosed, LinkWaiting, LinkConnected, LinkNoAnswer, LinkPortError };

    ComDis();
    ~ComDis() override;
    ComDis(const ComDis &) = delete;
    ComDis &operator=(const ComDis &) = delete;

    // Closes the link left behind (serial port or CAN adapter) before it
    // opens the next.
    bool SetProtocal(const QByteArray &device, int baud, char parity, int dataBits, int stopBits, int slave,
                     int protocol, int reserved);
    // Releases the serial port and opens the adapter (again, when it is open
    // already); false with the cause in LastFailure and a box when it fails.
    bool OpenCan();

    // The requests, each answered by a reply object that finishes once
    // (queued, on this thread) with its own values and outcome, also when
    // the request cannot be sent; the caller owns it, and may delete it
    // before it finishes (the request is then not sent, or its answer
    // dropped).  `station` -1 asks the drive at the link's own station;
    // another reaches another drive on the same line.
    ParamReply *read(quint8 group, quint8 index, int count, int station = -1);
    ParamReply *write(quint8 group, quint8 index, quint32 value, int station = -1);
    // The X/Y table: TableValues values to the drive's [TableAddr].
    ParamReply *writeTable(const QVector<qint32> &values, int station = -1);
    // Requests made and not yet finished (the one in flight included).
    int pendingRequests() const { return m_queue.size(); }

    // A Modbus exception code in words with its number: "illegal data address (02)".
    static QString ExceptionText(int code);
    // Why the link could not be opened, the scope could not start or the
    // link last failed, in words, for the protocol in use.  A request's own
    // outcome is its reply's.
    QString LastFailure() const;

    // Refused (false, the cause in LastFailure) without a link that can
    // sample: no serial protocol, no open port.
    bool StartScope(int mode);
    // The answer time-out, re-sends and silent gap of the Modbus-RTU link.
    void SetLinkTiming(const LinkTiming &timing) { m_serial.SetLinkTiming(timing); }
    LinkTiming linkTiming() const { return m_serial.linkTiming(); }
    // Stops the workers and closes every link, restoring the ports' saved
    // settings; for the program's exit.
    void Shutdown();
    bool StopScope() { return m_serial.StopScope(); }
    int GetLoopCount() const { return m_serial.GetLoopCount(); }
    // The scope's sampling, by the serial worker: the channels, the period
    // (false when the worker refuses it), the fastest period the open link
    // carries for the channels set (0 without a Modbus link), and the rows
    // it queued (CH1..CH4 as sampled, then milliseconds since the start).
    // `station` 0: the link's own.
    void SetScopeChannel(int channel, int group, int index, int station = 0)
    {
        m_serial.SetScopeChannel(channel, group, index, station);
    }
    void ClearScopeChannel(int channel) { m_serial.ClearScopeChannel(channel); }
    bool SetSamplingTime(int milliseconds) { return m_serial.SetSamplingTime(milliseconds); }
    int samplingTime() const { return m_serial.samplingTime(); }
    int FastestScopePeriod() const { return m_serial.FastestScopePeriod(); }
    // A row: CH1..CH4 as sampled, then milliseconds since the start.
    using SampleRow = ComThread::SampleRow;
    // Never waits: false when nothing is queued or the worker is appending.
    bool PopSample(SampleRow *row) { return m_serial.PopSample(row); }
    size_t queuedScopeRows() const { return m_serial.queuedRows(); }
    // Milliseconds on the scope run's clock, the clock of the rows' times.
    double scopeElapsedMs() const { return m_serial.ScopeElapsedMs(); }

    // The drive's register of the X/Y table, from the series catalogue
    // ("[TableAddr]"); -1 when the series has none.
    void SetTableAddress(int address) { m_tableAddress = address; }
    int tableAddress() const { return m_tableAddress; }

    int protocol() const { return m_protocol; }
    bool IsModbusTcp() const { return m_overTcp; }
    LinkState linkState() const { return m_linkState; }
    // "Modbus-RTU ttySIM0 19200 8E1, station 5: connected"
    QString LinkStatusText() const;
    // The link without its station and state ("Modbus-RTU ttySIM0 19200
    // 8E1", "Modbus-TCP host:502"); empty before the first.
    QString LinkName() const { return m_linkName; }
    // The station (unit identifier over TCP) of the link in use; -1 for a
    // link that has none (CAN, the keypad bus) or before the first.
    int Station() const { return m_linkName.isEmpty() || m_protocol != ModbusRtuProtocol ? -1 : m_slave; }
    // The drive the chosen link reaches, by what tells one drive from
    // another (protocol, port or host, station; not the rate): "Modbus-RTU
    // ttySIM0, station 5".  Empty until a link is chosen; kept when the link
    // is closed.
    QString driveName() const { return m_driveName; }
    // The same for settings not applied yet (protocol as SetProtocal takes
    // it, ModbusTcpProtocol with the HOST:PORT address as device).
    static QString DriveName(int protocol, const QString &device, int slave);
    static QString LinkStateText(LinkState state, int slave);

    // The workers themselves, for tests that look at their state.
    ComThread &serialWorker() { return m_serial; }
    AutoCan &canWorker() { return m_can; }

signals:
    // A request has been answered (its reply finished just before).
    void TransactionEnded();
    // The protocol, the settings or the link state changed.
    void LinkStateChanged();
    // Another link replaced the one in use (new settings, another protocol,
    // the program's exit); a scope run on the old one has been stopped.
    void LinkReplaced();

private slots:
    void onWorkerEnded();
    void onLineFree();

private:
    void onScopeLinkChanged();
    void setLinkState(LinkState state, const QString &detail, bool settingsChanged = false);

    int m_protocol = ModbusRtuProtocol;
    bool m_overTcp = false;
    ComThread m_serial;
    AutoCan m_can;
    ParamLink *m_link = &m_serial;
    // The requests in the order made; the first is in flight when
    // m_inFlight.  A reply its asker deleted is passed over.
    struct Pending
    {
        ParamRequest request;
        QPointer<ParamReply> reply;
    };
    QList<Pending> m_queue;
    bool m_inFlight = false;
    ParamReply *enqueue(const ParamRequest &request, const QString &refusal = QString());
    // Starts the next requests until one is in flight or the link is busy.
    void pump();
    static void finishLater(ParamReply *reply, ParamReply::Error error, const QString &why);
    // Every request made on the link left behind ends, saying why.
    void dropRequests(const QString &why);
    QString noLinkText(const char *what) const;
    int m_tableAddress = -1;
    // A refusal of the dispatcher itself (a request the protocol in use
    // cannot serve); cleared when a request starts.
    QString m_refusal;
    QString m_settingsText;
    QString m_linkName;
    QString m_driveName;
    LinkState m_linkState = LinkClosed;
    QString m_linkDetail;
    int m_slave = 0;
};
