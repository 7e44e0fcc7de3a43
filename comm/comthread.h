#pragma once
// The serial worker: keeps the serial link to the drive going.  It works on
// a parameter transaction from the moment it is admitted, waiting on the port
// until the reply is due and re-sending it when it is late; it takes scope
// samples, listens to the keypad bus or simulates on a deadline clock of one
// sampling period.  Windows never wait on it: they start a transaction, then
// hear TransactionEnded or poll the flags.

#include "basefun.h"
#include "ckeybus.h"
#include "cmodbus.h"
#include "modbusframe.h"
#include "paramlink.h"
#include "runend.h"
#include "threadtext.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

class ComThread : public QThread, public basefun, public ParamLink
{
    Q_OBJECT

public:
    enum LoopMode { ParaLoop = 0, SimulateLoop = 1, ScopeLoop = 2, KeyBusLoop = 3 };
    enum TransactionState {
        Idle = 0,
        Requested = 1,
        Awaiting = 2,
        // A request is being written: admitted, but not yet for the worker to see.
        Writing = 3,
        KeyBusListening = 6,
    };
    static constexpr int ScopeFailuresBeforeReopen = 10;
    // A port that could not be opened again is tried again this often.
    static constexpr int ReopenIntervalMs = 1000;
    static constexpr int KeyBusSilentCycles = 100;
    static constexpr int MinSamplingTime = 10;
    static constexpr int StopWaitMs = 500;
    static constexpr int Channels = 4;
    // Parameters of one read: each is a register pair.
    static constexpr int MaxReadValues = modbus::MaxReadQuantity / 2;

    using SampleRow = std::array<double, Channels + 1>;

    explicit ComThread(QObject *parent = nullptr);
    ~ComThread() override;

    bool InitModbus(const QString &device, int baud, char parity, int dataBits, int stopBits, int slave, int reserved);
    // The Modbus link over TCP: `address` is HOST or HOST:PORT (502 when
    // none is given), `unit` the unit identifier the drive answers to.
    bool InitModbusTcp(const QString &address, int unit);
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
    bool IsScopeLinkOk() const { return m_scopeLinkOk.load(); }
    // The shortest sampling period the open link can carry for the scope's
    // channels as set now; 0 without a Modbus-RTU link.
    int FastestScopePeriod() const;

    // Closes and frees both serial links, so the port is free for the next
    // link (or another program); a transaction in flight is dropped.
    void CloseLinks();
    // One of them, when the other is about to open on the same port.
    void CloseModbus();
    void CloseKeyBus();

    // The values are decoded into the worker's own buffer and copied to
    // `dest` on the caller's thread once the transaction is over, by the
    // IsIdle() that finds it so (or the next ReadPara); nothing else ever
    // writes there.  `dest` must stay valid until then.  A request the link
    // refuses leaves the worker idle and says why in LastFailure().
    bool ReadPara(quint8 group, quint8 index, quint32 *dest, int count) override;
    bool WritePara(quint8 group, quint8 index, quint32 value) override;
    // One write of `count` 32-bit values (high word first) from `address`,
    // finished and reported like a parameter write.
    bool WriteTable(int address, const qint32 *values, int count) override;
    static constexpr int MaxTableValues = 24;
    bool IsIdle() const override;
    bool IsCommOk() const override { return m_commOk.load(); }
    bool IsErrorFrame() const override { return m_errorFrame.load(); }
    void ClearErrorFrame() override { m_errorFrame = false; }
    QObject *endNotifier() override { return this; }
    // The drive's exception code when the last transaction ended in a refusal
    // (IsErrorFrame); 0 when it ended otherwise or the refusal carried none.
    int LastException() const override { return m_lastException.load(); }
    int GetLoopCount() const { return m_loopCount.load(); }
    // Why the last transaction failed or the link could not be opened, in
    // words; empty after a success.
    QString LastFailure() const override;

    // Scope acquisition.
    bool SetScopeChannel(int channel, int group, int index);
    bool ClearScopeChannel(int channel);
    bool SetSamplingTime(int milliseconds);
    bool StartScope(int mode);
    bool StopScope();
    // Never waits: false when nothing is queued or the worker is appending.
    bool PopSample(double *row);

    // Worker steps; public so tests can run a step without the thread.
    void DealPara();
    void DealScope();
    void DealKeyBus();
    void Simulate();
    void SendScopeRequest();
    void AppendSample();

    int samplingTime() const { return m_samplingTime.load(); }
    int loopMode() const { return m_loopMode.load(); }
    int transactionState() const { return m_state.load(); }
    size_t queuedRows() const;
    bool isStopping() const { return m_stop.load(); }

signals:
    // Declared for callers that connect to them; the worker raises neither.
    void info(QString, int, unsigned char *);
    void ScopeData(long *, int);
    // Raised on the worker thread when a parameter transaction has ended;
    // connect it queued.
    void TransactionEnded();
    // Raised on the worker thread when sampling loses its answers or gets
    // them again (IsScopeLinkOk); connect it queued.
    void ScopeLinkChanged();

protected:
    void run() override;

private:
    using Clock = std::chrono::steady_clock;
    bool admit();
    // Wakes the worker from its wait between cycles.
    void wake();
    // False when the wait was cut short: stop, or a change of loop mode.
    bool waitUntil(Clock::time_point when, int mode);
    bool inFlight() const;
    void connectFailed(const QString &device, const QString &reason, bool overTcp = false);
    // Replaces the Modbus link with the one `make` returns and opens it.
    template<typename Make>
    bool openModbus(const QString &device, Make make, const QString &unsupported, const QString &opened);
    // Starts a parameter transaction whose request `send` writes; false and
    // idle when the link refuses it.
    template<typename Send>
    bool startTransaction(Send send);
    bool refuse(const QString &why);
    void setFailure(const QString &text);
    // Ends the parameter transaction on the worker thread.
    void deliver() const;
    // What a step decided under the link lock and says after releasing it:
    // the run log and the signals never run while a window may wait for
    // the lock.
    struct StepReport
    {
        QStringList log;
        bool transactionEnded = false;
        bool scopeLinkChanged = false;
    };
    void endTransaction(bool commOk, bool errorFrame, const QString &failure, StepReport &report);
    void paraStepLocked(StepReport &report);
    void finishStep(StepReport &report);
    void scopeFailedLocked(StepReport &report, const QString &why);
    void setScopeLinkOk(bool ok, StepReport &report);
    QString failureText(int result) const;
    void scopeStepLocked(StepReport &report);
    void sendScopeRequestLocked();
    QString portFailure() const;
    void closeModbusLocked();
    void closeKeyBusLocked();

    // Written by the scope reply decoder (worker) or the KeyBus step (worker);
    // read by AppendSample (worker).
    double m_sample[Channels] = {1.234, 2.534, 3.634, 4.734};

    std::atomic<int> m_loopCount{0};       // worker writes
    std::atomic<bool> m_stop{true};        // GUI writes
    std::atomic<bool> m_commOk{true};      // worker writes
    std::atomic<bool> m_errorFrame{false}; // worker writes, GUI clears
    std::atomic<int> m_lastException{0};   // worker writes
    std::atomic<int> m_loopMode{ParaLoop}; // GUI writes
    std::atomic<int> m_state{Idle};        // admission by compare-and-set from either side

    // Held by a worker step while it uses a link context, and by the GUI
    // while InitModbus / InitKeyboardBus replace one.
    std::mutex m_linkLock;
    ModbusCtx *m_modbus = nullptr;
    CModbus m_link;
    quint16 m_writeBuffer[2] = {};
    // Decoded by the worker while a read is in flight; read by the caller's
    // thread only after the worker has published the end (m_state idle with
    // m_resultReady).
    quint32 m_readResult[MaxReadValues] = {};
    mutable std::atomic<bool> m_resultReady{false}; // worker sets, caller's thread clears
    // Where the caller wants the values of the read in flight; the caller's
    // thread alone touches these.
    mutable quint32 *m_deliverTo = nullptr;
    mutable int m_deliverCount = 0;
    ThreadText m_lastFailure; // either thread writes
    quint16 m_tableBuffer[2 * MaxTableValues] = {};
    KeyBusCtx *m_keyBus = nullptr;
    CKeyBus m_keyBusLink;
    int m_keyBusSilence = 0; // worker; cleared by InitKeyboardBus under the link lock

    std::atomic<int> m_samplingTime{100}; // GUI writes

    // Channel selection: GUI writes, worker reads when it builds a request.
    std::atomic<bool> m_channelOn[Channels] = {};
    std::atomic<int> m_channelGroup[Channels] = {};
    std::atomic<int> m_channelIndex[Channels] = {};
    std::atomic<int> m_channelCodes[Channels] = {};
    std::atomic<int> m_channelCount{0};

    // The sample queue: rows of equal length by construction.  The lock is
    // held for one append, one pop or the emptying; the GUI never waits on it.
    mutable std::mutex m_queueLock;
    std::deque<SampleRow> m_queue;
    QElapsedTimer m_scopeClock; // under m_queueLock
    std::atomic<bool> m_busy{false};

    // The request in flight is a scope sample's, not a window's.  Set by
    // whoever sends it (the worker, or StartScope on the GUI thread) before
    // the state shows the request.
    std::atomic<bool> m_scopeInFlight{false};
    int m_paraRetries = 0;    // worker
    int m_scopeFailures = 0;  // worker
    // Set by the worker when the port could not be reopened for sampling;
    // the worker tries again every ReopenIntervalMs, and StartScope at once.
    std::atomic<bool> m_scopeHalted{false};
    Clock::time_point m_nextReopen; // worker
    std::atomic<bool> m_scopeLinkOk{true};
    std::atomic<bool> m_answered{false};
    LinkTiming m_timing; // under m_linkLock

    // Lets StopThread, an admitted request or a change of mode cut the
    // worker's wait short.
    std::mutex m_sleepLock;
    std::condition_variable m_sleepWake;
    RunEnd m_runEnd; // the worker marks it on leaving run
};
