#pragma once
// What a scope run achieved, from the times of the rows it got: rows per
// second, the sampling periods that have no row (lost), and the gaps (more
// than two periods without a row), which the curves draw as gaps.  A row's
// time is when its request reached the drive, so rows sit on the period's
// grid: a row a little late or early is no loss, only a period without one
// is.  Between rows the run's clock moves the figures on (until), so an
// outage shows as it lasts.  Keypad runs have no period: their gaps are
// the displays that showed no number.

#include <QtGlobal>
#include <cmath>

struct Acquisition
{
    // A row later than this many periods after the one before leaves a gap.
    static constexpr double GapPeriods = 2.0;

    int periodMs = 0;
    quint64 rows = 0;
    quint64 lost = 0;
    quint64 gaps = 0;
    double longestGapMs = 0;
    double firstMs = 0;
    double lastMs = 0;

    void start(int period)
    {
        *this = Acquisition();
        periodMs = period;
    }

    static bool isGap(double intervalMs, double periodMs) { return periodMs > 0 && intervalMs > GapPeriods * periodMs; }

    // A row taken `timeMs` after the run started.
    void take(double timeMs)
    {
        if (rows == 0) {
            firstMs = timeMs;
        } else if (periodMs > 0) {
            const double interval = timeMs - lastMs;
            if (isGap(interval, periodMs)) {
                ++m_closedGaps;
                m_longestClosedMs = qMax(m_longestClosedMs, interval);
            }
        }
        lastMs = timeMs;
        ++rows;
        update();
    }

    // A display that showed no number (keypad runs).
    void takeGap()
    {
        ++m_closedGaps;
        update();
    }

    // The run's clock reads `nowMs`: the periods since the last row that
    // have passed without one are lost, and a silence longer than a gap is
    // one, as long as it lasts.
    void until(double nowMs)
    {
        m_nowMs = qMax(m_nowMs, nowMs);
        update();
    }

    double rowsPerSecond() const { return rows > 1 && lastMs > firstMs ? (rows - 1) * 1000.0 / (lastMs - firstMs) : 0; }

private:
    void update()
    {
        gaps = m_closedGaps;
        longestGapMs = m_longestClosedMs;
        if (periodMs <= 0)
            return;
        // Periods from the start (the first request goes out at once) to the
        // last row, each of which should hold one row.
        const double last = rows > 0 ? lastMs : 0;
        const qint64 due = rows > 0 ? qint64(std::floor(last / periodMs + 0.5)) + 1 : 0;
        lost = due > qint64(rows) ? quint64(due - qint64(rows)) : 0;
        // After the last row: a period is lost once the next one has begun
        // without its row (an answer may take up to a period).
        const double silence = m_nowMs - (rows > 0 ? last : -periodMs);
        if (silence > 0) {
            const qint64 passed = qint64(std::floor(silence / periodMs)) - 1;
            if (passed > 0)
                lost += quint64(passed);
            if (isGap(silence, periodMs)) {
                ++gaps;
                longestGapMs = qMax(longestGapMs, silence);
            }
        }
    }

    quint64 m_closedGaps = 0;
    double m_longestClosedMs = 0;
    double m_nowMs = 0;
};
