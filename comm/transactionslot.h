#pragma once
// One parameter transaction of a link, from its admission to the hand-over
// of its outcome: the serial worker and the CAN link each keep one, and
// answer the questions of a parameter link (IsIdle, IsCommOk, ...) from it.
//
// The line it stands for is taken by one thing at a time: a window's
// transaction (admit, begin, then one finish that says how it went), or a
// request of the link's own that is no transaction (occupy, post, vacate:
// the serial worker's scope samples), which leaves the outcome of the last
// transaction as it was.
//
// Threads.  Two sides use a slot: the caller's thread, which starts
// transactions and asks about them (the GUI thread in the program), and
// the link's thread, which settles them (the serial worker, the CAN
// receive thread).
// - The state is one atomic word.  Idle -> Admitted by compare-and-set
//   (admit on the caller's thread, occupy on either), so of two that ask at
//   once one is refused.  Admitted -> Requested by whoever was admitted
//   (begin, post) once the request is written or about to be; Requested ->
//   Awaiting by the link's thread (take).  Requested/Awaiting -> Idle by
//   finish, once: a second finish of the same transaction finds nothing in
//   flight and says so; or by vacate (the link's own request is over), or by
//   withdraw / drop.
// - The values of a read are written by the link's thread only while the
//   read is in flight (values()), and read by the caller's thread only after
//   isIdle() has seen the finish that made them ready: the finish stores
//   Idle with release, isIdle loads it with acquire.
// - The caller's destination is touched by the caller's thread alone:
//   admit records it, isIdle (or the next admit) copies the values there
//   once and forgets it, withdraw and drop forget it.
// - The outcome (commOk, errorFrame, exception) is atomic words; the failure
//   text is a ThreadText.  finish writes them all before it stores Idle, so
//   whoever sees the slot idle after a finish reads that finish's outcome.
// - A slot takes no lock of its owner and raises nothing: the owner raises
//   its TransactionEnded after a finish that returned true, once it holds
//   none of its own locks.

#include "paramlink.h"
#include "threadtext.h"

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <vector>

class TransactionSlot
{
public:
    enum State {
        Idle = 0,
        // The request is out; the link's thread may work on it.
        Requested = 1,
        // The link's thread has taken it and waits for the answer.
        Awaiting = 2,
        // Admitted: the request is being written, not yet for the link's
        // thread to see.
        Admitted = 3,
        // A finish is writing the outcome.
        Finishing = 4,
    };

    // `capacity`: the most values one read brings.
    explicit TransactionSlot(int capacity);
    TransactionSlot(const TransactionSlot &) = delete;
    TransactionSlot &operator=(const TransactionSlot &) = delete;

    int capacity() const { return int(m_values.size()); }
    int state() const { return m_state.load(std::memory_order_acquire); }
    // A request is out (Requested or Awaiting).
    bool inFlight() const;

    // Caller's thread.  Takes the slot for a transaction whose read values,
    // if any, go to dest[0..count); false while anything holds it.  Values
    // of an earlier read not yet handed over are handed over first.
    bool admit(quint32 *dest = nullptr, int count = 0);
    // The admitted transaction's request is out: its failure text and the
    // drive's exception are cleared, and the link's thread may see it.
    void begin();
    // The request could not be sent: the slot is idle again without a
    // finish, and no values will be handed over.  The owner says why
    // (setFailure).
    void withdraw();
    // No transaction in flight.  The first call that finds a read over
    // copies its values to the destination given to admit.
    bool isIdle() const;
    // The link went away with whatever was in flight: idle, nothing is
    // handed over, the outcome stays as it was.  Called with the link's
    // thread kept out of its step (the owner's lock).
    void drop();

    // Either thread: takes the slot for a request of the link's own; post
    // when it is out, vacate when it is over.  The transaction's outcome and
    // values are left alone.
    bool occupy();
    void post();
    void vacate();

    // Link's thread.
    void take();
    // Where the values of the read in flight are decoded to.
    quint32 *values() { return m_values.data(); }
    // Each ends the request in flight as a transaction and returns true, or
    // returns false when none is in flight (it ended already).  Answered: a
    // read's values are ready.  Refused: the drive answered with a refusal
    // (`code` its reason, 0 when it gave none).  Failed: no usable answer.
    // Which request is out is the owner's to know: one of its own that it
    // finishes this way counts as a transaction.
    bool finishAnswered();
    bool finishRefused(int code, const QString &why);
    bool finishFailed(const QString &why);

    // Caller's thread: the outcome of the transaction admitted last, with
    // the first `count` values of a read, once it has finished; false before
    // that and once taken.  Kept apart from the failure text below, which
    // the owner may replace meanwhile (a scope run that loses its answers),
    // and from requests of the link's own (occupy .. vacate).
    bool takeOutcome(int count, ParamOutcome *outcome);

    // The outcome of the last transaction.
    bool commOk() const { return m_commOk.load(); }
    bool errorFrame() const { return m_errorFrame.load(); }
    void clearErrorFrame() { m_errorFrame = false; }
    int lastException() const { return m_lastException.load(); }
    // Why the last transaction failed or the last request was refused, in
    // words; empty after a success.  The owner also says here why its link
    // could not be opened or was lost (either thread).
    QString failure() const { return m_failure.get(); }
    void setFailure(const QString &text) { m_failure.set(text); }

private:
    bool finish(bool commOk, bool errorFrame, int code, const QString &why, bool valuesReady);
    void deliver() const;

    std::atomic<int> m_state{Idle};
    std::vector<quint32> m_values;                  // see above
    mutable std::atomic<bool> m_valuesReady{false}; // link's thread sets, caller's thread clears
    mutable quint32 *m_deliverTo = nullptr;         // caller's thread
    mutable int m_deliverCount = 0;                 // caller's thread

    std::atomic<bool> m_commOk{true};
    std::atomic<bool> m_errorFrame{false};
    std::atomic<int> m_lastException{0};
    ThreadText m_failure;
    // The last finish's own text, and whether takeOutcome has had it.
    ThreadText m_endText;
    std::atomic<bool> m_ended{false};
};
