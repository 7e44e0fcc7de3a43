#pragma once
// The measure tool's two cursors, A and B, over a recording: where each
// stands, the sample nearest to it, and the reading shown under the plot
// (times, then each shown channel's values at A and B and their
// differences).  A cursor in a gap reads a sample that may lie far away; the
// reading says how far when it is more than a sampling period and a half.
// No widgets; its texts are translated as the scope window's, where they
// show.

#include "samplestore.h"
#include "scopesetup.h"

#include <QString>

class MeasureTool
{
public:
    static constexpr int Cursors = 2;

    // Reads `samples` with the period of `setup`; both outlive the tool.
    MeasureTool(const SampleStore &samples, const ScopeSetup &setup);

    // Seconds, or NaN when not placed.
    double cursorTime(int i) const { return m_time[i]; }
    void place(int i, double seconds);
    // A click on the plot: places A, then B, then A again; the cursor placed.
    int click(double seconds);

    // The row nearest to `seconds`; false on an empty recording or NaN.
    bool nearestRow(double seconds, size_t *row) const;
    // The recording's sampling period in seconds: its set-up's, else the
    // mean spacing of its rows; 0 when neither is known.
    double period() const;
    // The reading, with the channels whose `shown` is true.
    QString text(const bool shown[ScopeSetup::Channels]) const;

private:
    const SampleStore &m_samples;
    const ScopeSetup &m_setup;
    double m_time[Cursors];
    int m_next = 0;
};
