// The drawing half of DibImage: direct, cached and translucent drawing onto a FrameSurface.
#include "frame/DibImage.h"

#include "frame/PixelOps.h"

#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace stillwave {
namespace {

bool Drawable(const Rect& rect)
{
    return !rect.IsEmpty() && rect.Width() <= DibImage::kMaxSide &&
           rect.Height() <= DibImage::kMaxSide;
}

QRect ToQRect(const Rect& rect)
{
    return QRect(rect.left, rect.top, static_cast<int>(rect.Width()),
                 static_cast<int>(rect.Height()));
}

std::int32_t ClampToInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// Draws `image` stretched smoothly into `rect` (exactly when the sizes match).
void StretchSmooth(QImage& target, const Rect& rect, const QImage& image)
{
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(ToQRect(rect), image);
}

// Draws the top-left part of `image` that fits in `rect` 1:1 at the rectangle's corner.
void CopyCut(QImage& target, const Rect& rect, const QImage& image)
{
    const int width = static_cast<int>(std::min<std::int64_t>(rect.Width(), image.width()));
    const int height = static_cast<int>(std::min<std::int64_t>(rect.Height(), image.height()));
    QPainter painter(&target);
    painter.drawImage(QPoint(rect.left, rect.top), image, QRect(0, 0, width, height));
}

// Blends the part of `rect` that `cache` covers (from its top-left corner), cut to the target;
// with `alpha` (the cache's size, rows from the top) each pixel by its own coverage too.
void BlendOver(QImage& target, const Rect& rect, const QImage& cache, int weight, bool keepBlack,
               const std::uint8_t* alpha = nullptr)
{
    const std::int64_t right =
        std::int64_t{rect.left} + std::min<std::int64_t>(rect.Width(), cache.width());
    const std::int64_t bottom =
        std::int64_t{rect.top} + std::min<std::int64_t>(rect.Height(), cache.height());
    const std::int64_t x0 = std::max<std::int64_t>(rect.left, 0);
    const std::int64_t y0 = std::max<std::int64_t>(rect.top, 0);
    const std::int64_t x1 = std::min<std::int64_t>(right, target.width());
    const std::int64_t y1 = std::min<std::int64_t>(bottom, target.height());
    if (x0 >= x1 || y0 >= y1)
        return;
    const int count = static_cast<int>(x1 - x0);
    std::uint8_t* toBits = target.bits();
    const std::uint8_t* fromBits = cache.constBits();
    const auto toStride = static_cast<std::ptrdiff_t>(target.bytesPerLine());
    const auto fromStride = static_cast<std::ptrdiff_t>(cache.bytesPerLine());
    for (std::int64_t y = y0; y < y1; ++y) {
        auto* to = reinterpret_cast<QRgb*>(toBits + y * toStride) + x0;
        const auto* from = reinterpret_cast<const QRgb*>(fromBits + (y - rect.top) * fromStride) +
                           (x0 - rect.left);
        if (alpha)
            BlendRowWithAlpha(to, from,
                              alpha + (y - rect.top) * cache.width() + (x0 - rect.left), count,
                              weight, keepBlack);
        else
            BlendRow(to, from, count, weight, keepBlack);
    }
}

}  // namespace

bool DibImage::Draw(FrameSurface& target, Rect* rect, bool stretch)
{
    if (!target.IsValid() || IsEmpty())
        return false;
    const Rect own{0, 0, width_, height_};
    Rect place = rect ? *rect : own;

    if (transparent_) {
        if (mask_.isNull() && !BuildMask(&target, nullptr))
            return false;
        if (!Drawable(place))
            return false;
        // Composing with the mask directly gives what the mask-then-image raster operations
        // would: the target stays under keyed pixels and shows the image elsewhere.
        if (place.Width() == width_ && place.Height() == height_) {
            ComposeMasked(target.Image(), place.left, place.top);
            return true;
        }
        const QImage keyed = KeyedImage(ToDeviceBitmap(), mask_);
        if (keyed.isNull())
            return false;
        StretchSmooth(target.Image(), place, keyed);
        return true;
    }

    if (!stretch || place == own) {
        const QImage bitmap = ToDeviceBitmap();
        if (bitmap.isNull())
            return false;
        QPainter painter(&target.Image());
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(place.left, place.top), bitmap);
        if (rect) {
            rect->right = ClampToInt32(std::int64_t{place.left} + width_);
            rect->bottom = ClampToInt32(std::int64_t{place.top} + height_);
        }
        return true;
    }

    if (!Drawable(place))
        return false;
    const QImage bitmap = ToDeviceBitmap();
    if (bitmap.isNull())
        return false;
    StretchSmooth(target.Image(), place, bitmap);
    return true;
}

void DibImage::ComposeMasked(QImage& target, std::int32_t left, std::int32_t top) const
{
    const std::int64_t x0 = std::max<std::int64_t>(left, 0);
    const std::int64_t y0 = std::max<std::int64_t>(top, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{left} + width_, target.width());
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{top} + height_, target.height());
    if (x0 >= x1 || y0 >= y1)
        return;
    std::uint8_t* bits = target.bits();
    const auto stride = static_cast<std::ptrdiff_t>(target.bytesPerLine());
    for (std::int64_t y = y0; y < y1; ++y) {
        const int row = static_cast<int>(y - top);
        const std::uint8_t* in = Row(row) + 3 * (x0 - left);
        auto* out = reinterpret_cast<QRgb*>(bits + y * stride);
        // Where the mask does not reach, the image counts as opaque.
        const QRgb* mask = row < mask_.height()
                               ? reinterpret_cast<const QRgb*>(mask_.constScanLine(row))
                               : nullptr;
        const std::int64_t maskEnd =
            mask ? std::min<std::int64_t>(x1, std::int64_t{left} + mask_.width()) : x0;
        for (std::int64_t x = x0; x < x1; ++x, in += 3) {
            if (x < maskEnd && (mask[x - left] & 0xFFFFFF) == 0xFFFFFF)
                continue;
            out[x] = qRgb(in[2], in[1], in[0]);
        }
    }
}

bool DibImage::PrepareCache(FrameSurface* target, std::int64_t width, std::int64_t height)
{
    cacheKeyed_ = QImage();
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        !cache_.EnsureSize(target, 0, 0, static_cast<std::int32_t>(width),
                           static_cast<std::int32_t>(height))) {
        cache_.Release();
        return false;
    }
    // Black first: a transparent image lands in the cache with its key pixels black.
    cache_.Image().fill(Qt::black);
    Rect whole = cache_.Rectangle();
    const bool stretch = width != width_ || height != height_;
    if (!Draw(cache_, &whole, stretch)) {
        cache_.Release();
        return false;
    }
    return true;
}

const QImage& DibImage::CacheKeyed()
{
    if (cacheKeyed_.isNull())
        cacheKeyed_ = KeyedImage(cache_.Image(), mask_);
    return cacheKeyed_;
}

bool DibImage::DrawCached(FrameSurface* target, const Rect* rect)
{
    if (IsEmpty() || (target && !target->IsValid()))
        return false;
    const Rect place = rect ? *rect : Rect{0, 0, width_, height_};
    if (!cache_.IsValid() && !PrepareCache(target, width_, height_)) {
        Rect direct = place;
        return target && Draw(*target, &direct, false);
    }
    if (!target)
        return true;
    if (place.IsEmpty())
        return false;

    if (HasAlpha()) {
        if (transparent_ && mask_.isNull() && !BuildMask(target, &cache_.Image()))
            return false;
        BlendOver(target->Image(), place, cache_.Image(), 0, transparent_, alpha_.data());
        return true;
    }
    if (transparent_) {
        if (mask_.isNull() && !BuildMask(target, &cache_.Image()))
            return false;
        const QImage& keyed = CacheKeyed();
        if (keyed.isNull())
            return false;
        CopyCut(target->Image(), place, keyed);
        return true;
    }
    CopyCut(target->Image(), place, cache_.Image());
    return true;
}

bool DibImage::DrawTranslucent(FrameSurface& target, const Rect& rect, std::int32_t translucency,
                               bool stretch)
{
    if (IsEmpty() || !target.IsValid() || !Drawable(rect))
        return false;
    const std::int64_t width = stretch ? rect.Width() : width_;
    const std::int64_t height = stretch ? rect.Height() : height_;
    const bool remake = stretch && cache_.IsValid() &&
                        (std::llabs(width - cache_.Width()) >= 8 ||
                         std::llabs(height - cache_.Height()) >= 8);
    if ((!cache_.IsValid() || remake) && !PrepareCache(&target, width, height))
        return false;

    // Out-of-range values are held to the range rather than wrapped through the byte.
    const std::int32_t t = std::clamp<std::int32_t>(translucency, 0, 10000);
    const int weight = static_cast<std::uint8_t>(t * 255 / 10000) + 1;
    if (weight == 256)
        return true;  // fully transparent: the target stays as it is

    const bool ownSize = cache_.Width() == width_ && cache_.Height() == height_;
    BlendOver(target.Image(), rect, cache_.Image(), weight, transparent_,
              HasAlpha() && ownSize ? alpha_.data() : nullptr);
    return true;
}

}  // namespace stillwave
