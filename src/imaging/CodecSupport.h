#pragma once

#include "imaging/ImageCodec.h"

#include <QImage>

#include <climits>
#include <cstdint>
#include <span>
#include <string>

namespace stillwave {

// Pieces shared by the decoders and encoders.

// The start of our own encoders: false with "Empty image" for a null picture, "Image too large"
// for one wider than `maxWidth` or taller than `maxHeight` (what the format can record) and "Out
// of memory" when the conversion fails; otherwise `pixels` is the picture as Format_ARGB32.
bool PixelsToWrite(const QImage& image, QImage& pixels, std::string& error,
                   int maxWidth = INT_MAX, int maxHeight = INT_MAX);

// A format read and written by a codec library through two functions. The encode function is
// handed a picture that is never null, one 32-bit word per pixel (see LibraryCodec).
using DecodeFunction = bool (*)(std::span<const std::uint8_t> data, QImage& out,
                                std::string& error);
using EncodeFunction = bool (*)(const QImage& pixels, const EncodeOptions& options,
                                std::string& out, std::string& error);

// The codec of such a format. Encoding refuses a null picture ("No image to save"); a
// Format_ARGB32 or Format_RGB32 picture (whose alpha byte is always 0xFF) goes to the encode
// function as it is, any other is converted once to `convertTo` ("Insufficient memory" when
// that fails).
class LibraryCodec final : public ImageCodec {
public:
    LibraryCodec(DecodeFunction decode, EncodeFunction encode,
                 QImage::Format convertTo = QImage::Format_ARGB32)
        : decode_(decode), encode_(encode), convertTo_(convertTo)
    {
    }

    bool Decode(std::span<const std::uint8_t> data, QImage& out,
                std::string& error) const override;
    bool Encode(const QImage& image, const EncodeOptions& options, std::string& out,
                std::string& error) const override;

private:
    DecodeFunction decode_;
    EncodeFunction encode_;
    QImage::Format convertTo_;
};

// A new Format_ARGB32 picture, after CheckImageSize; false with a text when the size is refused
// or the memory cannot be had.
bool NewPicture(std::int64_t width, std::int64_t height, QImage& out, std::string& error);

// Many writers fill an alpha channel they never use with zeros. A picture whose every pixel has
// alpha 0 is therefore taken as opaque; returns whether the alpha channel was kept.
bool KeepAlphaUnlessAllClear(QImage& image);

// True when some pixel of an (A)RGB32 picture is not fully opaque.
bool HasTranslucentPixels(const QImage& image);

// The picture as Format_ARGB32 (non-premultiplied), whatever it came as.
QImage ToArgb32(const QImage& image);

// A 5-bit channel value spread over 0..255.
inline int Expand5(std::uint32_t value)
{
    return static_cast<int>(((value & 0x1F) << 3) | ((value & 0x1F) >> 2));
}

}  // namespace stillwave
