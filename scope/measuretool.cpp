/*
 * Keeps the two cursor times, maps each to its nearest recorded row, and builds the two-line
 * reading shown under the plot. click places the cursors in turn. nearestRow uses a binary search
 * when times rise, else a full scan. period sets the distance beyond which a far sample is noted.
 * A cursor that is not placed is NaN and shows as "-".
 */
#include "measuretool.h"

#include <QCoreApplication>
#include <QStringList>
#include <cmath>
#include <limits>

MeasureTool::MeasureTool(const SampleStore &samples, const ScopeSetup &setup)
    : m_samples(samples)
    , m_setup(setup)
{
    // NaN marks a cursor that is not placed; nearestRow and text test for it.
    m_time[0] = m_time[1] = std::numeric_limits<double>::quiet_NaN();
}

void MeasureTool::place(int i, double seconds)
{
    m_time[i] = seconds;
}

int MeasureTool::click(double seconds)
{
    const int placed = m_next;
    place(placed, seconds);
    // Flips between 0 and 1, so clicks place A, B, A, and so on.
    m_next = 1 - m_next;
    return placed;
}

bool MeasureTool::nearestRow(double seconds, size_t *row) const
{
    const size_t n = m_samples.rows();
    if (n == 0 || std::isnan(seconds))
        return false;
    size_t best = 0;
    if (m_samples.timeRises()) {
        const size_t i = m_samples.lowerBound(seconds);
        // lowerBound gives the first row at or after `seconds`, or the last row when past the end.
        // The row before wins only when strictly closer: times 0.0 and 0.1 with 0.04 give i=1, and
        // 0.04 < 0.06 picks row 0.
        best = i >= n ? n - 1 : i;
        if (i > 0 && i < n && seconds - m_samples.time(i - 1) < m_samples.time(i) - seconds)
            best = i - 1;
    } else {
        // Times that do not rise: every row is compared, and on a tie the earlier row stays.
        for (size_t i = 1; i < n; ++i)
            if (std::fabs(m_samples.time(i) - seconds) < std::fabs(m_samples.time(best) - seconds))
                best = i;
    }
    *row = best;
    return true;
}

double MeasureTool::period() const
{
    if (m_setup.periodMs > 0)
        return m_setup.periodMs / 1000.0;
    const size_t n = m_samples.rows();
    // 11 rows spanning 0 to 2 s give 0.2 s; fabs keeps the result positive when times fall.
    return n > 1 ? std::fabs(m_samples.time(n - 1) - m_samples.time(0)) / double(n - 1) : 0.0;
}

QString MeasureTool::text(const bool shown[ScopeSetup::Channels]) const
{
    const auto num = [](double v) { return QString::number(v, 'g', 6); };
    const double a = m_time[0];
    const double b = m_time[1];
    if (std::isnan(a) && std::isnan(b))
        return QCoreApplication::translate("PlotWin", "Measure: left button places cursor A, then B");
    size_t rowA = 0;
    size_t rowB = 0;
    const bool hasA = nearestRow(a, &rowA);
    const bool hasB = nearestRow(b, &rowB);
    const double spacing = period();
    const auto away = [&](bool has, size_t row, double at) {
        if (!has || spacing <= 0)
            return QString();
        const double distance = std::fabs(m_samples.time(row) - at);
        // With a 0.01 s period, a sample 0.02 s away is noted and one 0.012 s away is not.
        return distance > 1.5 * spacing
                   ? QCoreApplication::translate("PlotWin", " (nearest sample %1 s away)").arg(num(distance))
                   : QString();
    };
    QStringList parts;
    parts << QStringLiteral("A %1 s").arg(std::isnan(a) ? QStringLiteral("-") : num(a)) + away(hasA, rowA, a)
          << QStringLiteral("B %1 s").arg(std::isnan(b) ? QStringLiteral("-") : num(b)) + away(hasB, rowB, b);
    if (!std::isnan(a) && !std::isnan(b))
        parts << QStringLiteral("B-A %1 s").arg(num(b - a));
    // Times on one line, channels on the next: the window stays screen-wide.
    const QString times = parts.join(QStringLiteral("  |  "));
    parts.clear();
    for (int c = 0; c < ScopeSetup::Channels; ++c) {
        if (!shown[c])
            continue;
        // The 0 for a missing row is never printed; "-" shows instead.
        const double va = hasA ? m_samples.value(c, rowA) : 0;
        const double vb = hasB ? m_samples.value(c, rowB) : 0;
        QString part = QStringLiteral("CH%1: A %2, B %3").arg(c + 1)
                           .arg(hasA ? num(va) : QStringLiteral("-"), hasB ? num(vb) : QStringLiteral("-"));
        if (hasA && hasB)
            part += QStringLiteral(", B-A %1").arg(num(vb - va));
        parts << part;
    }
    return times + QLatin1Char('\n') + parts.join(QStringLiteral("  |  "));
}
