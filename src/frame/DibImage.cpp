#include "frame/DibImage.h"

#include "frame/PixelOps.h"

#include <QRgb>

#include <algorithm>
#include <new>

namespace stillwave {
namespace {

void PutU16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint16_t GetU16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::uint32_t GetU32(const std::uint8_t* at)
{
    return std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
           (std::uint32_t{at[3]} << 24);
}

// Marks one pixel in the mask and adjusts the image's own pixel (blue, green, red) to match:
// black where keyed, and never pure black where opaque, so the two can be told apart later.
inline void KeyPixel(bool keyed, QRgb& mask, std::uint8_t* own)
{
    mask = keyed ? 0xFFFFFFFFu : 0xFF000000u;
    if (!own)
        return;
    if (keyed)
        own[0] = own[1] = own[2] = 0;
    else if ((own[0] | own[1] | own[2]) == 0)
        own[0] = own[1] = own[2] = 1;
}

}  // namespace

bool DibImage::Create(std::int32_t width, std::int32_t height)
{
    Clear();
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return false;
    const std::uint64_t stride = (std::uint64_t{static_cast<std::uint32_t>(width)} * 3 + 3) & ~3ull;
    const std::uint64_t imageSize = stride * static_cast<std::uint32_t>(height);
    if (imageSize > 0xFFFFFFFFull - kHeaderSize)  // the header holds the size in 32 bits
        return false;
    const std::size_t blockSize = kHeaderSize + static_cast<std::size_t>(imageSize);
    // Value-initialised: black pixels and zero pad bytes.
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[blockSize]());
    if (!block)
        return false;

    std::uint8_t* h = block.get();
    PutU32(h + 0, kHeaderSize);
    PutU32(h + 4, static_cast<std::uint32_t>(width));
    PutU32(h + 8, static_cast<std::uint32_t>(height));
    PutU16(h + 12, 1);   // planes
    PutU16(h + 14, 24);  // bits per pixel
    PutU32(h + 16, 0);   // uncompressed
    PutU32(h + 20, static_cast<std::uint32_t>(imageSize));
    // Resolutions and colour counts stay 0.

    block_ = std::move(block);
    blockSize_ = blockSize;
    stride_ = static_cast<std::size_t>(stride);
    width_ = width;
    height_ = height;
    return true;
}

bool DibImage::CreateFromBitmap(const QImage& bitmap)
{
    Clear();
    if (bitmap.isNull() || !Create(bitmap.width(), bitmap.height()))
        return false;
    const auto format = bitmap.format();
    const bool direct = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                        format == QImage::Format_ARGB32_Premultiplied;
    const QImage source = direct ? bitmap : bitmap.convertToFormat(QImage::Format_RGB32);
    if (source.isNull()) {
        Clear();
        return false;
    }
    for (int y = 0; y < height_; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        std::uint8_t* out = Row(y);
        for (int x = 0; x < width_; ++x, out += 3) {
            out[0] = static_cast<std::uint8_t>(qBlue(in[x]));
            out[1] = static_cast<std::uint8_t>(qGreen(in[x]));
            out[2] = static_cast<std::uint8_t>(qRed(in[x]));
        }
    }
    if (transparent_)
        BuildMask(nullptr, nullptr);
    return true;
}

bool DibImage::CreateFromSurface(const FrameSurface& surface)
{
    if (!surface.IsValid()) {
        Clear();
        return false;
    }
    return CreateFromBitmap(surface.Image());
}

QImage DibImage::ToDeviceBitmap() const
{
    if (IsEmpty())
        return {};
    QImage bitmap(width_, height_, FrameSurface::kDisplayFormat);
    if (bitmap.isNull())
        return bitmap;
    for (int y = 0; y < height_; ++y) {
        const std::uint8_t* in = Row(y);
        auto* out = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        for (int x = 0; x < width_; ++x, in += 3)
            out[x] = qRgb(in[2], in[1], in[0]);
    }
    return bitmap;
}

void DibImage::Clear()
{
    block_.reset();
    blockSize_ = 0;
    stride_ = 0;
    width_ = 0;
    height_ = 0;
    alpha_.clear();
    mask_ = QImage();
    cache_.Release();
    cacheKeyed_ = QImage();
}

void DibImage::SetAlpha(std::vector<std::uint8_t> alpha)
{
    const bool fits = alpha.size() == std::size_t(width_) * std::size_t(height_);
    alpha_ = fits ? std::move(alpha) : std::vector<std::uint8_t>();
}

DibInfoHeader DibImage::Header() const
{
    DibInfoHeader header;
    if (IsEmpty())
        return header;
    const std::uint8_t* h = block_.get();
    header.size = GetU32(h + 0);
    header.width = static_cast<std::int32_t>(GetU32(h + 4));
    header.height = static_cast<std::int32_t>(GetU32(h + 8));
    header.planes = GetU16(h + 12);
    header.bitCount = GetU16(h + 14);
    header.compression = GetU32(h + 16);
    header.imageSize = GetU32(h + 20);
    header.xPixelsPerMeter = static_cast<std::int32_t>(GetU32(h + 24));
    header.yPixelsPerMeter = static_cast<std::int32_t>(GetU32(h + 28));
    header.colorsUsed = GetU32(h + 32);
    header.colorsImportant = GetU32(h + 36);
    return header;
}

std::uint8_t* DibImage::Row(int y)
{
    return Bits() + stride_ * static_cast<std::size_t>(height_ - 1 - y);
}

const std::uint8_t* DibImage::Row(int y) const
{
    return Bits() + stride_ * static_cast<std::size_t>(height_ - 1 - y);
}

std::uint32_t DibImage::Pixel(int x, int y) const
{
    if (IsEmpty() || x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    const std::uint8_t* p = Row(y) + 3 * static_cast<std::size_t>(x);
    return std::uint32_t{p[2]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[0]} << 16);
}

bool DibImage::BuildMask(const FrameSurface* /*reference*/, const QImage* source)
{
    if (!transparent_ || (IsEmpty() && !source) || (source && source->isNull()))
        return false;
    mask_ = QImage();
    cacheKeyed_ = QImage();
    const int width = source ? source->width() : width_;
    const int height = source ? source->height() : height_;
    QImage mask(width, height, FrameSurface::kDisplayFormat);
    if (mask.isNull())
        return false;

    const KeyRange key(keyColor_, positiveTolerance_, negativeTolerance_);
    QImage input;
    if (source) {
        const auto format = source->format();
        input = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                        format == QImage::Format_ARGB32_Premultiplied
                    ? *source
                    : source->convertToFormat(QImage::Format_RGB32);
    }
    for (int y = 0; y < height; ++y) {
        auto* m = reinterpret_cast<QRgb*>(mask.scanLine(y));
        // The image's own pixels at the same row and column, where the source overlaps them.
        std::uint8_t* own = y < height_ ? Row(y) : nullptr;
        const int ownWidth = own ? std::min(width, width_) : 0;
        if (!source) {
            for (int x = 0; x < width; ++x, own += 3)
                KeyPixel(key.Contains(own[2], own[1], own[0]), m[x], own);
            continue;
        }
        const auto* in = reinterpret_cast<const QRgb*>(input.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb p = in[x];
            KeyPixel(key.Contains(qRed(p), qGreen(p), qBlue(p)), m[x],
                     x < ownWidth ? own + 3 * x : nullptr);
        }
    }
    mask_ = std::move(mask);
    return true;
}

}  // namespace stillwave
