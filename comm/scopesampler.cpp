#include "scopesampler.h"
#include "cmodbus.h"
#include "registermap.h"

#include "modbusframe.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The simulated signal keeps its phase from one run to the next.
double g_simulationPhase = 0;

} // namespace

bool ScopeSampler::setChannel(int channel, int group, int index, int station)
{
    if (channel < 0 || channel >= Channels || station < 0 || station > modbus::MaxSlave)
        return false;
    m_channelGroup[channel] = group;
    m_channelIndex[channel] = index;
    m_channelStation[channel] = station;
    m_channelOn[channel] = true;
    return true;
}

bool ScopeSampler::clearChannel(int channel)
{
    if (channel < 0 || channel >= Channels)
        return false;
    m_channelOn[channel] = false;
    return true;
}

bool ScopeSampler::setPeriod(int milliseconds)
{
    if (milliseconds < MinSamplingTime)
        return false;
    m_period = milliseconds;
    WriteSysRecord(QStringLiteral("Set SamplingTime is %1\n Set ModOverTimeCount is %2")
                       .arg(milliseconds)
                       .arg(10 / milliseconds));
    return true;
}

int ScopeSampler::fastestPeriod(const ModbusCtx &ctx, qint64 answerDelayUs) const
{
    // One request per station, one after the other.
    int stations[Channels] = {};
    int channels[Channels] = {};
    int parts = 0;
    for (int ch = 0; ch < Channels; ++ch) {
        if (!m_channelOn[ch])
            continue;
        int p = 0;
        while (p < parts && stations[p] != m_channelStation[ch])
            ++p;
        if (p == parts)
            stations[parts++] = m_channelStation[ch];
        ++channels[p];
    }
    int ms = parts == 0 ? CModbus::fastestScopePeriodMs(ctx, 0, answerDelayUs) : 0;
    for (int p = 0; p < parts; ++p)
        ms += CModbus::fastestScopePeriodMs(ctx, channels[p], answerDelayUs);
    return ms;
}

void ScopeSampler::start()
{
    int count = 0;
    int parts = 0;
    for (int ch = 0; ch < Channels; ++ch) {
        if (!m_channelOn[ch])
            continue;
        const int station = m_channelStation[ch];
        int p = 0;
        while (p < parts && m_partStation[p] != station)
            ++p;
        if (p == parts)
            m_partStation[parts++] = station;
        m_partOf[count] = p;
        m_channelCodes[count++] = regmap::codeOf(m_channelGroup[ch], m_channelIndex[ch]);
    }
    m_channelCount = count;
    m_partCount = qMax(1, parts);
    if (parts == 0)
        m_partStation[0] = 0;
    {
        // Emptied and restarted together: a row the worker appends meanwhile
        // belongs to the new run, with its time.
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_queue.clear();
        m_clock.start();
        ++m_run;
    }
    m_halted = false;
}

void ScopeSampler::stop()
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_clock.start();
}

void ScopeSampler::resetFailures()
{
    m_part = 0;
    m_failures = 0;
    m_nextReopen = Clock::now();
    m_lastAnswer = Clock::now();
}

double ScopeSampler::elapsedMs() const
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    return m_clock.isValid() ? m_clock.nsecsElapsed() / 1e6 : 0.0;
}

int ScopeSampler::request(CModbus &link, ModbusCtx *ctx)
{
    if (m_part >= m_partCount)
        m_part = 0;
    int codes[Channels];
    const int count = m_channelCount.load();
    m_partSize = 0;
    for (int k = 0; k < count; ++k) {
        if (m_partOf[k] == m_part) {
            m_partChannels[m_partSize] = k;
            codes[m_partSize++] = m_channelCodes[k];
        }
    }
    // The request names its station; the link's own stays for the rest.
    const int station = m_partStation[m_part];
    const int linkStation = ctx->slave;
    if (station > 0)
        link.set_slave(ctx, station);
    const int sent = link.request_scope(ctx, codes, m_partSize, m_partValues);
    link.set_slave(ctx, linkStation);
    if (m_part > 0)
        return sent;
    // The drive takes its sample once the whole request is in.
    const int bytes = modbus::ScopeHeaderLength + modbus::ScopeChannelLength * m_partSize + modbus::CrcLength;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_askedMs = m_clock.isValid() ? m_clock.nsecsElapsed() / 1e6 : 0.0;
        m_askedRun = m_run;
    }
    m_askedMs += CModbus::wireTimeUs(*ctx, bytes) / 1000.0;
    return sent;
}

bool ScopeSampler::answered()
{
    m_failures = 0;
    m_lastAnswer = Clock::now();
    const bool regained = !m_linkOk.exchange(true);
    for (int k = 0; k < m_partSize; ++k)
        m_sample[m_partChannels[k]] = m_partValues[k];
    // The row is whole once every station of the cycle has answered.
    if (++m_part < m_partCount)
        return regained;
    m_part = 0;
    m_busy = true;
    Row row{};
    int j = 0;
    for (int ch = 0; ch < Channels; ++ch)
        row[ch] = m_channelOn[ch] ? m_sample[j++] : 0.0;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        if (m_askedRun == m_run) {
            row[Channels] = m_askedMs;
            m_queue.push_back(row);
        }
    }
    m_busy = false;
    return regained;
}

ScopeSampler::Verdict ScopeSampler::failed(int retries, int giveUpMs, bool portOpen)
{
    Verdict verdict;
    // The cycle's row is lost; the next cycle asks every station again.
    m_part = 0;
    ++m_failures;
    // A lost sample is a gap.  A link is lost once more samples in a row
    // failed than a parameter request may, over as long as its tries take:
    // samples time out much sooner than parameter requests, and a few lost
    // in a row are no lost drive.
    const bool silentLong = Clock::now() - m_lastAnswer >= std::chrono::milliseconds(giveUpMs);
    if (m_failures > retries && silentLong && m_linkOk) {
        m_linkOk = false;
        verdict.lost = true;
    }
    verdict.reopen = (m_failures % FailuresBeforeReopen == 0 && !m_linkOk) || !portOpen;
    return verdict;
}

bool ScopeSampler::halt()
{
    // Tried again every ReopenIntervalMs: a drive (or adapter) that went
    // away and comes back is sampled again without a new start.
    m_halted = true;
    m_nextReopen = Clock::now() + std::chrono::milliseconds(ReopenIntervalMs);
    // A port that cannot be opened is a lost link, however few samples failed.
    return m_linkOk.exchange(false);
}

bool ScopeSampler::reopenDue() const
{
    return m_halted && Clock::now() >= m_nextReopen;
}

void ScopeSampler::reopened(bool ok)
{
    if (ok)
        m_halted = false;
    else
        m_nextReopen = Clock::now() + std::chrono::milliseconds(ReopenIntervalMs);
}

void ScopeSampler::append()
{
    m_busy = true;
    Row row{};
    int j = 0;
    for (int ch = 0; ch < Channels; ++ch)
        row[ch] = m_channelOn[ch] ? m_sample[j++] : 0.0;
    push(row);
    m_busy = false;
}

void ScopeSampler::appendValue(double value)
{
    m_sample[0] = value;
    append();
}

void ScopeSampler::appendGap()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    push(Row{nan, nan, nan, nan, 0});
}

void ScopeSampler::simulate()
{
    const double s = std::sin(g_simulationPhase);
    push(Row{s * 10, s * -20, s * 30, s * -40, 0});
    g_simulationPhase += 0.01;
}

void ScopeSampler::push(Row row)
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    row[Channels] = m_clock.isValid() ? double(m_clock.elapsed()) : 0.0;
    m_queue.push_back(row);
}

bool ScopeSampler::pop(Row *row)
{
    if (m_busy)
        return false;
    std::unique_lock<std::mutex> lock(m_queueLock, std::try_to_lock);
    if (!lock.owns_lock() || m_queue.empty())
        return false;
    *row = m_queue.front();
    m_queue.pop_front();
    return true;
}

size_t ScopeSampler::queuedRows() const
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    return m_queue.size();
}
