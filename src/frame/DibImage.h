#pragma once

#include "frame/FrameSurface.h"
#include "platform/Rect.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace stillwave {

// The 40-byte bitmap info header at the start of a DibImage's block, decoded.
struct DibInfoHeader {
    std::uint32_t size = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;  // positive: rows stored bottom-up
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;  // stride x height
    std::int32_t xPixelsPerMeter = 0;
    std::int32_t yPixelsPerMeter = 0;
    std::uint32_t colorsUsed = 0;
    std::uint32_t colorsImportant = 0;
};

// A 24-bit device-independent image that the program owns byte by byte: one allocation holding
// a 40-byte little-endian bitmap info header and then the pixel rows, bottom row first, each row
// blue, green, red per pixel and padded with zero bytes to a multiple of 4. Used where pixels
// must be touched: chroma keying and picture overlays with a transparent colour or translucency.
//
// Transparency: pixels whose red, green and blue each lie within [key - negative tolerance,
// key + positive tolerance] are not drawn. The owner sets the fields, then calls BuildMask or
// lets the first draw build the mask; mask and draw cache are made once and kept, so when the
// fields or the picture change the owner replaces the image (Clear or Create*) rather than
// editing fields.
class DibImage {
public:
    static constexpr std::size_t kHeaderSize = 40;
    static constexpr std::int32_t kMaxSide = FrameSurface::kMaxSide;

    DibImage() = default;
    DibImage(DibImage&&) noexcept = default;
    DibImage& operator=(DibImage&&) noexcept = default;
    DibImage(const DibImage&) = delete;
    DibImage& operator=(const DibImage&) = delete;

    // A black image of this size, replacing the current one. Fails and leaves the image empty
    // on a side of 0, a negative side, a side above kMaxSide or when memory runs out.
    bool Create(std::int32_t width, std::int32_t height);
    // A 24-bit copy of the bitmap's pixels (the fourth byte of 32-bit pixels is ignored); the
    // mask is rebuilt at once when the image is transparent. A null bitmap leaves it empty.
    bool CreateFromBitmap(const QImage& bitmap);
    bool CreateFromSurface(const FrameSurface& surface);
    // A new display-format bitmap of the pixels; null when the image is empty.
    QImage ToDeviceBitmap() const;
    // Frees the pixels, the mask and the draw cache; the transparency fields stay.
    void Clear();

    bool IsEmpty() const { return !block_; }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    std::size_t Stride() const { return stride_; }
    DibInfoHeader Header() const;
    const std::uint8_t* Block() const { return block_.get(); }
    std::size_t BlockSize() const { return blockSize_; }
    // The first stored row: the bottom row of the picture.
    std::uint8_t* Bits() { return block_ ? block_.get() + kHeaderSize : nullptr; }
    const std::uint8_t* Bits() const { return block_ ? block_.get() + kHeaderSize : nullptr; }
    // The pixel at (x, y), y counted from the top, as 0x00BBGGRR; 0 outside the image.
    std::uint32_t Pixel(int x, int y) const;

    // The picture's own coverage, one byte a pixel (0 none .. 255 opaque), rows from the top;
    // empty for a picture without one. Cached and translucent drawing at the image's own size
    // blend each pixel by it, under the translucency and the key colour. Anything but
    // width x height bytes, or a new picture, leaves the image opaque.
    void SetAlpha(std::vector<std::uint8_t> alpha);
    bool HasAlpha() const { return !alpha_.empty(); }

    bool IsTransparent() const { return transparent_; }
    void SetTransparent(bool transparent) { transparent_ = transparent; }
    std::uint32_t KeyColor() const { return keyColor_; }  // 0x00BBGGRR
    void SetKeyColor(std::uint32_t color) { keyColor_ = color; }
    std::int32_t PositiveTolerance() const { return positiveTolerance_; }
    void SetPositiveTolerance(std::int32_t tolerance) { positiveTolerance_ = tolerance; }
    std::int32_t NegativeTolerance() const { return negativeTolerance_; }
    void SetNegativeTolerance(std::int32_t tolerance) { negativeTolerance_ = tolerance; }

    // Builds the mask, display format, white where a pixel is keyed and black elsewhere, from
    // `source` (the image's own pixels when null), at the source's size. The image's own pixels
    // change with it: keyed ones become black, and opaque pure black becomes (1, 1, 1), so the
    // image is black exactly where it is transparent. Fails, doing nothing, when the image is
    // not transparent, or has no pixels and no source is given. All surfaces share one format,
    // so `reference` does not change the result.
    bool BuildMask(const FrameSurface* reference, const QImage* source);
    const QImage& Mask() const { return mask_; }

    // Draws the image into `rect` of the target (null: the image's own rectangle at (0, 0)).
    // Transparent: keyed pixels leave the target unchanged, the rest is stretched smoothly into
    // the rectangle (the mask is built first when missing). Opaque, without `stretch` or with a
    // rectangle equal to the image's own: copied 1:1 to the rectangle's top-left corner, and
    // `rect`'s right and bottom become that corner plus the image's size. Otherwise stretched
    // smoothly.
    bool Draw(FrameSurface& target, Rect* rect, bool stretch);
    // Draws through the draw cache, made once at the image's size. The picture lands 1:1 at the
    // rectangle's top-left corner, cut to the rectangle when larger. A null target only prepares
    // the cache; a null rectangle means the image's own.
    bool DrawCached(FrameSurface* target, const Rect* rect);
    // Blends the image over `rect` of the target: translucency 0 (opaque) to 10000 (invisible),
    // weight w = (T x 255 / 10000) + 1, each channel (image x (256 - w) + target x w) >> 8.
    // Key pixels of a transparent image leave the target untouched. With `stretch` the cache is
    // made at the rectangle's size and remade when the size moves by 8 pixels or more.
    bool DrawTranslucent(FrameSurface& target, const Rect& rect, std::int32_t translucency,
                         bool stretch);

private:
    std::uint8_t* Row(int y);  // y from the top
    const std::uint8_t* Row(int y) const;
    // Copies the image 1:1 to (left, top) of the target, leaving the target where the mask is
    // white; cut to the target.
    void ComposeMasked(QImage& target, std::int32_t left, std::int32_t top) const;
    bool PrepareCache(FrameSurface* target, std::int64_t width, std::int64_t height);
    const QImage& CacheKeyed();

    std::unique_ptr<std::uint8_t[]> block_;
    std::size_t blockSize_ = 0;
    std::size_t stride_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;

    bool transparent_ = false;
    std::uint32_t keyColor_ = 0;
    std::int32_t positiveTolerance_ = 0;
    std::int32_t negativeTolerance_ = 0;

    std::vector<std::uint8_t> alpha_;
    QImage mask_;
    FrameSurface cache_;
    QImage cacheKeyed_;  // the cache with key pixels see-through; made on first use
};

}  // namespace stillwave
