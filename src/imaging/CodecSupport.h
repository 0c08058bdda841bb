#pragma once

#include <QImage>

#include <cstdint>
#include <string>

namespace stillwave {

// Pieces shared by our own decoders and encoders.

// A new Format_ARGB32 picture, after CheckImageSize; false with a text when the size is refused
// or the memory cannot be had.
bool NewPicture(std::int64_t width, std::int64_t height, QImage& out, std::string& error);

// Many writers fill an alpha channel they never use with zeros. A picture whose every pixel has
// alpha 0 is therefore taken as opaque; returns whether the alpha channel was kept.
bool KeepAlphaUnlessAllClear(QImage& image);

// True when every pixel has alpha 255.
bool IsOpaque(const QImage& image);

// The picture as Format_ARGB32 (non-premultiplied), whatever it came as.
QImage ToArgb32(const QImage& image);

// A 5-bit channel value spread over 0..255.
inline int Expand5(std::uint32_t value)
{
    return static_cast<int>(((value & 0x1F) << 3) | ((value & 0x1F) >> 2));
}

}  // namespace stillwave
