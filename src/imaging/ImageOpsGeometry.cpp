#include "imaging/ImageOps.h"

#include "imaging/ImageOpsPixels.h"
#include "imaging/PixelLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace stillwave::imageops {
namespace {

using detail::Row;

// Quarter turns clockwise: source (x, y) lands at (h-1-y, x), (w-1-x, h-1-y) or (y, w-1-x).
QImage QuarterTurn(QImage& source, int quarters)
{
    const int w = source.width(), h = source.height();
    QImage out = quarters == 2 ? QImage(w, h, QImage::Format_ARGB32)
                               : QImage(h, w, QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = Row(source, y);
        for (int x = 0; x < w; ++x) {
            if (quarters == 1)
                Row(out, x)[h - 1 - y] = row[x];
            else if (quarters == 2)
                Row(out, h - 1 - y)[w - 1 - x] = row[x];
            else
                Row(out, w - 1 - x)[y] = row[x];
        }
    }
    return out;
}

// Inverse mapping about the centres: source = R(-angle) * (target - targetCentre) + sourceCentre,
// sampled at the nearest pixel; targets that map outside stay transparent black.
QImage FreeTurn(QImage& source, double radians)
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
    for (int y = 0; y < outH; ++y) {
        const double dy = y + 0.5 - oy;
        std::uint32_t* target = Row(out, y);
        // sx and sy advance by (c, -s) per target column.
        double sx = c * (0.5 - ox) + s * dy + cx;
        double sy = -s * (0.5 - ox) + c * dy + cy;
        for (int x = 0; x < outW; ++x, sx += c, sy -= s) {
            const int ix = int(std::floor(sx)), iy = int(std::floor(sy));
            if (ix >= 0 && ix < w && iy >= 0 && iy < h)
                target[x] = Row(source, iy)[ix];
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
    const auto reversed = [](detail::Words4 v) { return __builtin_shufflevector(v, v, 3, 2, 1, 0); };
    for (int y = 0; y < image.height(); ++y) {
        std::uint32_t* row = Row(image, y);
        // Four from each end change places, reversed, until the ends meet.
        int left = 0, right = w;
        for (; right - left >= 2 * detail::kLanePixels; left += detail::kLanePixels) {
            right -= detail::kLanePixels;
            const detail::Words4 a = detail::LoadPixels(row + left), b = detail::LoadPixels(row + right);
            detail::StorePixels(row + left, reversed(b));
            detail::StorePixels(row + right, reversed(a));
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
    QImage out = quarters == std::floor(quarters)
                     ? QuarterTurn(image, int(quarters))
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
