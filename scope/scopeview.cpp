/*
 * Keeps the scope's time window, axis mode and per-channel value ranges as plain numbers for the
 * window to read. During a run, startRun, setDivision and follow place the window relative to the
 * newest time given by setNewest; showWhole fits the window to a whole SampleStore. autoscale
 * reads the store's extremes over the window's rows into per-channel ranges and, in the shared
 * mode, into a rounded shared range. mapping turns those ranges into a gain and an offset that
 * draw a channel on the left axis's 0..100 scale.
 */
#include "scopeview.h"

#include "samplestore.h"

#include <algorithm>
#include <cmath>

namespace {

// A range with room around it: 5 % of its span on either side, or around a
// flat line a tenth of its size (at least 1).
void pad(double *low, double *high)
{
    // Low 10 and high 30 give room 1, so 9..31; a flat line at 50 gets room 5, so 45..55; a flat
    // line at 0 gets room 1.
    const double span = *high - *low;
    const double room = span > 0 ? span * 0.05 : std::max(1.0, std::fabs(*low) * 0.1);
    *low -= room;
    *high += room;
}

} // namespace

bool ScopeView::setWindow(double min, double max)
{
    // Written as a negation so that NaN bounds are refused too.
    if (!(max > min))
        return false;
    m_windowMin = min;
    m_windowMax = max;
    return true;
}

void ScopeView::startRun(double division)
{
    m_newest = 0;
    m_windowMin = 0;
    // A division of 0.5 s gives the window 0..5 s.
    m_windowMax = Divisions * division;
}

void ScopeView::setDivision(double division)
{
    m_windowMax = Divisions * division;
    m_windowMin = 0;
    // Once the run is past the ten divisions from 0, the window ends at the newest sample: newest
    // 12 s at 0.5 s/div gives 7..12 s.
    if (m_newest > m_windowMax) {
        m_windowMax = m_newest;
        m_windowMin = m_newest - Divisions * division;
    }
}

bool ScopeView::follow(double division)
{
    // The window moves only when the newest sample is past its end, then in one jump; it never
    // moves back.
    if (!follows() || !(m_newest > m_windowMax))
        return false;
    m_windowMax = m_newest;
    m_windowMin = m_newest - Divisions * division;
    return true;
}

bool ScopeView::showWhole(const SampleStore &samples)
{
    const size_t n = samples.rows();
    if (n == 0)
        return false;
    double first = samples.time(0);
    double last = samples.time(n - 1);
    // All rows are scanned only when times are not known to rise; otherwise the first and last
    // rows are the bounds.
    if (!samples.timeRises()) {
        for (size_t i = 0; i < n; ++i) {
            first = std::min(first, samples.time(i));
            last = std::max(last, samples.time(i));
        }
    }
    // Without this, a single instant would give an empty window that setWindow refuses.
    if (last - first < 1e-9) {
        first -= 0.5;
        last += 0.5;
    }
    return setWindow(first, last);
}

void ScopeView::setSharedRange(double low, double high)
{
    m_sharedLow = low;
    m_sharedHigh = high;
}

bool ScopeView::autoscale(const SampleStore &samples, const Shown &shown)
{
    const size_t n = samples.rows();
    if (n == 0)
        return false;
    size_t from = 0;
    size_t to = n;
    if (samples.timeRises()) {
        from = samples.lowerBound(std::min(m_windowMin, m_windowMax));
        // Using the next double above the window's end moves the upper bound just past it, so that
        // a row timed exactly at the end falls inside from..to when lowerBound finds the first row
        // at or after a time.
        to = samples.lowerBound(std::nextafter(std::max(m_windowMin, m_windowMax), HUGE_VAL));
        // A window that holds no rows falls back to all rows, so the ranges still follow the data.
        if (to <= from) {
            from = 0;
            to = n;
        }
    }
    double allLow = HUGE_VAL;
    double allHigh = -HUGE_VAL;
    for (int c = 0; c < Channels; ++c) {
        const SampleStore::Extremes e = samples.extremes(c, from, to);
        double low = e.low;
        double high = e.high;
        // Hidden channels still get their own range, but they do not widen the shared one.
        if (shown[c]) {
            allLow = std::min(allLow, low);
            allHigh = std::max(allHigh, high);
        }
        pad(&low, &high);
        m_low[c] = low;
        m_high[c] = high;
    }
    // When no channel is shown, allLow and allHigh stay at +HUGE_VAL and -HUGE_VAL, this test
    // fails, and the shared range is kept.
    if (m_mode == SharedAxis && allLow <= allHigh) {
        pad(&allLow, &allHigh);
        // Ends on the axis's round steps, so its ticks read 1,400 and 1,500,
        // not 1,470.91.
        const double step = valueStep(allLow, allHigh);
        if (step > 0) {
            // Padded 1382.5..1537.5 gives step 20 (a tenth of 155 is 15.5, rounded to 20), so the
            // range becomes 1380..1540.
            allLow = std::floor(allLow / step) * step;
            allHigh = std::ceil(allHigh / step) * step;
        }
        setSharedRange(allLow, allHigh);
    }
    return true;
}

ScopeView::Mapping ScopeView::mapping(int c, const Shown &shown) const
{
    // The shared mode and channels out of range get gain 1 and offset 0: their values are drawn as
    // they are.
    if (m_mode == SharedAxis || c < 0 || c >= Channels)
        return {};
    int count = 0;
    int k = -1;
    // k becomes c's place among the shown channels, counting from CH1, and count the number of
    // shown channels.
    for (int i = 0; i < Channels; ++i) {
        if (!shown[i])
            continue;
        if (i == c)
            k = count;
        ++count;
    }
    double bottom = 0;
    double top = 100;
    // A hidden channel in the Own band mode keeps k = -1 and spans the full 0..100, as in the Own
    // scale mode.
    if (m_mode == OwnBand && k >= 0) {
        // With two shown channels, k = 0 gets h = 50, top 97.5 and bottom 52.5: a margin of 5 % of
        // the band at each edge.
        const double h = 100.0 / count;
        top = 100 - k * h - 0.05 * h;
        bottom = 100 - (k + 1) * h + 0.05 * h;
    }
    const double span = m_high[c] - m_low[c];
    // A range with no span keeps gain 1, so the offset only moves m_low onto bottom.
    const double gain = span > 0 ? (top - bottom) / span : 1;
    // The offset puts m_low at bottom: m_low * gain + offset = bottom, and m_high lands on top.
    return {gain, bottom - m_low[c] * gain};
}

double ScopeView::roundStep(double step)
{
    // Step 0.034 gives decade 0.01 and r 3.4, which rounds to 2, so the step is 0.02.
    const double decade = std::pow(10.0, std::floor(std::log10(step)));
    const double r = step / decade;
    // The limits 1.5, 3.5 and 7.5 lie between 1, 2, 5 and 10, so r goes to whichever of these is
    // nearer.
    return decade * (r < 1.5 ? 1 : r < 3.5 ? 2 : r < 7.5 ? 5 : 10);
}

double ScopeView::valueStep(double min, double max)
{
    const double step = (max - min) / 10;
    // A zero, negative, NaN or infinite span gives 0, which autoscale takes as "no step" and
    // leaves the range unrounded.
    if (!(step > 0) || !std::isfinite(step))
        return 0;
    return roundStep(step);
}

double ScopeView::timeStep(double min, double max)
{
    const double step = (max - min) / 10;
    if (!(step > 0) || !std::isfinite(step))
        return 0;
    // A division of two significant digits (0.1, 0.15, 2.5 s) is kept; one
    // of more, as a loaded or zoomed view has, gives way to the nearest
    // 1, 2 or 5 times a power of ten, so the ticks read 2, 4, 6 and not
    // 1.2232, 2.4464.
    const double magnitude = std::pow(10.0, std::floor(std::log10(step)) - 1);
    // Step 0.15 gives magnitude 0.01 and 15 is whole, so it is kept; 0.12232 gives 12.232, not
    // whole, so it goes to roundStep and becomes 0.1.
    if (std::abs(std::round(step / magnitude) * magnitude - step) <= 1e-9 * step)
        return step;
    return roundStep(step);
}
