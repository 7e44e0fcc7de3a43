#pragma once
// The serial worker: keeps the serial link to the drive going.  It works on
// a parameter transaction from the moment it is admitted, waiting on the port
// until the reply is due and re-sending it when it is late; it takes scope
// samples (ScopeSampler), listens to the keypad bus (KeyBusListener) or
// simulates on a deadline clock of one sampling period.  Windows never wait
// on it: they start a transaction, then hear TransactionEnded or poll the
// flags.  The transaction itself, its outcome and the hand-over of a read's
// values are its TransactionSlot's; the ParamLink questions are answered
// from there.

#include "basefun.h"
#include "cmodbus.h"
#include "keybuslistener.h"
#include "modbusframe.h"
#include "paramlink.h"
#include "runend.h"
#include "scopesampler.h"
#include "transactionslot.h"

#include <QStringList>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

class ComThread : public QThread, public basefun, public ParamLink
{
    Q_OBJECT

public:
    enum LoopMode { ParaLoop = 0, SimulateLoop = 1, ScopeLoop = 2, KeyBusLoop = 3 };
    // What transactionState() answers: the slot's state, or the keypad bus
    // holding the line.
    enum TransactionState {
        Idle = TransactionSlot::Idle,
        Requested = TransactionSlot::Requested,
        Awaiting = TransactionSlot::Awaiting,
        // A request is being written: admitted, but not yet for the worker to see.
        Writing = TransactionSlot::Admitted,
        KeyBusListening = 6,
    };
    static constexpr int ScopeFailuresBeforeReopen = ScopeSampler::FailuresBeforeReopen;
    static constexpr int ReopenIntervalMs = ScopeSampler::ReopenIntervalMs;
    static constexpr int KeyBusSilentCycles = KeyBusListener::SilentCycles;
    static constexpr int MinSamplingTime = ScopeSampler::MinSamplingTime;
    static constexpr int StopWaitMs = 500;
    // The longest a scope sample waits for a request that was kept waiting
    // by the sample before it.
    static constexpr int HoldForRequestMs = 100;
    static constexpr int Channels = ScopeSampler::Channels;
    // Parameters of one read: each is a register pair.
    static constexpr int MaxReadValues = modbus::MaxReadQuantity / 2;

    using SampleRow = ScopeSampler::Row;

    explicit ComThread(QObject *parent = nullptr);
    ~ComThread() override;

    bool InitModbus(const QString &device, int baud, char parity, int dataBits, int stopBits, int slave, int reserved);
    // The Modbus link over TCP: `address` is HOST or HOST:PORT (502 when
    // none is given), `unit` the unit identifier the drive answers to.
    bool InitModbusTcp(const QString &address, int unit);
    // The station (unit identifier over TCP) the Modbus link's requests go
    // to from now on; the link stays open.  False without a Modbus link or
    // for a station outside 1..247.
    bool SetStation(int station);
    bool InitKeyboardBus(const QString &device, int baud, char parity, int dataBits, int stopBits, int reserved);
    void StartThread();
    void StopThread();

    // The answer time-out, re-sends and silent gap of the Modbus-RTU link;
    // kept for the links opened later too.
    void SetLinkTiming(const LinkTiming &timing);
    LinkTiming linkTiming() const;
    // The drive has answered (anything, a refusal too) since the link opened.
    bool HasAnswered() const { return m_answered.load(); }
    // Sampling gets its answers; false from the moment a sample has failed
    // as often as a parameter request may, until one is answered again.
    bool IsScopeLinkOk() const { return m_sampler.linkOk(); }
    // The shortest sampling period the open link can carry for the scope's
    // channels as set now (with the drive's answer delay once it has been
    // measured); 0 without a Modbus-RTU link.
    int FastestScopePeriod() const;

    // Closes and frees both serial links, so the port is free for the next
    // link (or another program); a transaction in flight is dropped.
    void CloseLinks();
    // One of them, when the other is about to open on the same port.
    void CloseModbus();
    void CloseKeyBus();

    // The dispatcher's requests (ParamLink): a request for another station
    // goes out on the same port, its answer checked against that station.
    // Busy while a scope sample holds the line: LineFree is raised once it
    // is over.
    Start startRequest(const ParamRequest &request, QString *why) override;
    bool takeOutcome(ParamOutcome *outcome) override { return m_slot.takeOutcome(m_txCount, outcome); }
    QObject *endNotifier() override { return this; }

    // The worker's own request interface, for tests that drive it without
    // the dispatcher: the values are decoded into the worker's own buffer
    // and copied to `dest` on the caller's thread once the transaction is
    // over, by the IsIdle() that finds it so (or the next ReadPara); nothing
    // else ever writes there.  `dest` must stay valid until then.  A request
    // the link refuses (a busy line too) leaves the worker as it was and
    // says why in LastFailure().
    bool ReadPara(quint8 group, quint8 index, quint32 *dest, int count);
    bool WritePara(quint8 group, quint8 index, quint32 value);
    // One write of `count` 32-bit values (high word first) from `address`,
    // finished and reported like a parameter write.
    bool WriteTable(int address, const qint32 *values, int count);
    static constexpr int MaxTableValues = 24;
    // False also while the keypad bus is listened to.
    bool IsIdle() const;
    bool IsCommOk() const { return m_slot.commOk(); }
    bool IsErrorFrame() const { return m_slot.errorFrame(); }
    void ClearErrorFrame() { m_slot.clearErrorFrame(); }
    // The drive's exception code when the last transaction ended in a refusal
    // (IsErrorFrame); 0 when it ended otherwise or the refusal carried none.
    int LastException() const { return m_slot.lastException(); }
    int GetLoopCount() const { return m_loopCount.load(); }
    // Why the last transaction failed or the link could not be opened, in
    // words; empty after a success.
    QString LastFailure() const;

    // Scope acquisition: the sampler's, run from this worker's loop.
    // `station` 0: the link's own.
    bool SetScopeChannel(int channel, int group, int index, int station = 0)
    {
        return m_sampler.setChannel(channel, group, index, station);
    }
    bool ClearScopeChannel(int channel) { return m_sampler.clearChannel(channel); }
    bool SetSamplingTime(int milliseconds) { return m_sampler.setPeriod(milliseconds); }
    bool StartScope(int mode);
    bool StopScope();
    // Never waits: false when nothing is queued or the worker is appending.
    bool PopSample(SampleRow *row) { return m_sampler.pop(row); }

    // Worker steps; public so tests can run a step without the thread.
    void DealPara();
    void DealScope();
    void DealKeyBus();
    void Simulate() { m_sampler.simulate(); }
    void SendScopeRequest();
    void AppendSample() { m_sampler.append(); }

    int samplingTime() const { return m_sampler.period(); }
    int loopMode() const { return m_loopMode.load(); }
    int transactionState() const;
    size_t queuedRows() const { return m_sampler.queuedRows(); }
    double ScopeElapsedMs() const { return m_sampler.elapsedMs(); }
    bool isStopping() const { return m_stop.load(); }

signals:
    // Declared for callers that connect to them; the worker raises neither.
    void info(QString, int, unsigned char *);
    void ScopeData(long *, int);
    // Raised on the worker thread when a parameter transaction has ended;
    // connect it queued.
    void TransactionEnded();
    // Raised on the worker thread when a scope sample that kept a request
    // of the dispatcher's waiting (startRequest said Busy) is over; connect it
    // queued.
    void LineFree();
    // Raised on the worker thread when sampling loses its answers or gets
    // them again (IsScopeLinkOk); connect it queued.
    void ScopeLinkChanged();

protected:
    void run() override;

private:
    using Clock = std::chrono::steady_clock;
    // Wakes the worker from its wait between cycles.
    void wake();
    // False when the wait was cut short: stop, or a change of loop mode.
    bool waitUntil(Clock::time_point when, int mode);
    void connectFailed(const QString &device, const QString &reason, bool overTcp = false);
    // Replaces the Modbus link with the one `make` returns and opens it.
    template<typename Make>
    bool openModbus(const QString &device, Make make, const QString &unsupported, const QString &opened);
    // Starts a parameter transaction whose request `send` writes, its read
    // values for dest[0..count); false and idle when the link refuses it.
    // False and idle when the link refuses it (why in LastFailure), or
    // `busy` set when the line is held.
    template<typename Send>
    bool startTransaction(Send send, quint32 *dest = nullptr, int count = 0, bool *busy = nullptr);
    // Checked requests of either interface; `station` -1 for the link's own.
    bool startRead(int station, quint8 group, quint8 index, quint32 *dest, int count, bool *busy);
    bool startWrite(int station, quint8 group, quint8 index, quint32 value, bool *busy);
    bool startTable(int station, int address, const qint32 *values, int count, bool *busy);
    // Runs `send` with the request addressed to `station` (-1: the link's).
    template<typename Send>
    int sendTo(int station, Send send);
    bool refuseBusy();
    bool refuse(const QString &why);
    void setFailure(const QString &text) { m_slot.setFailure(text); }
    // What a step decided under the link lock and says after releasing it:
    // the run log and the signals never run while a window may wait for
    // the lock.
    struct StepReport
    {
        QStringList log;
        bool transactionEnded = false;
        bool scopeLinkChanged = false;
        bool lineFree = false;
    };
    // The scope sample is over: the line is free for a waiting request.
    void vacateLocked(StepReport &report);
    void paraStepLocked(StepReport &report);
    void finishStep(StepReport &report);
    void scopeFailedLocked(StepReport &report, const QString &why);
    // Why the request to `station` failed, from poll_reply's `result`.
    QString failureText(int result, int station) const;
    void scopeStepLocked(StepReport &report);
    void sendScopeRequestLocked();
    QString portFailure() const;
    // The serial port went away (an adapter pulled, the drive's terminal
    // gone): false while it stays closed.  Opens it again when `now` or when
    // ReopenIntervalMs have passed since the last try, and says once that it
    // is gone and once that it is back.  Under the link lock.
    bool portUsableLocked(StepReport &report, bool now);
    // The worker's try while no request is out.
    void recoverPort();
    // Connects a link whose transport connects (Modbus TCP) when it is new
    // or a request waits for it, on the worker and off the link lock; a
    // window's request that waits fails with the reason when it cannot.
    void connectIfDue();
    // Makes the port the worker's to touch: true when a request is in
    // flight or the worker took the idle slot (`occupied`, to vacate).
    bool holdLinkLocked(bool *occupied);
    // Closes the link's port and opens it again; a connection is left for
    // connectIfDue.  Under the link lock.
    bool reopenLocked();
    QString portGoneText() const;
    void closeModbusLocked();
    void closeKeyBusLocked();

    std::atomic<int> m_loopCount{0};       // worker writes
    std::atomic<bool> m_stop{true};        // GUI writes
    std::atomic<int> m_loopMode{ParaLoop}; // GUI writes

    // The parameter transaction, and the line's admission: a scope request
    // takes the slot as the worker's own (occupy).
    TransactionSlot m_slot{MaxReadValues};
    // The keypad bus is listened to: the line is taken, no request is
    // admitted.  Set by StartScope, cleared with the bus (or a new Modbus
    // link).
    std::atomic<bool> m_keyBusListening{false};

    // Held by a worker step while it uses a link context, and by the GUI
    // while InitModbus / InitKeyboardBus replace one.
    std::mutex m_linkLock;
    ModbusCtx *m_modbus = nullptr;
    CModbus m_link;
    quint16 m_writeBuffer[2] = {};
    quint16 m_tableBuffer[2 * MaxTableValues] = {};
    KeyBusListener m_keyBus; // under m_linkLock

    ScopeSampler m_sampler;
    // The request in flight is a scope sample's, not a window's.  Set by
    // whoever sends it (the worker, or StartScope on the GUI thread) before
    // the slot shows the request.
    std::atomic<bool> m_scopeInFlight{false};
    int m_paraRetries = 0;    // worker
    // The station the transaction in flight is addressed to, and the count
    // of its read: set when it is admitted, read by the worker while it is
    // in flight and by takeOutcome once it is over.
    std::atomic<int> m_txStation{0};
    int m_txCount = 0;
    // A request of the dispatcher's found the line held by a scope sample.
    std::atomic<bool> m_lineWanted{false};
    // Once that sample is over, the next waits for the request, at most
    // until m_holdUntil (under m_linkLock).
    std::atomic<bool> m_holdForRequest{false};
    Clock::time_point m_holdUntil;
    // The serial port is gone and the run log has said so; cleared (and said)
    // when it is open again.  Written under the link lock, read by the
    // worker's loop to wake for its next try.
    std::atomic<bool> m_portGone{false};
    Clock::time_point m_nextPortTry; // under m_linkLock
    // A new link's connection is to be made by the worker.
    std::atomic<bool> m_connectDue{false};
    quint64 m_linkGeneration = 0;    // under m_linkLock: counts links made and closed
    Clock::time_point m_nextConnect; // under m_linkLock: a scope sample's next try
    QString m_portReason;            // under m_linkLock: why the last try failed
    std::atomic<bool> m_answered{false};
    // The scope run going on has had an answer.
    std::atomic<bool> m_runAnswered{false};
    LinkTiming m_timing; // under m_linkLock

    // Lets StopThread, an admitted request or a change of mode cut the
    // worker's wait short.
    std::mutex m_sleepLock;
    std::condition_variable m_sleepWake;
    RunEnd m_runEnd; // the worker marks it on leaving run
};
