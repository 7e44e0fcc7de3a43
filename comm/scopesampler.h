#pragma once
// The scope's acquisition over the Modbus link: which drive values are
// sampled and how often, the sample request and the row its answer makes,
// the queue of rows the scope window takes, and whether sampling gets its
// answers.  It holds no port: the serial worker owns the link, its lock and
// its loop, and calls the worker-side steps below under its link lock.
//
// Threads.  The GUI sets channels and the period (atomics) and starts and
// stops a run; the worker builds requests, appends rows and counts
// failures.  The queue is under its own std::mutex, held for one append,
// one pop or the emptying; PopSample never waits for it.
//
// Stations.  A channel may name the station it is sampled from (0: the
// link's own).  The channels of one station go in one request; a cycle asks
// each station in turn, the next as soon as the one before has answered,
// and its row is queued once every station has answered, with the time the
// first request reached its drive.

#include "basefun.h"

#include <QElapsedTimer>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>

class CModbus;
struct ModbusCtx;
struct RtuPort;

class ScopeSampler : public basefun
{
public:
    static constexpr int Channels = 4;
    static constexpr int MinSamplingTime = 10;
    static constexpr int DefaultSamplingTime = 100;
    // Every this many failed samples in a row the port is opened again.
    static constexpr int FailuresBeforeReopen = 10;
    // A port that could not be opened again is tried again this often.
    static constexpr int ReopenIntervalMs = 1000;

    // The channels' values, then the time in ms since the run started: for
    // a sample, when its request reached the drive (sent, plus its wire
    // time), whenever the answer came; for a keypad display, when its frame
    // came.  A row whose values are all NaN marks a keypad display that was
    // not a number: a gap, never a value.
    using Row = std::array<double, Channels + 1>;
    using Clock = std::chrono::steady_clock;

    // GUI thread.
    bool setChannel(int channel, int group, int index, int station = 0);
    bool clearChannel(int channel);
    bool setPeriod(int milliseconds);
    int period() const { return m_period.load(); }
    // The shortest period `ctx` carries for the channels as set now, with
    // the drive's answer delay when measured (see CModbus).
    int fastestPeriod(const ModbusCtx &ctx, qint64 answerDelayUs) const;
    // A new run: the channels as set now, an empty queue and a clock from
    // zero, the port not halted.  The failure count is the worker's: see
    // resetFailures.
    void start();
    // The run's clock starts again; what is queued stays for the window.
    void stop();
    // The oldest row, CH1..CH4 then its time.  Never waits: false when
    // nothing is queued or the worker is appending.
    bool pop(Row *row);
    size_t queuedRows() const;
    // Milliseconds on the run's clock (0 before the first run).
    double elapsedMs() const;
    // Sampling gets its answers; false from the moment a sample has failed
    // as often as a parameter request may, until one is answered again.
    bool linkOk() const { return m_linkOk.load(); }

    // Under the worker's link lock (from the GUI thread too).
    // A new link: nothing is known about its answers yet.
    void linkReplaced() { m_linkOk = true; }
    // A cycle has stations left to ask: their request is due at once.
    bool cycleOpen() const { return m_part != 0; }
    void resetFailures();
    // Writes the next sample's request on `link`: what request_scope returns.
    // The row its answer makes carries the time the request reached the drive.
    int request(CModbus &link, ModbusCtx *ctx);

    // Worker thread, under its link lock.
    // The sample's answer is in (decoded into this sampler): the failures
    // are forgotten and its row is queued (unless it was asked for before
    // this run started).  True when sampling had lost its answers and has
    // them again.
    bool answered();
    // What the worker does after a failed sample.
    struct Verdict
    {
        // Sampling has just lost its answers (linkOk went false).
        bool lost = false;
        // Open the port again before the next request.
        bool reopen = false;
    };
    // Sampling has lost its answers once more than `retries` samples in a
    // row failed and none was answered for `giveUpMs`.
    Verdict failed(int retries, int giveUpMs, bool portOpen);
    // The port could not be opened again: no requests until reopenDue.
    // True when this is what loses sampling its answers.
    bool halt();
    // Halted, and the time to try the port again has come.
    bool reopenDue() const;
    bool halted() const { return m_halted.load(); }
    // After a try at reopenDue: sampled again, or tried again later.
    void reopened(bool ok);

    // Worker thread.
    // Queues a row of the channels' last decoded values, at the run's time.
    void append();
    // Queues a row whose first value is `value` (the keypad's reading).
    void appendValue(double value);
    // Queues the mark of a keypad display that was not a number.
    void appendGap();
    // Queues a row of a simulated signal.
    void simulate();

private:
    // At the run's time now.
    void push(Row row);

    // Written by the scope reply decoder or appendValue (worker), read by
    // append (worker).
    double m_sample[Channels] = {1.234, 2.534, 3.634, 4.734};

    std::atomic<int> m_period{DefaultSamplingTime}; // GUI writes

    // Channel selection: GUI writes, worker reads when it builds a request.
    std::atomic<bool> m_channelOn[Channels] = {};
    std::atomic<int> m_channelGroup[Channels] = {};
    std::atomic<int> m_channelIndex[Channels] = {};
    std::atomic<int> m_channelCodes[Channels] = {};
    std::atomic<int> m_channelCount{0};
    // Per channel the station it names (GUI writes); from the start of a
    // run, per sampled channel the request of the cycle it goes in, and
    // per request its station (0: the link's).
    std::atomic<int> m_channelStation[Channels] = {};
    std::atomic<int> m_partOf[Channels] = {};
    std::atomic<int> m_partStation[Channels] = {};
    std::atomic<int> m_partCount{1};
    // The request of the cycle in flight or next (worker, under its link
    // lock), the sampled channels it asked for and where its answer lands.
    int m_part = 0;
    int m_partChannels[Channels] = {};
    int m_partSize = 0;
    double m_partValues[Channels] = {};

    mutable std::mutex m_queueLock;
    std::deque<Row> m_queue;
    QElapsedTimer m_clock; // under m_queueLock
    std::atomic<bool> m_busy{false};

    int m_failures = 0; // under the worker's link lock
    Clock::time_point m_lastAnswer; // under the worker's link lock
    // When the request in flight reached the drive, on the clock of the run
    // it was sent in (worker).  The answer to a request of an earlier run
    // makes no row.
    double m_askedMs = 0;
    quint64 m_askedRun = 0;
    quint64 m_run = 0; // under m_queueLock: runs started
    // Set when the port could not be opened again; the worker tries again
    // every ReopenIntervalMs, and a new run at once.
    std::atomic<bool> m_halted{false};
    Clock::time_point m_nextReopen; // under the worker's link lock
    std::atomic<bool> m_linkOk{true};
};
