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
#include <type_traits>
#include <vector>

namespace hugeslab {
// Memory for long recordings in 2 MiB pieces, aligned to 2 MiB and marked
// for the kernel's huge pages where it offers them: a paint that reads a
// few values in each of a thousand places of a 100 MB column then walks a
// few dozen page-table entries instead of thousands.
constexpr size_t Bytes = size_t(2) << 20;
void *allocate(); // throws std::bad_alloc
void release(void *slab);
struct Release {
    void operator()(void *slab) const { release(slab); }
};
} // namespace hugeslab

// A growable array in chunks of 2^ChunkBits elements.  Elements never move.
// Once it holds SlabFrom elements (0: never), further chunks are cut from
// 2 MiB slabs (see hugeslab); a slab is taken whole, so what it adds beyond
// the elements stays below 2 MiB, a small share of an array that long.
template <typename T, int ChunkBits, size_t SlabFrom = 0>
class ChunkedArray
{
public:
    static constexpr size_t ChunkSize = size_t(1) << ChunkBits;
    static constexpr size_t ChunkBytes = ChunkSize * sizeof(T);
    static_assert(SlabFrom == 0 || (hugeslab::Bytes % ChunkBytes == 0 && SlabFrom % ChunkSize == 0),
                  "a slab holds whole chunks");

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
            grow();
        (*this)[m_size++] = value;
    }
    void clear()
    {
        // Swapped out, so the memory is given back, not only emptied.
        std::vector<T *>().swap(m_chunks);
        decltype(m_owned)().swap(m_owned);
        decltype(m_slabs)().swap(m_slabs);
        m_size = 0;
    }
    size_t bytes() const
    {
        return m_owned.size() * ChunkBytes + m_slabs.size() * hugeslab::Bytes
            + (m_chunks.capacity() + m_owned.capacity() + m_slabs.capacity()) * sizeof(void *);
    }

private:
    void grow()
    {
        if (SlabFrom == 0 || m_size < SlabFrom) {
            m_owned.emplace_back(new T[ChunkSize]);
            m_chunks.push_back(m_owned.back().get());
            return;
        }
        static_assert(std::is_trivially_copyable<T>::value, "slabs hold plain values");
        m_slabs.emplace_back(hugeslab::allocate());
        T *slab = static_cast<T *>(m_slabs.back().get());
        for (size_t k = 0; k < hugeslab::Bytes / ChunkBytes; ++k)
            m_chunks.push_back(slab + k * ChunkSize);
    }

    std::vector<T *> m_chunks; // every chunk, in order
    std::vector<std::unique_ptr<T[]>> m_owned;
    std::vector<std::unique_ptr<void, hugeslab::Release>> m_slabs;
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
    static constexpr int BlockBits = 6;
    static_assert(BlockRows == size_t(1) << BlockBits, "block sizes are powers of two");
    // Shifts and masks, not divisions: range queries walk many summaries.
    static constexpr int levelBits(int level) { return BlockBits + 3 * level; }
    static constexpr size_t levelRows(int level) { return size_t(1) << levelBits(level); }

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
    // Asks the processor to fetch a row's time ahead of reading it.
    void prefetchTime(size_t row) const { __builtin_prefetch(&m_time[row]); }

    // Whether no time is smaller than the one before it.
    bool timeRises() const { return m_timeRises; }
    // First row whose time is not below t (rows() when none), on rising time.
    size_t lowerBound(double t) const;

    // The smallest and largest value of `channel` in [from, to), to > from,
    // and their rows; the first of equal ones.
    struct Extremes {
        double low;
        double high;
        size_t lowRow;
        size_t highRow;
    };
    Extremes extremes(int channel, size_t from, size_t to) const;
    void extremes(int channel, size_t from, size_t to, size_t *minRow, size_t *maxRow) const
    {
        const Extremes e = extremes(channel, from, to);
        *minRow = e.lowRow;
        *maxRow = e.highRow;
    }
    // Asks the processor to fetch what `extremes` reads for a range that starts
    // or ends at `row`: the block of rows around it and the summaries of the
    // groups it lies in.  A caller going through many ranges in order calls
    // this a few ranges ahead, so the reads overlap instead of waiting one by
    // one on a recording far larger than the caches.
    void prefetch(int channel, size_t row) const;
    // Smallest and largest value of the whole channel; false when it is empty.
    bool range(int channel, double *low, double *high) const;

    // Memory held by the recording and its summaries.
    size_t bytes() const;

    // The rows of each pixel column of a linear view that maps time s1..s2
    // onto pixels p1..p2, on rising time: the first row of every column that
    // holds rows, then the row after the last one in view.  Shared by the four
    // curves of one paint, so it is worked out once per view and length.
    const std::vector<size_t> &pixelColumns(double s1, double s2, double p1, double p2) const;
    // Of the view last asked for: the pixel column (floor of its pixel
    // position) of each column's first row, in the order of pixelColumns.
    // A row at a column's edge lies in the column this says, whatever
    // another rounding of its position would give.
    const std::vector<double> &pixelColumnNumbers() const { return m_columns.numbers; }

private:
    struct Span {
        double low;
        double high;
        quint16 lowAt; // row of the low within its block
        quint16 highAt;
    };
    static constexpr int ValueChunkBits = 13; // 64 KiB per column chunk
    // A column past 16 MiB (two million rows, five hours at 10 ms) grows in
    // huge-page slabs; from there the unfilled part of the last slab adds at
    // most an eighth to the recording.
    static constexpr size_t ValueSlabFrom = size_t(1) << 21;
    static constexpr int SpanChunkBits = 10;

    void scan(int channel, size_t from, size_t to, Extremes *e) const;
    static void widen(ChunkedArray<Span, SpanChunkBits> &spans, size_t row, size_t rowsPerSpan, double value);
    void fold(int channel, int level, size_t childStart);

    struct ColumnCache {
        size_t rows = size_t(-1);
        double s1 = 0, s2 = 0, p1 = 0, p2 = 0;
        std::vector<size_t> starts;
        std::vector<double> numbers;
    };
    mutable ColumnCache m_columns;

    ChunkedArray<double, ValueChunkBits, ValueSlabFrom> m_time;
    ChunkedArray<double, ValueChunkBits, ValueSlabFrom> m_values[Channels];
    ChunkedArray<Span, SpanChunkBits> m_spans[Channels][Levels];
    Span m_whole[Channels] = {};
    bool m_timeRises = true;
};
