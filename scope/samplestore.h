#pragma once
// The scope's recording: a time column and four channel columns, appended row
// by row and never trimmed.  Columns grow in fixed chunks, so what is already
// recorded is never copied or moved, and a day-long run never briefly holds
// two copies of itself.  Each channel keeps a minimum/maximum per block of
// rows, updated as rows arrive, so the extremes of any range cost a few block
// looks instead of a scan.  GUI thread only.

#include <QtGlobal>
#include <cstddef>
#include <memory>
#include <vector>

// A growable array in chunks of 2^ChunkBits elements.  Elements never move.
template <typename T, int ChunkBits>
class ChunkedArray
{
public:
    static constexpr size_t ChunkSize = size_t(1) << ChunkBits;

    size_t size() const { return m_size; }
    const T &operator[](size_t i) const { return m_chunks[i >> ChunkBits][i & (ChunkSize - 1)]; }
    T &operator[](size_t i) { return m_chunks[i >> ChunkBits][i & (ChunkSize - 1)]; }
    const T &back() const { return (*this)[m_size - 1]; }
    // The elements from i to the end of i's chunk lie together.
    const T *run(size_t i, size_t *count) const
    {
        *count = ChunkSize - (i & (ChunkSize - 1));
        return &(*this)[i];
    }

    void append(const T &value)
    {
        if ((m_size & (ChunkSize - 1)) == 0 && (m_size >> ChunkBits) == m_chunks.size())
            m_chunks.emplace_back(new T[ChunkSize]);
        (*this)[m_size++] = value;
    }
    void clear()
    {
        m_chunks.clear();
        m_chunks.shrink_to_fit();
        m_size = 0;
    }
    size_t bytes() const { return m_chunks.size() * ChunkSize * sizeof(T) + m_chunks.capacity() * sizeof(void *); }

private:
    std::vector<std::unique_ptr<T[]>> m_chunks;
    size_t m_size = 0;
};

class SampleStore
{
public:
    static constexpr int Channels = 4;
    // Rows per minimum/maximum summary at the finest level; each further
    // level sums up eight of the level below (64, 512, 4096, 32768 rows), so
    // the extremes of any range cost a few dozen summary reads, whatever its
    // length.
    static constexpr size_t BlockRows = 64;
    static constexpr int Levels = 4;
    static constexpr size_t levelRows(int level) { return BlockRows << (3 * level); }

    // Columns are appended one at a time, in step; the recording has as many
    // rows as its shortest column.
    void appendValue(int channel, double value);
    void appendTime(double seconds);
    void appendRow(double seconds, const double values[Channels]);
    void clear();

    size_t rows() const;
    size_t columnSize(int column) const; // 0 is time, 1..4 the channels
    double time(size_t row) const { return m_time[row]; }
    double value(int channel, size_t row) const { return m_values[channel][row]; }

    // Whether no time is smaller than the one before it.
    bool timeRises() const { return m_timeRises; }
    // First row whose time is not below t (rows() when none), on rising time.
    size_t lowerBound(double t) const;

    // Rows of the smallest and largest value of `channel` in [from, to), to
    // > from; the first of equal ones.
    void extremes(int channel, size_t from, size_t to, size_t *minRow, size_t *maxRow) const;
    // Smallest and largest value of the whole channel; false when it is empty.
    bool range(int channel, double *low, double *high) const;

    // Memory held by the recording and its summaries.
    size_t bytes() const;

    // The rows of each pixel column of a linear view that maps time s1..s2
    // onto pixels p1..p2, on rising time: the first row of every column that
    // holds rows, then the row after the last one in view.  Shared by the four
    // curves of one paint, so it is worked out once per view and length.
    const std::vector<size_t> &pixelColumns(double s1, double s2, double p1, double p2) const;

private:
    struct Span {
        double low;
        double high;
        quint16 lowAt; // row of the low within its block
        quint16 highAt;
    };
    static constexpr int ValueChunkBits = 13; // 64 KiB per column chunk
    static constexpr int SpanChunkBits = 10;

    void scan(int channel, size_t from, size_t to, size_t *minRow, size_t *maxRow) const;
    static void widen(ChunkedArray<Span, SpanChunkBits> &spans, size_t row, size_t rowsPerSpan, double value);
    void fold(int channel, int level, size_t childStart);

    struct ColumnCache {
        size_t rows = size_t(-1);
        double s1 = 0, s2 = 0, p1 = 0, p2 = 0;
        std::vector<size_t> starts;
    };
    mutable ColumnCache m_columns;

    ChunkedArray<double, ValueChunkBits> m_time;
    ChunkedArray<double, ValueChunkBits> m_values[Channels];
    ChunkedArray<Span, SpanChunkBits> m_spans[Channels][Levels];
    Span m_whole[Channels] = {};
    bool m_timeRises = true;
};
