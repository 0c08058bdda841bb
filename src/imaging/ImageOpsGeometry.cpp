#include "imaging/ImageOps.h"

#include "imaging/ImageOpsPixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace stillwave::imageops {
namespace {

using detail::Row;

// Four pixels: a turn moves 4 x 4 blocks, a mirror reverses four at a time.
using Words4 = std::uint32_t __attribute__((vector_size(16)));

Words4 LoadPixels(const std::uint32_t* from)
{
    Words4 v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

void StorePixels(std::uint32_t* to, Words4 v) { std::memcpy(to, &v, sizeof v); }

Words4 Reversed(Words4 v) { return __builtin_shufflevector(v, v, 3, 2, 1, 0); }

// Rows r[0..3] of a 4 x 4 block become its columns.
void Transpose(Words4 (&r)[4])
{
    const Words4 t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5);
    const Words4 t1 = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7);
    const Words4 t2 = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5);
    const Words4 t3 = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
    r[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    r[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    r[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    r[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// A quarter turn clockwise puts source (x, y) at (h-1-y, x), one anticlockwise at (y, w-1-x):
// source column x becomes one target row, read upwards or downwards. Blocks of 4 x 4 pixels are
// turned in registers; the rows and columns left over past a multiple of four go one by one.
QImage QuarterTurn(const QImage& source, bool clockwise)
{
    const int w = source.width(), h = source.height();
    QImage out(h, w, QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    const qsizetype stride = out.bytesPerLine();
    uchar* const firstTarget = out.bits() + (clockwise ? 0 : stride * (w - 1));
    const qsizetype step = clockwise ? stride : -stride;
    const auto target = [&](int x) { return reinterpret_cast<std::uint32_t*>(firstTarget + step * x); };
    const auto line = [&](int y) {
        return reinterpret_cast<const std::uint32_t*>(source.constScanLine(y));
    };
    int y = 0;
    for (; y + 4 <= h; y += 4) {
        // Clockwise, the four rows land in each target row in reverse order.
        const std::uint32_t* rows[4];
        for (int i = 0; i < 4; ++i)
            rows[i] = line(clockwise ? y + 3 - i : y + i);
        const int at = clockwise ? h - 4 - y : y;
        int x = 0;
        for (; x + 4 <= w; x += 4) {
            Words4 block[4] = {LoadPixels(rows[0] + x), LoadPixels(rows[1] + x), LoadPixels(rows[2] + x),
                               LoadPixels(rows[3] + x)};
            Transpose(block);
            for (int i = 0; i < 4; ++i)
                StorePixels(target(x + i) + at, block[i]);
        }
        for (; x < w; ++x) {
            for (int i = 0; i < 4; ++i)
                target(x)[at + i] = rows[i][x];
        }
    }
    for (; y < h; ++y) {
        const std::uint32_t* row = line(y);
        const int at = clockwise ? h - 1 - y : y;
        for (int x = 0; x < w; ++x)
            target(x)[at] = row[x];
    }
    return out;
}

// Source (x, y) lands at (w-1-x, h-1-y): each row reversed, in reverse order.
QImage HalfTurn(const QImage& source)
{
    const int w = source.width(), h = source.height();
    QImage out(w, h, QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(source.constScanLine(y));
        auto* target = reinterpret_cast<std::uint32_t*>(out.scanLine(h - 1 - y)) + w;
        int x = 0;
        for (; x + 4 <= w; x += 4)
            StorePixels(target - x - 4, Reversed(LoadPixels(row + x)));
        for (; x < w; ++x)
            target[-x - 1] = row[x];
    }
    return out;
}

// Inverse mapping about the centres: source = R(-angle) * (target - targetCentre) + sourceCentre,
// sampled at the nearest pixel; targets that map outside stay transparent black.
QImage FreeTurn(const QImage& source, double radians)
{
    const double c = std::cos(radians), s = std::sin(radians);
    const int w = source.width(), h = source.height();
    const double eps = 1e-9;
    const int outW = std::max(1, int(std::ceil(std::abs(w * c) + std::abs(h * s) - eps)));
    const int outH = std::max(1, int(std::ceil(std::abs(w * s) + std::abs(h * c) - eps)));
    QImage out(outW, outH, QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    out.fill(0u);
    const double cx = w / 2.0, cy = h / 2.0, ox = outW / 2.0, oy = outH / 2.0;
    const uchar* const pixels = source.constBits();
    const qsizetype stride = source.bytesPerLine();
    for (int y = 0; y < outH; ++y) {
        const double dy = y + 0.5 - oy;
        std::uint32_t* target = Row(out, y);
        // sx and sy advance by (c, -s) per target column. A sample inside the picture has
        // 0 <= sx < w and 0 <= sy < h, where truncation is the floor.
        double sx = c * (0.5 - ox) + s * dy + cx;
        double sy = -s * (0.5 - ox) + c * dy + cy;
        for (int x = 0; x < outW; ++x, sx += c, sy -= s) {
            if (sx >= 0 && sx < w && sy >= 0 && sy < h)
                target[x] = reinterpret_cast<const std::uint32_t*>(pixels + stride * int(sy))[int(sx)];
        }
    }
    return out;
}

}  // namespace

bool Mirror(QImage& image)
{
    if (!detail::Prepare(image))
        return false;
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        std::uint32_t* row = Row(image, y);
        // Four from each end change places, reversed, until the ends meet.
        int left = 0, right = w;
        for (; right - left >= 8; left += 4) {
            right -= 4;
            const Words4 a = LoadPixels(row + left), b = LoadPixels(row + right);
            StorePixels(row + left, Reversed(b));
            StorePixels(row + right, Reversed(a));
        }
        std::reverse(row + left, row + right);
    }
    return true;
}

bool Flip(QImage& image)
{
    if (!detail::Prepare(image))
        return false;
    const int h = image.height();
    const std::size_t bytes = std::size_t(image.width()) * 4;
    std::vector<uchar> spare(bytes);
    for (int y = 0; y < h / 2; ++y) {
        uchar* top = image.scanLine(y);
        uchar* bottom = image.scanLine(h - 1 - y);
        std::memcpy(spare.data(), top, bytes);
        std::memcpy(top, bottom, bytes);
        std::memcpy(bottom, spare.data(), bytes);
    }
    return true;
}

bool Rotate(QImage& image, double angleDegrees)
{
    if (!std::isfinite(angleDegrees) || !detail::Prepare(image))
        return false;
    double angle = std::fmod(angleDegrees, 360.0);
    if (angle < 0)
        angle += 360.0;
    if (angle == 0.0)
        return true;
    const double quarters = angle / 90.0;
    QImage out = quarters == 2 ? HalfTurn(image)
                 : quarters == 1 || quarters == 3 ? QuarterTurn(image, quarters == 1)
                 : FreeTurn(image, angle * M_PI / 180.0);
    if (out.isNull())
        return false;
    image = std::move(out);
    return true;
}

// Target (x, y) takes source (floor((2x+1) w / 2W), floor((2y+1) h / 2H)): the pixel under its centre.
bool Resample(QImage& image, int newWidth, int newHeight)
{
    if (newWidth < 1 || newHeight < 1 || !detail::Prepare(image))
        return false;
    if (newWidth == image.width() && newHeight == image.height())
        return true;  // every target centre lies on its own source pixel
    QImage out(newWidth, newHeight, QImage::Format_ARGB32);
    if (out.isNull())
        return false;
    const std::int64_t w = image.width(), h = image.height();
    std::vector<int> columns(newWidth);
    for (int x = 0; x < newWidth; ++x)
        columns[x] = int((2 * x + 1) * w / (2 * std::int64_t(newWidth)));
    for (int y = 0; y < newHeight; ++y) {
        const std::uint32_t* source = Row(image, int((2 * y + 1) * h / (2 * std::int64_t(newHeight))));
        std::uint32_t* target = Row(out, y);
        for (int x = 0; x < newWidth; ++x)
            target[x] = source[columns[x]];
    }
    image = std::move(out);
    return true;
}

bool Crop(QImage& image, int left, int top, int right, int bottom)
{
    if (image.isNull() || left < 0 || top < 0 || right > image.width() ||
        bottom > image.height() || left >= right || top >= bottom)
        return false;
    if (!detail::Prepare(image))
        return false;
    if (left == 0 && top == 0 && right == image.width() && bottom == image.height())
        return true;
    QImage out = image.copy(left, top, right - left, bottom - top);
    if (out.isNull())
        return false;
    image = std::move(out);
    return true;
}

}  // namespace stillwave::imageops
