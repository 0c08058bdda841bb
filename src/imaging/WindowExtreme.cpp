#include "imaging/WindowExtreme.h"

#include "imaging/PixelLanes.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

// A square window is a row window followed by a column window, both worked on whole pixels: the
// minimum or maximum of each byte lane is one vector instruction, so red, green and blue (and
// alpha, put back at the end) are done together, four or eight pixels per instruction.
//
// Along a row, the extreme over k pixels comes from doubling: after steps of 1, 2, 4 ... each
// entry holds the extreme of the P pixels from it (P the largest power of two up to k), and the
// window is two such runs that overlap, at x and x + k - P.
//
// Down the columns, van Herk / Gil-Werman: in blocks of k rows, suffix extremes S of one block
// and prefix extremes G of the next give any k-row window as pick(S[i], G[i - 1]), three row
// operations per row whatever k is. Only three blocks of rows are held at once, so the rows
// stay in cache, and a picture row is overwritten only after every window that reads it is done.
namespace stillwave::imageops::detail {
namespace {

struct PickLeast {
    template <typename V>
    static V Apply(V a, V b) { return a < b ? a : b; }
};
struct PickMost {
    template <typename V>
    static V Apply(V a, V b) { return a > b ? a : b; }
};

template <typename Pick, typename V>
V Combine(V a, V b)
{
    return AsWords(Pick::Apply(AsBytes(a), AsBytes(b)));
}

// out[x] = pick(a[x], b[x]) for n pixels (rounded up to whole vectors: scratch rows have room).
template <typename Pick, int N>
void CombineRows(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out, int n)
{
    for (int x = 0; x < n; x += N)
        StorePixels(out + x, Combine<Pick>(LoadPixels<N>(a + x), LoadPixels<N>(b + x)));
}

template <typename Pick, int N>
class SquareWindow {
public:
    SquareWindow(int kernelSize, int width, int height)
        : k_(kernelSize), w_(width), h_(height),
          stride_((width + N - 1) / N * N),
          padded_(width + kernelSize - 1 + 2 * N),
          line_(std::size_t(padded_)), rows_(std::size_t(3) * kernelSize * stride_)
    {
        last_ = Block(0);
        current_ = Block(1);
        prefix_ = Block(2);
    }

    void Run(QImage& image)
    {
        const int blocks = (h_ + k_ - 1) / k_;
        for (int b = 0; b <= blocks; ++b) {
            for (int i = 0; i < k_; ++i)
                RowWindow(SourceRow(image, b * k_ + i), RowOf(current_, i));
            if (b > 0) {
                Prefixes();
                Emit(image, (b - 1) * k_);
            }
            if (b < blocks) {
                Suffixes();
                std::swap(last_, current_);
            }
        }
    }

private:
    std::uint32_t* Block(int n) { return rows_.data() + std::size_t(n) * k_ * stride_; }
    std::uint32_t* RowOf(std::uint32_t* block, int i) const { return block + std::size_t(i) * stride_; }

    // Padded row j holds picture row j - k/2, edges repeated.
    const std::uint32_t* SourceRow(const QImage& image, int j) const
    {
        return reinterpret_cast<const std::uint32_t*>(
            image.constScanLine(std::clamp(j - k_ / 2, 0, h_ - 1)));
    }

    void RowWindow(const std::uint32_t* source, std::uint32_t* out)
    {
        std::uint32_t* line = line_.data();
        const int left = k_ / 2, length = w_ + k_ - 1;
        std::fill_n(line, left, source[0]);
        std::copy_n(source, w_, line + left);
        std::fill(line + left + w_, line + length, source[w_ - 1]);
        int run = 1;
        for (int valid = length; 2 * run <= k_; valid -= run, run *= 2)
            CombineRows<Pick, N>(line, line + run, line, valid - run);
        CombineRows<Pick, N>(line, line + (k_ - run), out, w_);
    }

    void Prefixes()
    {
        std::copy_n(RowOf(current_, 0), stride_, RowOf(prefix_, 0));
        for (int i = 1; i < k_; ++i)
            CombineRows<Pick, N>(RowOf(prefix_, i - 1), RowOf(current_, i), RowOf(prefix_, i), w_);
    }

    void Suffixes()
    {
        for (int i = k_ - 2; i >= 0; --i)
            CombineRows<Pick, N>(RowOf(current_, i), RowOf(current_, i + 1), RowOf(current_, i), w_);
    }

    // Picture rows first .. first + k - 1 from the last block's suffixes and this one's prefixes.
    void Emit(QImage& image, int first)
    {
        for (int i = 0; i < k_ && first + i < h_; ++i) {
            auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(first + i));
            const std::uint32_t* suffix = RowOf(last_, i);
            const std::uint32_t* prefix = RowOf(prefix_, std::max(i - 1, 0));
            int x = 0;
            const auto pixels = [&](Words<N> source) {
                const Words<N> s = LoadPixels<N>(suffix + x), p = LoadPixels<N>(prefix + x);
                x += N;
                return WithAlphaOf(i == 0 ? s : Combine<Pick>(s, p), source);
            };
            MapPixels<N>(row, row, w_, pixels);
        }
    }

    int k_, w_, h_, stride_, padded_;
    std::vector<std::uint32_t> line_, rows_;
    std::uint32_t *last_, *current_, *prefix_;
};

// Kernels of 2 and 3 directly, in place. The column window of row y is pick(pair, row y + 1) for
// 3 and the pair itself for 2, where the pair is pick(row y - 1, row y), kept from the row
// before (it also spares keeping a copy of the row above); then the row window runs along a
// line padded with the edges.
template <typename Pick, int N, int K>
class SmallSquareWindow {
public:
    explicit SmallSquareWindow(int width)
        : w_(width), line_(std::size_t(width + 2 * N)), pair_(std::size_t(width + N))
    {
    }

    void Run(QImage& image)
    {
        const int h = image.height();
        std::copy_n(reinterpret_cast<const std::uint32_t*>(image.constScanLine(0)), w_, pair_.data());
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
            const std::uint32_t* below =
                reinterpret_cast<const std::uint32_t*>(image.constScanLine(std::min(y + 1, h - 1)));
            ColumnWindow(row, below);
            RowWindow(row);
        }
    }

private:
    // line[x + 1] = the column window of x; pair = pick(row, below) for the next row.
    void ColumnWindow(const std::uint32_t* row, const std::uint32_t* below)
    {
        std::uint32_t *line = line_.data() + 1, *pair = pair_.data();
        int x = 0;
        for (; x + N <= w_; x += N)
            Column(LoadPixels<N>(row + x), LoadPixels<N>(below + x), line + x, pair + x);
        if (x < w_) {
            std::uint32_t rowRest[N] = {}, belowRest[N] = {};
            std::copy(row + x, row + w_, rowRest);
            std::copy(below + x, below + w_, belowRest);
            Column(LoadPixels<N>(rowRest), LoadPixels<N>(belowRest), line + x, pair + x);
        }
        line[-1] = line[0];
        line[w_] = line[w_ - 1];
    }

    static void Column(Words<N> row, Words<N> below, std::uint32_t* line, std::uint32_t* pair)
    {
        const Words<N> above = LoadPixels<N>(pair);
        StorePixels(line, K == 3 ? Combine<Pick>(above, below) : above);
        StorePixels(pair, Combine<Pick>(row, below));
    }

    // The window of x is line[x .. x + K - 1]; alpha from the row itself, still as it was.
    void RowWindow(std::uint32_t* row)
    {
        const std::uint32_t* line = line_.data();
        MapPixels<N>(row, row, w_, [line, x = 0](Words<N> centre) mutable {
            Words<N> v = Combine<Pick>(LoadPixels<N>(line + x), LoadPixels<N>(line + x + 1));
            if constexpr (K == 3)
                v = Combine<Pick>(v, LoadPixels<N>(line + x + 2));
            x += N;
            return WithAlphaOf(v, centre);
        });
    }

    int w_;
    std::vector<std::uint32_t> line_, pair_;
};

template <typename Pick>
void Filter(QImage& image, int kernelSize)
{
    WithWidestLanes([&]<int N>() {
        if (kernelSize == 2)
            SmallSquareWindow<Pick, N, 2>(image.width()).Run(image);
        else if (kernelSize == 3)
            SmallSquareWindow<Pick, N, 3>(image.width()).Run(image);
        else
            SquareWindow<Pick, N>(kernelSize, image.width(), image.height()).Run(image);
    });
}

}  // namespace

void FilterExtreme(QImage& image, int kernelSize, Extreme extreme)
{
    if (extreme == Extreme::Least)
        Filter<PickLeast>(image, kernelSize);
    else
        Filter<PickMost>(image, kernelSize);
}

}  // namespace stillwave::imageops::detail
