#include "imaging/ImageOps.h"

#include "imaging/ImageOpsPixels.h"
#include "imaging/MedianFilter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

// The window of a kernel of size k covers offsets -(k/2) .. k-1-(k/2) about each pixel, so an even
// kernel leans up and left; pixels beyond the edge repeat the edge pixel.
namespace stillwave::imageops {
namespace {

using detail::Row;

int WindowStart(int kernelSize) { return -(kernelSize / 2); }

// Van Herk / Gil-Werman: in blocks of k, prefix extremes g and suffix extremes h give the
// extreme of any k-window as pick(h[i], g[i + k - 1]), about three comparisons per sample.
template <typename Pick>
class WindowExtreme {
public:
    WindowExtreme(int kernelSize, int longest) : k_(kernelSize)
    {
        const int padded = (longest + k_ - 1 + k_ - 1) / k_ * k_;
        pad_.resize(padded);
        prefix_.resize(padded);
        suffix_.resize(padded);
    }

    // Replaces line[0], line[stride], ... line[(n-1) stride] with the window extremes.
    void Run(std::uint8_t* line, int n, int stride)
    {
        const int m = (n + k_ - 1 + k_ - 1) / k_ * k_, lo = WindowStart(k_);
        for (int j = 0; j < m; ++j)
            pad_[j] = line[std::size_t(std::clamp(j + lo, 0, n - 1)) * stride];
        for (int j = 0; j < m; ++j)
            prefix_[j] = j % k_ == 0 ? pad_[j] : pick_(prefix_[j - 1], pad_[j]);
        for (int j = m - 1; j >= 0; --j)
            suffix_[j] = (j + 1) % k_ == 0 ? pad_[j] : pick_(suffix_[j + 1], pad_[j]);
        for (int i = 0; i < n; ++i)
            line[std::size_t(i) * stride] = pick_(suffix_[i], prefix_[i + k_ - 1]);
    }

private:
    int k_;
    Pick pick_;
    std::vector<std::uint8_t> pad_, prefix_, suffix_;
};

struct PickMin {
    std::uint8_t operator()(std::uint8_t a, std::uint8_t b) const { return std::min(a, b); }
};
struct PickMax {
    std::uint8_t operator()(std::uint8_t a, std::uint8_t b) const { return std::max(a, b); }
};

// The same blocks down the columns, worked a whole row at a time so the inner loops run along
// memory (and vectorise) instead of striding down it.
template <typename Pick>
class ColumnExtreme {
public:
    ColumnExtreme(int kernelSize, int width, int height)
        : k_(kernelSize), w_(width), h_(height), m_((height + 2 * (kernelSize - 1)) / k_ * k_),
          prefix_(std::size_t(m_) * w_), suffix_(std::size_t(m_) * w_)
    {
    }

    void Run(std::uint8_t* plane)
    {
        const int lo = WindowStart(k_);
        const auto source = [&](int j) {
            return plane + std::size_t(std::clamp(j + lo, 0, h_ - 1)) * w_;
        };
        for (int j = 0; j < m_; ++j) {
            if (j % k_ == 0)
                std::memcpy(Prefix(j), source(j), w_);
            else
                Combine(Prefix(j - 1), source(j), Prefix(j));
        }
        for (int j = m_ - 1; j >= 0; --j) {
            if ((j + 1) % k_ == 0)
                std::memcpy(Suffix(j), source(j), w_);
            else
                Combine(Suffix(j + 1), source(j), Suffix(j));
        }
        for (int i = 0; i < h_; ++i)
            Combine(Suffix(i), Prefix(i + k_ - 1), plane + std::size_t(i) * w_);
    }

private:
    std::uint8_t* Prefix(int j) { return prefix_.data() + std::size_t(j) * w_; }
    std::uint8_t* Suffix(int j) { return suffix_.data() + std::size_t(j) * w_; }
    void Combine(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out) const
    {
        for (int x = 0; x < w_; ++x)
            out[x] = pick_(a[x], b[x]);
    }

    int k_, w_, h_, m_;
    Pick pick_;
    std::vector<std::uint8_t> prefix_, suffix_;
};

// A square window is a row window followed by a column window, per channel plane.
template <typename Pick>
bool Morphology(QImage& image, int kernelSize)
{
    if (kernelSize < 1 || kernelSize > 20 || !detail::Prepare(image))
        return false;
    if (kernelSize == 1)
        return true;
    const int w = image.width(), h = image.height();
    const std::size_t count = std::size_t(w) * h;
    std::array<std::vector<std::uint8_t>, 3> planes;
    for (auto& plane : planes)
        plane.resize(count);
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = Row(image, y);
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(y) * w + x;
            planes[0][i] = (row[x] >> 16) & 0xFF;
            planes[1][i] = (row[x] >> 8) & 0xFF;
            planes[2][i] = row[x] & 0xFF;
        }
    }
    WindowExtreme<Pick> window(kernelSize, w);
    ColumnExtreme<Pick> columns(kernelSize, w, h);
    for (auto& plane : planes) {
        for (int y = 0; y < h; ++y)
            window.Run(plane.data() + std::size_t(y) * w, w, 1);
        columns.Run(plane.data());
    }
    for (int y = 0; y < h; ++y) {
        std::uint32_t* row = Row(image, y);
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(y) * w + x;
            row[x] = detail::WithRgb(row[x], planes[0][i], planes[1][i], planes[2][i]);
        }
    }
    return true;
}

}  // namespace

// Each channel takes the median of its kernelSize x kernelSize window.
bool Median(QImage& image, int kernelSize)
{
    if (kernelSize < 1 || kernelSize > detail::kLargestMedianKernel ||
        !detail::Prepare(image))
        return false;
    if (kernelSize == 1)
        return true;
    QImage out(image.size(), QImage::Format_ARGB32);
    if (out.isNull())
        return false;
    detail::FilterMedian(image, out, kernelSize);
    image = std::move(out);
    return true;
}

// c' = min of c over the window.
bool Erode(QImage& image, int kernelSize) { return Morphology<PickMin>(image, kernelSize); }

// c' = max of c over the window.
bool Dilate(QImage& image, int kernelSize) { return Morphology<PickMax>(image, kernelSize); }

}  // namespace stillwave::imageops
