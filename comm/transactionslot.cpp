/*
 * Implements the state word and outcome fields that its header describes. admit and occupy win the
 * slot by compare-and-set from Idle, begin and post publish the request, take and finish move it
 * on, and finish writes every outcome field before its release store of Idle. A read's values
 * leave the slot either through deliver (called by admit and isIdle on the caller's thread) or
 * through takeOutcome. Both consume m_valuesReady, so whichever runs first after a finish gets the
 * values and the other gets none.
 */
#include "transactionslot.h"

#include <algorithm>

TransactionSlot::TransactionSlot(int capacity)
    : m_values(size_t(std::max(capacity, 1)), 0u)
{
}

bool TransactionSlot::inFlight() const
{
    const int state = m_state.load(std::memory_order_acquire);
    return state == Requested || state == Awaiting;
}

bool TransactionSlot::admit(quint32 *dest, int count)
{
    int idle = Idle;
    if (!m_state.compare_exchange_strong(idle, Admitted, std::memory_order_acq_rel))
        return false;
    // Idle, so the last read (if any) is complete; its caller gets it before
    // the destination is replaced.
    deliver();
    m_valuesReady.store(false, std::memory_order_relaxed);
    m_ended.store(false, std::memory_order_relaxed);
    m_deliverTo = dest;
    // The count is clamped to the buffer: with capacity 8, admit(dest, 20) later copies 8 values,
    // and a null dest copies none.
    m_deliverCount = dest ? std::clamp(count, 0, capacity()) : 0;
    return true;
}

void TransactionSlot::begin()
{
    m_failure.set(QString());
    m_lastException = 0;
    m_state.store(Requested, std::memory_order_release);
}

void TransactionSlot::withdraw()
{
    m_deliverTo = nullptr;
    m_state.store(Idle, std::memory_order_release);
}

bool TransactionSlot::isIdle() const
{
    if (m_state.load(std::memory_order_acquire) != Idle)
        return false;
    deliver();
    return true;
}

void TransactionSlot::deliver() const
{
    if (!m_deliverTo)
        return;
    // Set by the finish before it made the slot idle, so the values are
    // complete; a read that failed or was dropped hands over nothing.
    if (m_valuesReady.exchange(false, std::memory_order_acquire))
        std::copy(m_values.data(), m_values.data() + m_deliverCount, m_deliverTo);
    m_deliverTo = nullptr;
}

void TransactionSlot::drop()
{
    m_state.store(Idle, std::memory_order_release);
    m_valuesReady = false;
    m_ended = false;
    m_deliverTo = nullptr;
}

bool TransactionSlot::occupy()
{
    int idle = Idle;
    return m_state.compare_exchange_strong(idle, Admitted, std::memory_order_acq_rel);
}

void TransactionSlot::post()
{
    m_state.store(Requested, std::memory_order_release);
}

void TransactionSlot::vacate()
{
    m_state.store(Idle, std::memory_order_release);
}

void TransactionSlot::take()
{
    int requested = Requested;
    // Only a Requested request becomes Awaiting; if a finish has already made the slot idle, the
    // state is left alone.
    m_state.compare_exchange_strong(requested, Awaiting, std::memory_order_acq_rel);
}

bool TransactionSlot::finish(bool commOk, bool errorFrame, int code, const QString &why, bool valuesReady)
{
    int state = m_state.load(std::memory_order_acquire);
    // compare_exchange_weak can fail spuriously or because the state moved; the loop rereads it
    // and gives up once nothing is in flight, so of two racing finishes only one settles the
    // transaction.
    do {
        if (state != Requested && state != Awaiting)
            return false;
    } while (!m_state.compare_exchange_weak(state, Finishing, std::memory_order_acq_rel));
    m_failure.set(why);
    m_endText.set(why);
    m_commOk = commOk;
    m_errorFrame = errorFrame;
    m_lastException = code;
    if (valuesReady)
        m_valuesReady.store(true, std::memory_order_relaxed);
    // m_ended is stored before Idle, so a caller that sees the slot idle also finds the outcome
    // waiting for takeOutcome.
    m_ended.store(true, std::memory_order_release);
    m_state.store(Idle, std::memory_order_release);
    return true;
}

bool TransactionSlot::finishAnswered()
{
    return finish(true, false, 0, QString(), true);
}

bool TransactionSlot::finishRefused(int code, const QString &why)
{
    return finish(true, true, code, why, false);
}

bool TransactionSlot::finishFailed(const QString &why)
{
    return finish(false, false, 0, why, false);
}

bool TransactionSlot::takeOutcome(int count, ParamOutcome *outcome)
{
    // Set by the finish after it wrote the outcome, with release.
    if (!m_ended.exchange(false, std::memory_order_acq_rel))
        return false;
    *outcome = ParamOutcome();
    if (!m_commOk.load()) {
        outcome->error = ParamOutcome::NoAnswer;
        outcome->text = m_endText.get();
    } else if (m_errorFrame.load()) {
        outcome->error = ParamOutcome::Refused;
        outcome->text = m_endText.get();
        outcome->exception = m_lastException.load();
        // An error frame is handed over once through takeOutcome and then cleared.
        m_errorFrame = false;
    } else if (m_valuesReady.exchange(false, std::memory_order_acquire)) {
        const int n = std::clamp(count, 0, capacity());
        outcome->values = QVector<quint32>(m_values.begin(), m_values.begin() + n);
    }
    return true;
}
