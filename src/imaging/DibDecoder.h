#pragma once

#include <QImage>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace stillwave {

// Compression codes of a device-independent bitmap header.
inline constexpr std::uint32_t kDibRgb = 0;
inline constexpr std::uint32_t kDibRle8 = 1;
inline constexpr std::uint32_t kDibRle4 = 2;
inline constexpr std::uint32_t kDibBitfields = 3;
inline constexpr std::uint32_t kDibAlphaBitfields = 6;

// What a device-independent bitmap header says, checked against the bytes it came from. Shared
// by BMP files and the bitmaps inside icons.
struct DibLayout {
    std::uint32_t headerSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // number of rows, positive
    bool topDown = false;
    int bitCount = 0;
    std::uint32_t compression = kDibRgb;
    // Red, green, blue and alpha masks for 16 and 32 bits per pixel; a zero alpha mask means no
    // alpha channel (the picture is opaque).
    std::array<std::uint32_t, 4> masks{};
    std::vector<QRgb> palette;
    std::size_t headerEnd = 0;  // offset just past the header, its masks and its palette
};

// Reads the header at the start of `dib`: the 12-byte core header or any header of 40 bytes or
// more. `format` names the file type in error texts ("BMP" gives "Corrupt BMP file").
bool ReadDibLayout(std::span<const std::uint8_t> dib, std::string_view format, DibLayout& layout,
                   std::string& error);

// The palette's colour at `index`; black for an index the palette does not have.
QRgb PaletteColour(const std::vector<QRgb>& palette, unsigned index);

// Bytes of one uncompressed row, rounded up to 4.
std::int64_t DibStride(std::int64_t width, int bitCount);

// Decodes the pixel bits that `pixels` starts with into a Format_ARGB32 picture. `alphaUsed`
// tells whether the alpha channel was kept (see KeepAlphaUnlessAllClear).
bool DecodeDibPixels(const DibLayout& layout, std::span<const std::uint8_t> pixels,
                     std::string_view format, QImage& out, bool& alphaUsed, std::string& error);

}  // namespace stillwave
