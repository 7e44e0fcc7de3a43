#pragma once
// What the scope shows, apart from how it is drawn: the time window and its
// rules (follow the newest sample, stay still while held or zoomed, the
// whole recording once stopped), the value axis mode and the ranges that
// autoscale fits, and how each channel maps onto the left axis.  No widgets:
// the scope window keeps its controls and its plot in step with this.

#include <array>

class SampleStore;

class ScopeView
{
public:
    static constexpr int Channels = 4;
    static constexpr int Divisions = 10;
    // In the order the "Y mode" box lists them.
    enum AxisMode { SharedAxis, OwnScale, OwnBand };
    using Shown = std::array<bool, Channels>;
    // A channel's values are drawn at value * gain + offset.
    struct Mapping {
        double gain = 1;
        double offset = 0;
    };

    // ---- time window ----
    double windowMin() const { return m_windowMin; }
    double windowMax() const { return m_windowMax; }
    // Seconds per division of the window shown.
    double division() const { return (m_windowMax - m_windowMin) / Divisions; }
    // False (nothing changed) unless max > min.
    bool setWindow(double min, double max);
    // The newest sample's time in the run going on.
    double newest() const { return m_newest; }
    void setNewest(double seconds) { m_newest = seconds; }
    // A new run: nothing recorded, the ten divisions from 0.
    void startRun(double division);
    // Time/DIV changed: the ten divisions from 0, or the ten that end at
    // the newest sample once the run has gone past them.
    void setDivision(double division);
    // A run going on in Auto mode: once the newest sample leaves the window
    // the window moves so that it ends there.  Nothing moves while the view
    // is held or zoomed.  True when the window moved.
    bool follow(double division);
    // The whole recording, its times in any order; a recording of a single
    // instant gets a second around it.  False for an empty recording.
    bool showWhole(const SampleStore &samples);

    bool holding() const { return m_hold; }
    void setHold(bool on) { m_hold = on; }
    bool zoomed() const { return m_zoomed; }
    void setZoomed(bool on) { m_zoomed = on; }
    bool follows() const { return !m_hold && !m_zoomed; }

    // ---- value axis ----
    AxisMode axisMode() const { return m_mode; }
    void setAxisMode(AxisMode mode) { m_mode = mode; }
    double sharedLow() const { return m_sharedLow; }
    double sharedHigh() const { return m_sharedHigh; }
    void setSharedRange(double low, double high);
    // A channel's range in the Own scale and Own band modes.
    double channelLow(int c) const { return m_low[c]; }
    double channelHigh(int c) const { return m_high[c]; }

    // Fits every channel's range to the rows of the window shown (all rows
    // when time does not rise or the window holds none), with room around
    // each; in the shared mode also the shared range, over the shown
    // channels, its ends on the axis's round steps.  False for an empty
    // recording (nothing changed).
    bool autoscale(const SampleStore &samples, const Shown &shown);
    // Where channel c is drawn on the left axis: as it is on the shared
    // axis; else its range fills 0..100, or in the Own band mode the shown
    // channels' bands, CH1's on top.
    Mapping mapping(int c, const Shown &shown) const;

    // Axis steps: a tenth of the span as 1, 2 or 5 times a power of ten;
    // for time a division of two significant digits is kept as it is.
    static double roundStep(double step);
    static double valueStep(double min, double max);
    static double timeStep(double min, double max);

private:
    double m_windowMin = 0;
    double m_windowMax = 0;
    double m_newest = 0;
    bool m_hold = false;
    bool m_zoomed = false;
    AxisMode m_mode = SharedAxis;
    double m_sharedLow = -100;
    double m_sharedHigh = 100;
    double m_low[Channels] = {-100, -100, -100, -100};
    double m_high[Channels] = {100, 100, 100, 100};
};
