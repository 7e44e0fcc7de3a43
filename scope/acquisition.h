#pragma once
// What a scope run achieved, from the times of the rows it got: rows per
// second, samples lost against the sampling period, and the gaps (more than
// two periods without a row), which the curves draw as gaps.

#include <QtGlobal>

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
            // Every whole period without a row is a sample the drive did not give.
            const qint64 missing = qRound64(interval / periodMs) - 1;
            if (missing > 0)
                lost += quint64(missing);
            if (isGap(interval, periodMs)) {
                ++gaps;
                longestGapMs = qMax(longestGapMs, interval);
            }
        }
        lastMs = timeMs;
        ++rows;
    }

    double rowsPerSecond() const { return rows > 1 && lastMs > firstMs ? (rows - 1) * 1000.0 / (lastMs - firstMs) : 0; }
};
