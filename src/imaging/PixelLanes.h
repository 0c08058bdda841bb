#pragma once

#include <QImage>

#include <bit>
#include <cstdint>
#include <cstring>

// Pixels four at a time. Arithmetic on these types is written once, for all lanes, and the
// compiler turns it into the machine's vector instructions (SSE2 at the least on x86-64); loops
// over single pixels do not get that at -O2, where GCC only vectorises loops it needs no
// remainder for. A row whose width is not a multiple of four ends with a partial vector, padded
// with zeros, that goes through the same arithmetic.
namespace stillwave::imageops::detail {

using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Words4 = std::uint32_t __attribute__((vector_size(16)));
using Shorts8 = std::uint16_t __attribute__((vector_size(16)));
using SignedShorts8 = std::int16_t __attribute__((vector_size(16)));

inline constexpr int kLanePixels = 4;

inline Words4 LoadPixels(const std::uint32_t* from)
{
    Words4 v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

inline void StorePixels(std::uint32_t* to, Words4 v) { std::memcpy(to, &v, sizeof v); }

inline Bytes16 AsBytes(Words4 v) { return std::bit_cast<Bytes16>(v); }
inline Words4 AsWords(Bytes16 v) { return std::bit_cast<Words4>(v); }

// The colour bytes of `colour` with the alpha bytes of `alpha`.
inline Words4 WithAlphaOf(Words4 colour, Words4 alpha)
{
    return (colour & 0x00FFFFFFu) | (alpha & 0xFF000000u);
}

// to[x] = op(from[x]) for n pixels, four at a time; `to` may be `from`.
template <typename Op>
void MapPixels(const std::uint32_t* from, std::uint32_t* to, int n, Op op)
{
    int x = 0;
    for (; x + kLanePixels <= n; x += kLanePixels)
        StorePixels(to + x, op(LoadPixels(from + x)));
    if (x < n) {
        std::uint32_t rest[kLanePixels] = {};
        std::memcpy(rest, from + x, std::size_t(n - x) * 4);
        const Words4 v = op(LoadPixels(rest));
        std::memcpy(to + x, &v, std::size_t(n - x) * 4);
    }
}

// Every pixel of a Format_ARGB32 picture through op (Words4 -> Words4), in place.
template <typename Op>
void MapRows(QImage& image, Op op)
{
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        MapPixels(row, row, w, op);
    }
}

}  // namespace stillwave::imageops::detail
