/*
 * Drives one sampling run through the ComDis dispatcher, which holds the worker's row queue.
 * start() picks the loop from the protocol, sets or clears each channel on the dispatcher and may
 * raise the period. Only after StartScope succeeds does it reset the acquisition, the trigger and
 * the capture flag. take() drains rows in order into takeRow, which applies this run's scale and
 * offset, keeps the raw row, calls the sink and feeds the trigger while running. stop() and
 * linkReplaced() both do a whole take before clearing m_running.
 */
#include "scoperun.h"

#include "comdis.h"

#include <QThread>
#include <cmath>

ScopeRun::ScopeRun(ComDis &dispatcher, QObject *parent)
    : QObject(parent)
    , m_dispatcher(dispatcher)
{
    connect(&m_dispatcher, &ComDis::LinkReplaced, this, &ScopeRun::linkReplaced);
    connect(&m_dispatcher, &ComDis::LinkStateChanged, this, &ScopeRun::linkStateChanged);
}

ScopeRun::Kind ScopeRun::kind() const
{
    switch (m_dispatcher.protocol()) {
    case ComDis::ModbusRtuProtocol:
        return ModbusScope;
    case ComDis::KeyBusProtocol:
        return KeyBusScope;
    default:
        return NoScope;
    }
}

bool ScopeRun::setPeriod(int milliseconds)
{
    return m_dispatcher.SetSamplingTime(milliseconds);
}

int ScopeRun::period() const
{
    return m_dispatcher.samplingTime();
}

bool ScopeRun::start(const Channels4 &channels, const Trigger::Settings &trigger, bool simulate, QString *why)
{
    const Kind k = kind();
    WriteSysRecord(QStringLiteral("-----") + QString::number(m_dispatcher.protocol()));
    if (k == NoScope) {
        if (why)
            *why = QStringLiteral("the scope samples over Modbus-RTU or the keypad bus only");
        return false;
    }
    int mode = ComThread::ScopeLoop;
    m_channels = channels;
    if (k == KeyBusScope) {
        // The keypad shows one value: it is channel 1, scaled and offset as
        // the panel says, like any channel.
        for (int c = 0; c < Channels; ++c)
            m_channels[c].on = c == 0;
        m_dispatcher.SetScopeChannel(0, 0, 0);
        for (int c = 1; c < Channels; ++c)
            m_dispatcher.ClearScopeChannel(c);
        WriteSysRecord(QStringLiteral("KEYBORAD_BUS start scope"));
        mode = ComThread::KeyBusLoop;
    } else {
        for (int c = 0; c < Channels; ++c) {
            const Channel &ch = m_channels[c];
            if (ch.on) {
                m_dispatcher.SetScopeChannel(c, ch.group, ch.index, ch.station);
                WriteSysRecord(QStringLiteral("En CH %1 Group is %2 Index is %3").arg(c).arg(ch.group).arg(ch.index));
            } else {
                m_dispatcher.ClearScopeChannel(c);
            }
        }
        if (simulate)
            mode = ComThread::SimulateLoop;
    }
    // A period the line cannot carry is taken as the fastest it can.
    m_slowedFrom = 0;
    if (mode == ComThread::ScopeLoop) {
        const int asked = period();
        const int fastest = m_dispatcher.FastestScopePeriod();
        if (fastest > asked && m_dispatcher.SetSamplingTime(fastest))
            m_slowedFrom = asked;
    }
    // On failure m_running stays false, although the channels are already set on the dispatcher
    // and m_channels is already replaced.
    if (!m_dispatcher.StartScope(mode)) {
        if (why)
            *why = m_dispatcher.LastFailure();
        return false;
    }
    // The acquisition is given 0 for the keypad loop; otherwise it gets the period now in force,
    // which after a raise is the fastest.
    m_acquisition.start(mode == ComThread::KeyBusLoop ? 0 : period());
    m_trigger.setSettings(trigger);
    m_trigger.reset();
    m_newCapture = false;
    m_running = true;
    return true;
}

int ScopeRun::stop()
{
    m_dispatcher.StopScope();
    // take runs before m_running is cleared, so the last rows still feed the trigger.
    const int taken = take(true);
    m_running = false;
    return taken;
}

int ScopeRun::take(bool whole)
{
    int taken = 0;
    static_assert(std::tuple_size<ComDis::SampleRow>::value == Channels + 1, "the channels, then the time");
    ComDis::SampleRow row;
    for (;;) {
        if (m_dispatcher.PopSample(&row)) {
            if (std::isnan(row[0])) {
                // A keypad display that showed no number: a gap, not a value.
                m_acquisition.takeGap();
                continue;
            }
            takeRow(row.data());
            m_acquisition.take(row[Channels]);
            ++taken;
        } else if (whole && m_dispatcher.queuedScopeRows() > 0) {
            QThread::yieldCurrentThread(); // the worker is appending its last row
        } else {
            // While it runs, the figures follow the run's clock, rows or none.
            if (m_running && !whole)
                m_acquisition.until(m_dispatcher.scopeElapsedMs());
            return taken;
        }
    }
}

void ScopeRun::takeRow(const double *row)
{
    double values[Channels];
    for (int c = 0; c < Channels; ++c)
        values[c] = row[c] * m_channels[c].scale + m_channels[c].offset;
    std::copy(row, row + Channels + 1, m_lastRow);
    const double seconds = row[Channels] / 1000.0;
    if (m_sink)
        m_sink(seconds, values);
    // Outside a run the trigger is not fed, so rows passed in through takeRow then reach only the
    // sink.
    if (m_running && m_trigger.feed(seconds, values))
        m_newCapture = true;
}

void ScopeRun::setScaling(const Channels4 &channels)
{
    for (int c = 0; c < Channels; ++c) {
        m_channels[c].scale = channels[c].scale;
        m_channels[c].offset = channels[c].offset;
    }
}

bool ScopeRun::takeNewCapture()
{
    const bool fresh = m_newCapture;
    // Reading clears the flag, so each completed capture answers true only once.
    m_newCapture = false;
    return fresh;
}

int ScopeRun::loopCount() const
{
    return m_dispatcher.GetLoopCount();
}

QString ScopeRun::linkTrouble() const
{
    // Only a running Modbus run in the no-answer state reports a cause; every other case answers
    // empty.
    if (m_running && m_dispatcher.protocol() == ComDis::ModbusRtuProtocol &&
        m_dispatcher.linkState() == ComDis::LinkNoAnswer)
        return m_dispatcher.LastFailure();
    return QString();
}

QString ScopeRun::linkStatusText() const
{
    return m_dispatcher.LinkStatusText();
}

void ScopeRun::linkReplaced()
{
    if (!m_running)
        return;
    // The dispatcher stopped sampling before it opened the new link.
    const int taken = take(true);
    m_running = false;
    WriteSysRecord(QStringLiteral("Scope run stopped: the link changed"));
    emit endedByLink(taken);
}
