/*
 * Runs the trigger as a state machine over rows fed one at a time, keeping in a deque only the
 * rows that a capture may still need. setSettings and reset both end in arm, which picks
 * FreeRunning, Filling or Armed from what has been fed so far. feed moves Filling to Armed once
 * enough time has passed, Filling or Armed to Triggered at an interpolated crossing, and Triggered
 * to a complete capture copied into m_capture. After a capture, Normal re-arms and Single holds.
 */
#include "trigger.h"

#include <algorithm>
#include <cmath>

void Trigger::setSettings(const Settings &settings)
{
    m_settings = settings;
    // Clamping keeps the source a valid index into each row's values and keeps preSeconds within
    // 0..windowSeconds.
    m_settings.source = std::clamp(settings.source, 0, Channels - 1);
    m_settings.prePercent = std::isfinite(settings.prePercent) ? std::clamp(settings.prePercent, 0.0, 100.0) : 0.0;
    // The negated test catches NaN as well as zero and negative windows, which fall back to 1 s.
    if (!(settings.windowSeconds > 0) || !std::isfinite(settings.windowSeconds))
        m_settings.windowSeconds = 1;
    arm();
}

void Trigger::reset()
{
    m_rows.clear();
    m_capture.clear();
    m_haveFirst = false;
    m_havePrevious = false;
    m_captures = 0;
    // Capture count and times go back to zero with the rows; the settings stay.
    m_triggerTime = m_captureStart = m_pendingTrigger = m_pendingStart = 0;
    arm();
}

void Trigger::arm()
{
    if (m_settings.mode == Auto) {
        m_state = FreeRunning;
        // Auto keeps no rows, but feed still tracks m_previous, so a later switch to Normal knows
        // how far back the fed rows reach.
        m_rows.clear();
        return;
    }
    // Window 2 s at 10 % makes preSeconds 0.2; with the first row at 0 and the last finite row at
    // 0.3 s the trigger is Armed at once.
    const bool filled = m_haveFirst && m_havePrevious && m_previous.seconds - m_firstSeconds >= preSeconds();
    m_state = filled ? Armed : Filling;
}

bool Trigger::crossed(double before, double after) const
{
    const double level = m_settings.level;
    return m_settings.edge == Rising ? before < level && after >= level : before > level && after <= level;
}

bool Trigger::feed(double seconds, const double values[Channels])
{
    // A held Single capture ignores every row; not even the first-row time is recorded.
    if (m_state == Holding)
        return false;
    Row row;
    row.seconds = seconds;
    std::copy(values, values + Channels, row.values);
    if (!m_haveFirst) {
        m_haveFirst = true;
        m_firstSeconds = seconds;
    }
    const double value = values[m_settings.source];
    const bool finite = std::isfinite(value);
    if (m_state == FreeRunning) {
        if (finite) {
            m_previous = row;
            m_havePrevious = true;
        }
        return false;
    }
    m_rows.push_back(row);

    // A crossing is looked for only between this finite value and the last finite one, and only if
    // time has not gone back. Filling may trigger too, since the test below decides whether the
    // pre-trigger part is filled.
    if ((m_state == Armed || m_state == Filling) && finite && m_havePrevious && seconds >= m_previous.seconds) {
        const double before = m_previous.values[m_settings.source];
        if (crossed(before, value)) {
            // Where the straight line between the two rows meets the level.
            const double share = value != before ? (m_settings.level - before) / (value - before) : 1.0;
            const double at = m_previous.seconds + share * (seconds - m_previous.seconds);
            // A tolerance of a millionth of the window for rounding.
            if (at - preSeconds() >= m_firstSeconds - 1e-6 * m_settings.windowSeconds) {
                m_state = Triggered;
                m_pendingTrigger = at;
                m_pendingStart = at - preSeconds();
            }
        }
    }
    if (finite) {
        m_previous = row;
        m_havePrevious = true;
    }

    if (m_state != Triggered) {
        // Only the pre-trigger part of a crossing still to come is kept: it
        // lies at or after this row.
        while (!m_rows.empty() && m_rows.front().seconds < seconds - preSeconds())
            m_rows.pop_front();
        if (m_state == Filling && seconds - m_firstSeconds >= preSeconds())
            m_state = Armed;
        return false;
    }

    // Now that the capture's start is known, rows before it are dropped.
    while (!m_rows.empty() && m_rows.front().seconds < m_pendingStart)
        m_rows.pop_front();
    const double end = m_pendingStart + m_settings.windowSeconds;
    // The capture completes with the first row at or past its end.
    if (seconds < end)
        return false;
    m_capture.clear();
    for (const Row &r : m_rows)
        if (r.seconds <= end)
            m_capture.push_back(r);
    m_triggerTime = m_pendingTrigger;
    m_captureStart = m_pendingStart;
    ++m_captures;
    if (m_settings.mode == Single) {
        m_state = Holding;
        // Single drops every row, since nothing more is taken until reset.
        m_rows.clear();
    } else {
        m_state = Armed;
        // The completing row may begin the next pre-trigger part.
        while (!m_rows.empty() && m_rows.front().seconds < seconds - preSeconds())
            m_rows.pop_front();
    }
    return true;
}
