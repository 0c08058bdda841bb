#include "imaging/MedianFilter.h"

#include "imaging/PixelLanes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

// Each picture column keeps a histogram of the window's rows, updated as the window moves down;
// the window's histogram is the sum of k column histograms, moved right by one column in and one
// out. Histograms are two-level: 16 coarse bins (value / 16) and, per coarse bin, 16 fine bins
// (value % 16), so finding the median reads the coarse bins and then the fine bins of one block.
//
// Every histogram is kept cumulative: lane i holds the count of samples below bin i, so lane 0 is
// always 0. A sample then adds one to every lane past its own, and the bin holding the sample at
// sorted index r is the last lane whose count is at most r: one comparison of all 16 lanes.
namespace stillwave::imageops::detail {
namespace {

// 16 byte lanes; the compiler maps the arithmetic on them to the machine's vector instructions.
using Lanes = std::uint8_t __attribute__((vector_size(16)));
using SignedLanes = std::int8_t __attribute__((vector_size(16)));
using Halves = std::uint64_t __attribute__((vector_size(16)));

constexpr std::uint64_t kOnes = 0x0101010101010101ull;

// kAbove[n]: 1 in every lane past n, what a sample in bin n adds to a cumulative histogram.
std::array<Lanes, 16> MakeAbove()
{
    std::array<Lanes, 16> above{};
    for (int n = 0; n < 16; ++n) {
        for (int i = n + 1; i < 16; ++i)
            above[n][i] = 1;
    }
    return above;
}
const std::array<Lanes, 16> kAbove = MakeAbove();

// The last lane of a cumulative histogram whose count is at most `rank`, where the histogram
// totals more than `rank` (lane 0 is 0, so there is one). Counts stay below 128, so a signed
// comparison is exact; the lanes that pass it are a run from lane 0, so their number locates
// the bin.
int LastAtMost(Lanes cumulative, int rank)
{
    const SignedLanes passed = SignedLanes(cumulative) <= std::int8_t(rank);
    const Halves ones = Halves(passed & 1);
    return int(((ones[0] + ones[1]) * kOnes) >> 56) - 1;
}

// The sum of the K histograms starting at `first`, `stride` entries apart, written out in full.
template <int K>
Lanes SumOf(const Lanes* first, std::size_t stride)
{
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return (first[I * stride] + ...);
    }(std::make_index_sequence<K>());
}

// Each padded column keeps 17 cumulative histograms side by side: the coarse one, then the fine
// one of each block. Padded column j holds picture column j - k/2, edges repeated, so the
// window of pixel x is padded columns x .. x + k - 1; one more, always empty, is what the
// window takes in after the last pixel.
constexpr std::size_t kColumnStride = 17;

// One channel of one row, from the column histograms of its window rows.
template <int K>
void FilterRow(const Lanes* columns, std::uint32_t* target, int width, int shift)
{
    constexpr int kRank = (K * K - 1) / 2;
    Lanes window = SumOf<K>(columns, kColumnStride);
    for (int x = 0; x < width; ++x) {
        const Lanes* column = columns + std::size_t(x) * kColumnStride;
        const int block = LastAtMost(window, kRank);
        const int rest = kRank - window[block];
        const Lanes fine = SumOf<K>(column + 1 + block, kColumnStride);
        const int median = block * 16 + LastAtMost(fine, rest);
        target[x] |= std::uint32_t(median) << shift;
        window += column[K * kColumnStride] - column[0];
    }
}

using RowFilter = void (*)(const Lanes*, std::uint32_t*, int, int);
constexpr RowFilter kRowFilters[kLargestMedianKernel + 1] = {
    nullptr, FilterRow<1>, FilterRow<2>, FilterRow<3>, FilterRow<4>,
    FilterRow<5>, FilterRow<6>, FilterRow<7>, FilterRow<8>};

// The column histograms of one channel, moved down the picture a row at a time.
class ColumnHistograms {
public:
    ColumnHistograms(int width, int height, int kernelSize)
        : k_(kernelSize), width_(width), height_(height), padded_(width + kernelSize - 1),
          plane_(std::size_t(padded_) * height), columns_(std::size_t(padded_ + 1) * kColumnStride)
    {
    }

    void Run(const QImage& source, QImage& target, int shift)
    {
        TakePlane(source, shift);
        const int lo = -(k_ / 2);
        std::fill(columns_.begin(), columns_.end(), Lanes{});
        for (int j = 0; j < k_; ++j)
            Move<false>(nullptr, PlaneRow(lo + j));
        for (int y = 0; y < height_; ++y) {
            if (y > 0)
                Move<true>(PlaneRow(y - 1 + lo), PlaneRow(y - 1 + lo + k_));
            kRowFilters[k_](columns_.data(), reinterpret_cast<std::uint32_t*>(target.scanLine(y)),
                            width_, shift);
        }
    }

private:
    // One channel's samples by padded column, edges repeated.
    void TakePlane(const QImage& source, int shift)
    {
        // Locals, not members: byte stores may alias anything, so members would be reloaded.
        const int width = width_, padded = padded_, left = k_ / 2, right = padded - left - width;
        std::uint8_t* to = plane_.data();
        for (int y = 0; y < height_; ++y, to += padded) {
            const auto* from = reinterpret_cast<const std::uint32_t*>(source.constScanLine(y));
            std::fill_n(to, left, std::uint8_t(from[0] >> shift));
            for (int x = 0; x < width; ++x)
                to[left + x] = std::uint8_t(from[x] >> shift);
            std::fill_n(to + left + width, right, std::uint8_t(from[width - 1] >> shift));
        }
    }

    const std::uint8_t* PlaneRow(int y) const
    {
        return &plane_[std::size_t(std::clamp(y, 0, height_ - 1)) * padded_];
    }

    // Puts the samples of row `entering` into every padded column and, when `Leave` is set,
    // takes those of row `leaving` out. The columns are independent of each other, so there is
    // no chain of updates to one counter, as a single sliding histogram would have.
    template <bool Leave>
    void Move(const std::uint8_t* leaving, const std::uint8_t* entering)
    {
        Lanes* column = columns_.data();
        for (int j = 0, padded = padded_; j < padded; ++j, column += kColumnStride) {
            const unsigned in = entering[j];
            if constexpr (Leave) {
                const unsigned out = leaving[j];
                column[0] += kAbove[in >> 4] - kAbove[out >> 4];
                column[1 + (out >> 4)] -= kAbove[out & 15];
            } else {
                column[0] += kAbove[in >> 4];
            }
            column[1 + (in >> 4)] += kAbove[in & 15];
        }
    }

    int k_, width_, height_, padded_;
    std::vector<std::uint8_t> plane_;
    std::vector<Lanes> columns_;
};

// The 3 x 3 window by comparisons alone, with every byte lane of N pixels at once: each column
// of three is sorted into lowest, middle and highest, and the median of the nine is the median of
// the largest lowest, the median middle and the smallest highest of the window's three columns.
template <int N>
class MedianOfNine {
public:
    explicit MedianOfNine(int width)
        : width_(width), stride_(width + 2 + N), sorted_(std::size_t(3) * stride_),
          above_(std::size_t(width))
    {
    }

    // In place: each row is kept as it was until the row below it is done.
    void Run(QImage& image)
    {
        const int h = image.height();
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
            const auto* below =
                reinterpret_cast<const std::uint32_t*>(image.constScanLine(std::min(y + 1, h - 1)));
            SortColumns(y == 0 ? row : above_.data(), row, below);
            std::copy_n(row, width_, above_.data());
            MedianRow(above_.data(), row);
        }
    }

private:
    using Vector = Bytes<N>;

    static Vector Min(Vector a, Vector b) { return a < b ? a : b; }
    static Vector Max(Vector a, Vector b) { return a > b ? a : b; }
    static Vector Median3(Vector a, Vector b, Vector c) { return Max(Min(a, b), Min(Max(a, b), c)); }

    std::uint32_t* Lowest() { return sorted_.data(); }
    std::uint32_t* Middle() { return sorted_.data() + stride_; }
    std::uint32_t* Highest() { return sorted_.data() + 2 * stride_; }

    // Column x + 1 of the sorted rows holds picture column x; columns 0 and width + 1 repeat the
    // edges.
    void SortColumns(const std::uint32_t* above, const std::uint32_t* row, const std::uint32_t* below)
    {
        std::uint32_t *lowest = Lowest() + 1, *middle = Middle() + 1, *highest = Highest() + 1;
        for (int x = 0; x < width_; x += N) {
            const Vector a = Take(above, x), b = Take(row, x), c = Take(below, x);
            const Vector low = Min(a, b), high = Max(a, b), rest = Max(low, c);
            StorePixels(lowest + x, Min(low, c));
            StorePixels(middle + x, Min(high, rest));
            StorePixels(highest + x, Max(high, rest));
        }
        for (std::uint32_t* line : {Lowest(), Middle(), Highest()}) {
            line[0] = line[1];
            line[width_ + 1] = line[width_];
        }
    }

    void MedianRow(const std::uint32_t* row, std::uint32_t* out)
    {
        const std::uint32_t *lowest = Lowest(), *middle = Middle(), *highest = Highest();
        int x = 0;
        MapPixels<N>(row, out, width_, [&](Words<N> centre) {
            const auto at = [x](const std::uint32_t* line, int dx) {
                return AsBytes(LoadPixels<N>(line + x + dx));
            };
            const Vector low = Max(Max(at(lowest, 0), at(lowest, 1)), at(lowest, 2));
            const Vector high = Min(Min(at(highest, 0), at(highest, 1)), at(highest, 2));
            const Vector mid = Median3(at(middle, 0), at(middle, 1), at(middle, 2));
            x += N;
            return WithAlphaOf(AsWords(Median3(low, mid, high)), centre);
        });
    }

    // N pixels from x; past the row's end, lanes repeat its last pixel.
    Vector Take(const std::uint32_t* line, int x) const
    {
        if (x + N <= width_)
            return AsBytes(LoadPixels<N>(line + x));
        std::uint32_t rest[N];
        for (int i = 0; i < N; ++i)
            rest[i] = line[std::min(x + i, width_ - 1)];
        return AsBytes(LoadPixels<N>(rest));
    }

    int width_, stride_;
    std::vector<std::uint32_t> sorted_, above_;
};

}  // namespace

void FilterMedianOfNine(QImage& image)
{
    WithWidestLanes([&]<int N>() { MedianOfNine<N>(image.width()).Run(image); });
}

void FilterMedian(const QImage& source, QImage& target, int kernelSize)
{
    const int width = source.width();
    for (int y = 0; y < source.height(); ++y) {
        const auto* from = reinterpret_cast<const std::uint32_t*>(source.constScanLine(y));
        auto* to = reinterpret_cast<std::uint32_t*>(target.scanLine(y));
        for (int x = 0; x < width; ++x)
            to[x] = from[x] & 0xFF000000u;
    }
    ColumnHistograms histograms(source.width(), source.height(), kernelSize);
    for (int shift : {16, 8, 0})
        histograms.Run(source, target, shift);
}

}  // namespace stillwave::imageops::detail
