#include "samplestore.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

void *hugeslab::allocate()
{
    // Twice the size, then the unaligned ends are given back.
    const size_t span = 2 * Bytes;
    void *raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + Bytes - 1) & ~uintptr_t(Bytes - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    if (aligned + Bytes < start + span)
        munmap(reinterpret_cast<void *>(aligned + Bytes), start + span - aligned - Bytes);
    void *slab = reinterpret_cast<void *>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(slab, Bytes, MADV_HUGEPAGE); // a hint; plain pages where refused
#endif
    return slab;
}

void hugeslab::release(void *slab)
{
    munmap(slab, Bytes);
}

void SampleStore::appendValue(int channel, double value)
{
    if (channel < 0 || channel >= Channels)
        return;
    auto &column = m_values[channel];
    const size_t row = column.size();
    column.append(value);
    widen(m_spans[channel][0], row, BlockRows, value);
    // Wider summaries are only ever read whole: each is folded together from
    // the eight below it as they complete.
    if ((row + 1) % BlockRows == 0)
        fold(channel, 1, row + 1 - BlockRows);
    Span &whole = m_whole[channel];
    if (row == 0) {
        whole = {value, value, 0, 0};
    } else {
        whole.low = std::min(whole.low, value);
        whole.high = std::max(whole.high, value);
    }
}

void SampleStore::widen(ChunkedArray<Span, SpanChunkBits> &spans, size_t row, size_t rowsPerSpan, double value)
{
    const quint16 at = quint16(row % rowsPerSpan);
    if (at == 0) {
        spans.append({value, value, 0, 0});
        return;
    }
    Span &span = spans[spans.size() - 1];
    if (value < span.low) {
        span.low = value;
        span.lowAt = at;
    }
    if (value > span.high) {
        span.high = value;
        span.highAt = at;
    }
}

void SampleStore::fold(int channel, int level, size_t childStart)
{
    const Span &child = m_spans[channel][level - 1][childStart / levelRows(level - 1)];
    auto &spans = m_spans[channel][level];
    const size_t offset = childStart % levelRows(level);
    if (offset == 0) {
        spans.append(child);
    } else {
        Span &span = spans[spans.size() - 1];
        if (child.low < span.low) {
            span.low = child.low;
            span.lowAt = quint16(offset + child.lowAt);
        }
        if (child.high > span.high) {
            span.high = child.high;
            span.highAt = quint16(offset + child.highAt);
        }
    }
    const size_t parentStart = childStart - offset;
    if (level + 1 < Levels && (childStart + levelRows(level - 1)) % levelRows(level) == 0)
        fold(channel, level + 1, parentStart);
}

void SampleStore::appendTime(double seconds)
{
    // NaN compares false both ways: it cannot be ordered either.
    if (std::isnan(seconds) || (m_time.size() > 0 && seconds < m_time.back()))
        m_timeRises = false;
    m_time.append(seconds);
}

void SampleStore::appendRow(double seconds, const double values[Channels])
{
    for (int c = 0; c < Channels; ++c)
        appendValue(c, values[c]);
    appendTime(seconds);
}

void SampleStore::clear()
{
    m_time.clear();
    for (int c = 0; c < Channels; ++c) {
        m_values[c].clear();
        for (auto &spans : m_spans[c])
            spans.clear();
        m_whole[c] = {};
    }
    m_timeRises = true;
    m_columns = ColumnCache();
}

size_t SampleStore::rows() const
{
    size_t n = m_time.size();
    for (const auto &column : m_values)
        n = std::min(n, column.size());
    return n;
}

size_t SampleStore::columnSize(int column) const
{
    if (column == 0)
        return m_time.size();
    if (column >= 1 && column <= Channels)
        return m_values[column - 1].size();
    return 0;
}

size_t SampleStore::lowerBound(double t) const
{
    size_t lo = 0;
    size_t hi = rows();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (m_time[mid] < t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void SampleStore::scan(int channel, size_t from, size_t to, Extremes *e) const
{
    const auto &column = m_values[channel];
    Extremes found = *e; // kept in registers through the loop
    size_t i = from;
    while (i < to) {
        size_t count = 0;
        const double *v = column.run(i, &count);
        count = std::min(count, to - i);
        for (size_t k = 0; k < count; ++k) {
            if (v[k] < found.low) {
                found.low = v[k];
                found.lowRow = i + k;
            }
            if (v[k] > found.high) {
                found.high = v[k];
                found.highRow = i + k;
            }
        }
        i += count;
    }
    *e = found;
}

SampleStore::Extremes SampleStore::extremes(int channel, size_t from, size_t to) const
{
    const double first = m_values[channel][from];
    Extremes e{first, first, from, from};
    const size_t firstBlock = (from + BlockRows - 1) / BlockRows;
    const size_t endBlock = to / BlockRows;
    if (endBlock <= firstBlock + 1) {
        scan(channel, from + 1, to, &e);
    } else {
        // Head and tail rows by value, whole blocks by their summaries, which
        // know the row of their extremes.  Earlier rows win ties.  The values
        // found so far are carried along, not read again: a summary's row may
        // lie anywhere in a recording far larger than the caches.
        scan(channel, from + 1, firstBlock * BlockRows, &e);
        const size_t stop = endBlock * BlockRows;
        size_t p = firstBlock * BlockRows;
        while (p < stop) {
            // The widest summary that starts here and ends within the range.
            int level = Levels - 1;
            while (level > 0 && ((p & (levelRows(level) - 1)) != 0 || p + levelRows(level) > stop))
                --level;
            const Span &span = m_spans[channel][level][p >> levelBits(level)];
            if (span.low < e.low) {
                e.low = span.low;
                e.lowRow = p + span.lowAt;
            }
            if (span.high > e.high) {
                e.high = span.high;
                e.highRow = p + span.highAt;
            }
            p += levelRows(level);
        }
        scan(channel, stop, to, &e);
    }
    return e;
}

void SampleStore::prefetch(int channel, size_t row) const
{
    const auto &column = m_values[channel];
    const size_t blockStart = row - row % BlockRows;
    if (blockStart >= column.size())
        return;
    // A block of rows lies within one column chunk (chunks hold whole blocks).
    const char *rows = reinterpret_cast<const char *>(&column[blockStart]);
    for (size_t byte = 0; byte < BlockRows * sizeof(double); byte += 64)
        __builtin_prefetch(rows + byte);
    // At each level the eight summaries of the group around the row.
    for (int level = 0; level + 1 < Levels; ++level) {
        const auto &spans = m_spans[channel][level];
        const size_t first = (row >> levelBits(level + 1)) << 3;
        if (first >= spans.size())
            break;
        const char *group = reinterpret_cast<const char *>(&spans[first]);
        for (size_t byte = 0; byte < 8 * sizeof(Span); byte += 64)
            __builtin_prefetch(group + byte);
    }
}

bool SampleStore::range(int channel, double *low, double *high) const
{
    if (channel < 0 || channel >= Channels || m_values[channel].size() == 0)
        return false;
    *low = m_whole[channel].low;
    *high = m_whole[channel].high;
    return true;
}

size_t SampleStore::bytes() const
{
    size_t total = m_time.bytes();
    for (int c = 0; c < Channels; ++c) {
        total += m_values[c].bytes();
        for (const auto &spans : m_spans[c])
            total += spans.bytes();
    }
    return total;
}

const std::vector<size_t> &SampleStore::pixelColumns(double s1, double s2, double p1, double p2) const
{
    const size_t n = rows();
    ColumnCache &cache = m_columns;
    if (cache.rows == n && cache.s1 == s1 && cache.s2 == s2 && cache.p1 == p1 && cache.p2 == p2)
        return cache.starts;
    cache.rows = n;
    cache.s1 = s1;
    cache.s2 = s2;
    cache.p1 = p1;
    cache.p2 = p2;
    cache.starts.clear();
    cache.numbers.clear();

    const double lowT = std::min(s1, s2);
    const double highT = std::max(s1, s2);
    const size_t first = lowerBound(lowT);
    size_t end = lowerBound(std::nextafter(highT, HUGE_VAL));
    if (first >= end) {
        cache.starts.push_back(end);
        return cache.starts;
    }
    const double scale = (p2 - p1) / (s2 - s1);
    const auto column = [&](size_t row) { return std::floor(p1 + (m_time[row] - s1) * scale); };
    // Rows come at a nearly even pace: the next column's first row is guessed
    // from the pace and then bracketed, so a view costs a few probes per
    // column, close to each other, instead of a search over the whole run.
    const double pace = double(end - first) / std::max(1.0, std::fabs(column(end - 1) - column(first)) + 1.0);
    size_t i = first;
    const size_t ahead = size_t(4 * pace); // where a column four ahead starts, roughly
    while (i < end) {
        cache.starts.push_back(i);
        if (ahead > 0 && end - i > ahead)
            prefetchTime(i + ahead);
        const double c = column(i);
        cache.numbers.push_back(c);
        // The first row after i whose column is beyond c lies in [lo, hi):
        // bracketed around the guess by steps that double, then halved.
        const size_t guess = std::min(end, i + std::max<size_t>(1, size_t(pace)));
        size_t lo;
        size_t hi;
        if (guess == end || column(guess) > c) {
            hi = guess;
            size_t step = 1;
            size_t probe = hi - 1;
            while (probe > i && column(probe) > c) {
                hi = probe;
                step *= 2;
                probe = hi > i + step ? hi - step : i;
            }
            lo = probe + 1;
        } else {
            lo = guess + 1;
            size_t step = 1;
            hi = std::min(end, lo);
            while (hi < end && column(hi) <= c) {
                lo = hi + 1;
                step *= 2;
                hi = std::min(end, hi + step);
            }
        }
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (column(mid) <= c)
                lo = mid + 1;
            else
                hi = mid;
        }
        i = lo;
    }
    cache.starts.push_back(end);
    return cache.starts;
}
