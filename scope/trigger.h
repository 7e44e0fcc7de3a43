#pragma once
// Trigger and capture over a stream of scope rows, without widgets: the scope
// window feeds it the rows it records, the command-line recorder the rows it
// samples.
//
// A capture is a window of `windowSeconds` placed so that the trigger lies
// `prePercent` of it from its start.  The trigger is the first crossing of
// `level` by the source channel in the asked direction (rising: a value below
// the level followed by one at or above it; falling the other way round),
// its time interpolated between the two rows.  A crossing counts only once
// the rows fed reach back far enough to fill the pre-trigger part, so every
// capture holds the share asked for.  The capture is complete with the first
// row at or past the window's end.
//
// Auto records freely and never captures.  Normal re-arms after each capture,
// with the next crossing after the row that completed it.  Single captures
// once and then ignores further rows until reset.  A row whose source value
// is not a finite number is passed over in looking for the crossing, which is
// then looked for between the finite values around it.

#include <cstddef>
#include <deque>
#include <vector>

class Trigger
{
public:
    static constexpr int Channels = 4;

    enum Mode { Auto, Normal, Single };
    enum Edge { Rising, Falling };
    enum State {
        FreeRunning, // Auto
        Filling,     // fewer rows than the pre-trigger part needs
        Armed,       // waiting for the crossing
        Triggered,   // crossing seen, rows after it still to come
        Holding,     // Single: the capture is complete, nothing more is taken
    };

    struct Settings {
        Mode mode = Auto;
        int source = 0; // channel 0..3
        double level = 0;
        Edge edge = Rising;
        double prePercent = 10;   // 0..100, clamped
        double windowSeconds = 1; // > 0
    };

    struct Row {
        double seconds;
        double values[Channels];
    };

    Trigger() = default;
    explicit Trigger(const Settings &settings) { setSettings(settings); }

    // New settings take effect at once and re-arm: the rows already fed
    // still count for the pre-trigger part.
    void setSettings(const Settings &settings);
    const Settings &settings() const { return m_settings; }
    // Forgets every row and capture, and arms again.
    void reset();

    // One row; true when it completed a capture.
    bool feed(double seconds, const double values[Channels]);
    bool feed(const Row &row) { return feed(row.seconds, row.values); }

    State state() const { return m_state; }
    // Captures completed since the last reset.
    int captures() const { return m_captures; }
    // The last completed capture: its rows, the trigger's time and the
    // window it was cut from ([start, start + windowSeconds]).
    const std::vector<Row> &capture() const { return m_capture; }
    double triggerTime() const { return m_triggerTime; }
    double captureStart() const { return m_captureStart; }
    double captureEnd() const { return m_captureStart + m_settings.windowSeconds; }
    // The crossing of the capture under way (Triggered), else of the last one.
    double pendingTriggerTime() const { return m_pendingTrigger; }

    // The seconds before and after the trigger in a capture.
    double preSeconds() const { return m_settings.windowSeconds * m_settings.prePercent / 100.0; }
    double postSeconds() const { return m_settings.windowSeconds - preSeconds(); }

private:
    void arm();
    bool crossed(double before, double after) const;

    Settings m_settings;
    State m_state = FreeRunning;
    std::deque<Row> m_rows; // the pre-trigger part, then the capture under way
    bool m_haveFirst = false;
    double m_firstSeconds = 0;
    bool m_havePrevious = false;
    Row m_previous{};
    double m_pendingTrigger = 0;
    double m_pendingStart = 0;
    std::vector<Row> m_capture;
    double m_triggerTime = 0;
    double m_captureStart = 0;
    int m_captures = 0;
};
