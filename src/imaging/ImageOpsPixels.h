#pragma once

#include <QImage>

#include <algorithm>
#include <cstdint>

// Small helpers shared by the ImageOps*.cpp files; not part of the public interface.
namespace stillwave::imageops::detail {

// True when the picture can be worked on; converts it to Format_ARGB32 first when needed.
inline bool Prepare(QImage& image)
{
    if (image.isNull())
        return false;
    if (image.format() != QImage::Format_ARGB32)
        image.convertTo(QImage::Format_ARGB32);
    return !image.isNull() && image.format() == QImage::Format_ARGB32;
}

inline std::uint32_t* Row(QImage& image, int y)
{
    return reinterpret_cast<std::uint32_t*>(image.scanLine(y));
}

inline std::uint8_t Clamp255(int value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

inline std::uint32_t WithRgb(std::uint32_t pixel, int r, int g, int b)
{
    return (pixel & 0xFF000000u) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) |
           std::uint32_t(b);
}

// Applies one 256-entry table to each of R, G and B.
template <typename Table>
void MapChannels(QImage& image, const Table& table)
{
    for (int y = 0; y < image.height(); ++y) {
        std::uint32_t* row = Row(image, y);
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t p = row[x];
            row[x] = WithRgb(p, table[(p >> 16) & 0xFF], table[(p >> 8) & 0xFF], table[p & 0xFF]);
        }
    }
}

}  // namespace stillwave::imageops::detail
