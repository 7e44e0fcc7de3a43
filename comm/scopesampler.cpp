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

bool ScopeSampler::setChannel(int channel, int group, int index)
{
    if (channel < 0 || channel >= Channels)
        return false;
    m_channelGroup[channel] = group;
    m_channelIndex[channel] = index;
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
    int channels = 0;
    for (int ch = 0; ch < Channels; ++ch)
        channels += m_channelOn[ch] ? 1 : 0;
    return CModbus::fastestScopePeriodMs(ctx, channels, answerDelayUs);
}

void ScopeSampler::start()
{
    int count = 0;
    for (int ch = 0; ch < Channels; ++ch) {
        if (m_channelOn[ch])
            m_channelCodes[count++] = regmap::codeOf(m_channelGroup[ch], m_channelIndex[ch]);
    }
    m_channelCount = count;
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
    int codes[Channels];
    const int count = m_channelCount.load();
    for (int k = 0; k < count; ++k)
        codes[k] = m_channelCodes[k];
    const int sent = link.request_scope(ctx, codes, count, m_sample);
    // The drive takes its sample once the whole request is in.
    const int bytes = modbus::ScopeHeaderLength + modbus::ScopeChannelLength * count + modbus::CrcLength;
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

bool ScopeSampler::pop(double *row)
{
    if (m_busy)
        return false;
    std::unique_lock<std::mutex> lock(m_queueLock, std::try_to_lock);
    if (!lock.owns_lock() || m_queue.empty())
        return false;
    const Row &front = m_queue.front();
    std::copy(front.begin(), front.end(), row);
    m_queue.pop_front();
    return true;
}

size_t ScopeSampler::queuedRows() const
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    return m_queue.size();
}
