#pragma once

#include <QImage>

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>

// Pixels N at a time. Arithmetic on these types is written once, for all lanes, and the compiler
// turns it into the machine's vector instructions; loops over single pixels do not get that at
// -O2, where GCC only vectorises loops it needs no remainder for. A row whose width is not a
// multiple of N ends with a partial vector, padded with zeros, that goes through the same
// arithmetic.
//
// The loops are written for any N and run through WithWidestLanes: eight pixels per vector built
// for AVX2 when the processor has it, else four built for the baseline (SSE2 on x86-64). Only
// what is inlined into the AVX2 entry is built for AVX2, so a 32-byte vector must never be
// passed to a function left out of line: code built with and without AVX passes them
// differently. GCC's flatten inlines every such helper (GCC's -Wpsabi note about passing them
// is silenced for this library); clang's does not always (it leaves some out of line under its
// sanitizers), so clang builds keep to the baseline.
namespace stillwave::imageops::detail {

// Declared in a class template: GCC drops the attribute from an alias template used with a
// dependent N.
template <int N>
struct Lanes {
    typedef std::uint32_t Words __attribute__((vector_size(4 * N)));
    typedef std::uint8_t Bytes __attribute__((vector_size(4 * N)));
    typedef std::int32_t SignedWords __attribute__((vector_size(4 * N)));
    typedef float Floats __attribute__((vector_size(4 * N)));
    typedef std::int16_t SignedShorts __attribute__((vector_size(4 * N)));
};
template <int N>
using Words = typename Lanes<N>::Words;
template <int N>
using Bytes = typename Lanes<N>::Bytes;
template <int N>
using SignedWords = typename Lanes<N>::SignedWords;
template <int N>
using Floats = typename Lanes<N>::Floats;
template <int N>
using SignedShorts = typename Lanes<N>::SignedShorts;

// Pixels in a vector type V.
template <typename V>
inline constexpr int kLanesOf = int(sizeof(V) / 4);

template <int N>
Words<N> LoadPixels(const std::uint32_t* from)
{
    Words<N> v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

template <typename V>
void StorePixels(std::uint32_t* to, V v)
{
    std::memcpy(to, &v, sizeof v);
}

template <typename V>
Bytes<kLanesOf<V>> AsBytes(V v)
{
    return std::bit_cast<Bytes<kLanesOf<V>>>(v);
}

template <typename V>
Words<kLanesOf<V>> AsWords(V v)
{
    return std::bit_cast<Words<kLanesOf<V>>>(v);
}

// The colour bytes of `colour` with the alpha bytes of `alpha`.
template <typename V>
V WithAlphaOf(V colour, V alpha)
{
    return (colour & 0x00FFFFFFu) | (alpha & 0xFF000000u);
}

// to[x] = op(from[x]) for n pixels, N at a time; `to` may be `from`.
template <int N, typename Op>
void MapPixels(const std::uint32_t* from, std::uint32_t* to, int n, Op op)
{
    int x = 0;
    for (; x + N <= n; x += N)
        StorePixels(to + x, op(LoadPixels<N>(from + x)));
    if (x < n) {
        std::uint32_t rest[N] = {};
        std::memcpy(rest, from + x, std::size_t(n - x) * 4);
        const Words<N> v = op(LoadPixels<N>(rest));
        std::memcpy(to + x, &v, std::size_t(n - x) * 4);
    }
}

// Every pixel of a Format_ARGB32 picture through op (Words<N> -> Words<N>), in place.
template <int N, typename Op>
void MapRows(QImage& image, Op op)
{
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        MapPixels<N>(row, row, w, op);
    }
}

// Set, the baseline loops run even where AVX2 is there: for tests, which must cover both.
inline std::atomic<bool> gBaselineLanesOnly{false};

#if defined(__x86_64__) && !defined(__clang__)
#define STILLWAVE_WIDE_PIXEL_LOOPS 1
#endif

#ifdef STILLWAVE_WIDE_PIXEL_LOOPS
inline bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has && !gBaselineLanesOnly.load(std::memory_order_relaxed);
}

template <typename Loops>
__attribute__((target("avx2"), flatten)) void RunWithAvx2(Loops& loops)
{
    loops.template operator()<8>();
}
#endif

// Calls loops.operator()<N>() with the widest vectors this processor has.
template <typename Loops>
void WithWidestLanes(Loops&& loops)
{
#ifdef STILLWAVE_WIDE_PIXEL_LOOPS
    if (HasAvx2()) {
        RunWithAvx2(loops);
        return;
    }
#endif
    loops.template operator()<4>();
}

}  // namespace stillwave::imageops::detail
