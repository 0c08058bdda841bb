#pragma once

#include "imaging/ImageType.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace stillwave {

struct EncodeOptions {
    // The picture's quality byte, 1..255; the JPEG encoder takes values above 100 as 100.
    std::uint8_t quality = 75;
};

// One file format. Decoders take a whole file held in memory and must survive any bytes:
// truncated, corrupt or hostile input fails with an error text, never reads out of bounds and
// never allocates more than the dimension limits below allow.
class ImageCodec {
public:
    virtual ~ImageCodec() = default;

    // On success `out` holds the picture as QImage::Format_ARGB32 (alpha 255 where the format
    // has none).
    virtual bool Decode(std::span<const std::uint8_t> data, QImage& out,
                        std::string& error) const = 0;
    // Writes the whole file into `out`. Accepts any valid QImage format.
    virtual bool Encode(const QImage& image, const EncodeOptions& options, std::string& out,
                        std::string& error) const = 0;
};

// The codec of a type; nullptr for Unknown.
const ImageCodec* CodecFor(ImageType type);

// Limits every decoder applies before allocating pixels.
inline constexpr std::int64_t kMaxImageDimension = 32768;
inline constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 27;  // 128 Mpixel

// False, with an error text, when a width or height is not positive or the picture is too large.
bool CheckImageSize(std::int64_t width, std::int64_t height, std::string& error);

// The codecs, one per format; CodecFor maps types onto them.
const ImageCodec& BmpCodec();
const ImageCodec& JpegCodec();
const ImageCodec& PngCodec();
const ImageCodec& IcoCodec();
const ImageCodec& TiffCodec();
const ImageCodec& TgaCodec();
const ImageCodec& PcxCodec();
const ImageCodec& WmfCodec();
const ImageCodec& Jp2Codec();

}  // namespace stillwave
