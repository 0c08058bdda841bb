#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

namespace stillwave::test {

// The picture's pixels row by row, as QImage::pixel reads them.
std::vector<QRgb> PixelsOf(const QImage& image);

// A colour as stored settings and device-independent pixels hold it: 0x00BBGGRR.
constexpr std::uint32_t Bgr(int red, int green, int blue)
{
    return static_cast<std::uint32_t>(red | (green << 8) | (blue << 16));
}

}  // namespace stillwave::test
