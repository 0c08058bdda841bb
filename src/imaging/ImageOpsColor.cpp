#include "imaging/ImageOps.h"

#include "imaging/ImageOpsPixels.h"
#include "imaging/PixelLanes.h"

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>
#include <vector>

namespace stillwave::imageops {
namespace {

using detail::Clamp255;
using detail::kLanesOf;
using detail::Row;
using detail::WithRgb;
using detail::WithWidestLanes;

constexpr std::uint32_t kWhite = 0x00FFFFFFu;

std::uint32_t BlackOrWhite(std::uint32_t pixel, bool white)
{
    return (pixel & 0xFF000000u) | (white ? kWhite : 0u);
}

// Rec. 601 luma, rounded, of each pixel: (299 R + 587 G + 114 B + 500) / 1000 in integers. The
// sum is below 2^24, so it is exact in single precision, and with half added it lies at least
// 0.0005 from a multiple of 1000: the product with the rounded 1/1000 is off by far less than
// that, and truncating it gives exactly the integer quotient, with no division.
template <typename V>
V LumaOf(V p)
{
    using Signed = detail::SignedWords<kLanesOf<V>>;
    using Floats = detail::Floats<kLanesOf<V>>;
    const auto channel = [p](int shift) {
        return __builtin_convertvector(Signed((p >> shift) & 0xFFu), Floats);
    };
    const Floats sum = 299.0f * channel(16) + 587.0f * channel(8) + 114.0f * channel(0) + 500.5f;
    return V(__builtin_convertvector(sum * 0.001f, Signed));
}

// Opaque white where luma >= level, lane by lane, black elsewhere; alpha kept.
template <typename V>
V BlackOrWhite(V p, V levels)
{
    using Signed = detail::SignedWords<kLanesOf<V>>;
    const V white = V(Signed(LumaOf(p)) >= Signed(levels));
    return (p & 0xFF000000u) | (white & 0x00FFFFFFu);
}

// Error diffusion with weights 7/16 right, 3/16 below-left, 5/16 below, 1/16 below-right.
//
// Each pixel waits for the error of the one before it, a chain of a few instructions that would
// leave the processor idle most of the time. Rows are therefore worked in pairs, the lower row
// kLag pixels behind the upper: pixel x reads what the row above owes to columns up to x + 1,
// all of it known once that row has done its pixel x + 2, which it just has when it takes its
// turn first in each step. The two chains run side by side, and the pixels come out exactly as
// one row after another.
class ErrorDiffusion {
public:
    explicit ErrorDiffusion(QImage& image)
        : image_(image), w_(image.width()), lumas_(std::size_t(kRows) * w_),
          owed_(std::size_t(kRows + 1) * (w_ + 2), 0)
    {
    }

    void Run()
    {
        for (int first = 0; first < image_.height(); first += kRows)
            Group(first, std::min(kRows, image_.height() - first));
    }

private:
    static constexpr int kRows = 2;
    static constexpr int kLag = 2;

    // One row in progress. Owed arrays hold at x + 1 the error owed to column x; `ahead` is what
    // the next pixel is owed (the row above's share and 7/16 of this row's last error), and the
    // row below's last two sums are still being added to.
    struct RowState {
        std::uint32_t* pixels;
        const std::uint32_t* lumas;
        const int* in;
        int* out;
        int ahead, belowHere, belowRight;
    };

    int* Owed(int n) { return owed_.data() + std::size_t(n) * (w_ + 2); }

    void Group(int first, int rows)
    {
        RowState state[kRows] = {};
        for (int i = 0; i < rows; ++i) {
            auto* pixels = reinterpret_cast<std::uint32_t*>(image_.scanLine(first + i));
            std::uint32_t* lumas = lumas_.data() + std::size_t(i) * w_;
            WithWidestLanes([&]<int N>() {
                detail::MapPixels<N>(pixels, lumas, w_, [](auto p) { return LumaOf(p); });
            });
            state[i] = {pixels, lumas, Owed(i), Owed(i + 1), 0, 0, 0};
        }
        // Row i works on pixel t - kLag i at step t, after the row above has had its turn. In
        // the middle steps every row is inside the picture and past its first and before its
        // last pixel, so those need no checks.
        const int steps = w_ + kLag * (rows - 1);
        const int middleFrom = rows == kRows ? kLag * (kRows - 1) + 1 : steps;
        const int middleTo = std::max(middleFrom, w_ - 1);
        const auto edgeStep = [&](int t) {
            for (int i = 0; i < kRows; ++i) {
                const int x = t - kLag * i;
                if (i < rows && x >= 0 && x < w_)
                    EdgePixel(state[i], x);
            }
        };
        int t = 0;
        for (; t < std::min(middleFrom, steps); ++t)
            edgeStep(t);
        if (t < middleTo) {
            Middle(state, t, middleTo, std::make_index_sequence<kRows>());
            t = middleTo;
        }
        for (; t < steps; ++t)
            edgeStep(t);
        // The last row's errors are owed to the next group's first row.
        std::copy_n(Owed(rows), w_ + 2, Owed(0));
    }

    // The middle steps with every row's state in locals, so that it can stay in registers.
    template <std::size_t... I>
    static void Middle(RowState (&state)[kRows], int from, int to, std::index_sequence<I...>)
    {
        RowState local[kRows] = {state[I]...};
        for (int t = from; t < to; ++t)
            (Pixel(local[I], t - kLag * int(I)), ...);
        ((state[I] = local[I]), ...);
    }

    void EdgePixel(RowState& row, int x)
    {
        if (x == 0)
            row.ahead = row.in[1];
        Pixel(row, x);
        if (x == w_ - 1) {
            row.out[w_] = row.belowHere;
            row.out[w_ + 1] = row.belowRight;
        }
    }

    static void Pixel(RowState& row, int x)
    {
        const int wanted = int(row.lumas[x]) + row.ahead / 16;
        const bool white = wanted >= 128;
        const int error = wanted - (white ? 255 : 0);
        row.pixels[x] = BlackOrWhite(row.pixels[x], white);
        row.ahead = row.in[x + 2] + error * 7;
        row.out[x] = row.belowHere + error * 3;
        row.belowHere = row.belowRight + error * 5;
        row.belowRight = error;
    }

    QImage& image_;
    int w_;
    std::vector<std::uint32_t> lumas_;
    std::vector<int> owed_;
};

// Bayer 4 x 4: white where luma >= (2 m + 1) * 8 for the matrix entry m (0..15).
void Ordered(QImage& image)
{
    static constexpr std::uint32_t kBayer[4][4] = {
        {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    WithWidestLanes([&]<int N>() {
        static_assert(N % 4 == 0, "a vector spans whole periods of a matrix row");
        const int w = image.width();
        for (int y = 0; y < image.height(); ++y) {
            std::uint32_t* row = Row(image, y);
            detail::Words<N> levels{};
            for (int i = 0; i < N; ++i)
                levels[i] = (2 * kBayer[y & 3][i & 3] + 1) * 8;
            detail::MapPixels<N>(row, row, w, [levels](auto p) { return BlackOrWhite(p, levels); });
        }
    });
}

// One step of a 32-bit xorshift: a fixed generator, so a seed means the same noise everywhere.
std::uint32_t NextRandom(std::uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// a % d for every 32-bit a, by two multiplications instead of a division (Lemire, Kaser and
// Kurz, "Faster remainder by direct computation", 2019): M = 2^64 / d rounded up.
class Remainder {
public:
    explicit Remainder(std::uint32_t d) : d_(d), m_(~std::uint64_t(0) / d + 1) {}
    std::uint32_t Of(std::uint32_t a) const
    {
        return std::uint32_t((static_cast<unsigned __int128>(m_ * a) * d_) >> 64);
    }

private:
    std::uint64_t d_, m_;
};

// HSL to RGB with C = (1 - |2L - 1|) S, X = C (1 - |H/60 mod 2 - 1|), m = L - C/2.
std::array<int, 3> HslToRgb(double hueDegrees, double s, double l)
{
    const double c = (1.0 - std::abs(2.0 * l - 1.0)) * s;
    const double hp = hueDegrees / 60.0;
    const double x = c * (1.0 - std::abs(std::fmod(hp, 2.0) - 1.0));
    double r = 0, g = 0, b = 0;
    switch (int(hp) % 6) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
    }
    const double m = l - c / 2.0;
    return {int(std::lround((r + m) * 255)), int(std::lround((g + m) * 255)),
            int(std::lround((b + m) * 255))};
}

}  // namespace

// Y = (299 R + 587 G + 114 B) / 1000 into all three channels.
bool Grayscale(QImage& image)
{
    if (!detail::Prepare(image))
        return false;
    WithWidestLanes([&]<int N>() {
        detail::MapRows<N>(image, [](auto p) {
            const auto y = LumaOf(p);
            return (p & 0xFF000000u) | y << 16 | y << 8 | y;
        });
    });
    return true;
}

// c' = 255 - c.
bool Negative(QImage& image)
{
    if (!detail::Prepare(image))
        return false;
    WithWidestLanes([&]<int N>() { detail::MapRows<N>(image, [](auto p) { return p ^ 0x00FFFFFFu; }); });
    return true;
}

bool Dither(QImage& image, DitherMethod method)
{
    if (!detail::Prepare(image))
        return false;
    if (method == DitherMethod::Ordered)
        Ordered(image);
    else
        ErrorDiffusion(image).Run();
    return true;
}

// c' = c + n with one n per pixel, uniform in [-level/2, level/2], clamped.
bool Noise(QImage& image, int level, std::uint32_t seed)
{
    if (level < 0 || level > 1000 || !detail::Prepare(image))
        return false;
    if (level == 0)
        return true;  // every n is 0 (the effect's default)
    std::uint32_t state = seed ? seed : 0x9E3779B9u;  // xorshift must not start at 0
    const Remainder span(std::uint32_t(level) + 1);
    for (int y = 0; y < image.height(); ++y) {
        std::uint32_t* row = Row(image, y);
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(span.Of(NextRandom(state))) - level / 2;
            const std::uint32_t p = row[x];
            row[x] = WithRgb(p, Clamp255(int((p >> 16) & 0xFF) + n),
                             Clamp255(int((p >> 8) & 0xFF) + n), Clamp255(int(p & 0xFF) + n));
        }
    }
    return true;
}

// c' = 255 (c / 255)^(1 / gamma).
bool Gamma(QImage& image, double gamma)
{
    if (!(gamma > 0.0) || !std::isfinite(gamma) || !detail::Prepare(image))
        return false;
    if (gamma == 1.0)
        return true;  // the table would map every value to itself (the effect's default)
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = Clamp255(int(std::lround(255.0 * std::pow(c / 255.0, 1.0 / gamma))));
    detail::MapChannels(image, table);
    return true;
}

// R' = R + red, G' = G + green, B' = B + blue, each clamped to 0..255.
bool Shift(QImage& image, int red, int green, int blue)
{
    for (int amount : {red, green, blue}) {
        if (amount < -255 || amount > 255)
            return false;
    }
    if (!detail::Prepare(image))
        return false;
    // Saturating byte arithmetic: a + min(up, 255 - a), then b - min(b, down); each channel has
    // only one of the two amounts, alpha neither.
    const auto amounts = [](int r, int g, int b) {
        return std::uint32_t(std::max(r, 0)) << 16 | std::uint32_t(std::max(g, 0)) << 8 |
               std::uint32_t(std::max(b, 0));
    };
    const std::uint32_t up = amounts(red, green, blue), down = amounts(-red, -green, -blue);
    WithWidestLanes([&]<int N>() {
        const auto ups = detail::AsBytes(detail::Words<N>{} + up);
        const auto downs = detail::AsBytes(detail::Words<N>{} + down);
        detail::MapRows<N>(image, [ups, downs](auto p) {
            auto c = detail::AsBytes(p);
            const auto room = ~c;
            c += room < ups ? room : ups;
            c -= c < downs ? c : downs;
            return detail::AsWords(c);
        });
    });
    return true;
}

bool Threshold(QImage& image, int level)
{
    if (level < 0 || level > 255 || !detail::Prepare(image))
        return false;
    WithWidestLanes([&]<int N>() {
        const detail::Words<N> levels = detail::Words<N>{} + std::uint32_t(level);
        detail::MapRows<N>(image, [levels](auto p) { return BlackOrWhite(p, levels); });
    });
    return true;
}

// HSL with H = 360 hue / 256, S = saturation / 255 and the pixel's own L = (max + min) / 2.
bool Colorize(QImage& image, int hue, int saturation)
{
    if (hue < 0 || hue > 255 || saturation < 0 || saturation > 255 || !detail::Prepare(image))
        return false;
    // Indexed by max + min (0..510), which fixes L exactly.
    std::vector<std::array<int, 3>> table(511);
    for (int sum = 0; sum <= 510; ++sum)
        table[sum] = HslToRgb(360.0 * hue / 256.0, saturation / 255.0, sum / 510.0);
    for (int y = 0; y < image.height(); ++y) {
        std::uint32_t* row = Row(image, y);
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t p = row[x];
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            const auto& rgb = table[std::max({r, g, b}) + std::min({r, g, b})];
            row[x] = WithRgb(p, rgb[0], rgb[1], rgb[2]);
        }
    }
    return true;
}

// c' = lround((c - 128) contrast / 128) + 128 + level, clamped; in 16-bit lanes, where every
// step is exact: |(c - 128) contrast| <= 32640.
bool Lighten(QImage& image, int level, int contrast)
{
    if (level < -255 || level > 255 || contrast < 0 || contrast > 255 || !detail::Prepare(image))
        return false;
    WithWidestLanes([&]<int N>() {
        using Shorts = detail::SignedShorts<N>;
        const Shorts contrasts = Shorts{} + std::int16_t(contrast);
        const Shorts offsets = Shorts{} + std::int16_t(128 + level);
        detail::MapRows<N>(image, [contrasts, offsets](auto p) {
            // Blue and red in the even 16-bit lanes, green and alpha in the odd ones.
            const auto channels = [&](auto part) {
                const Shorts d = Shorts(part & 0x00FF00FFu) - 128;
                const Shorts stretched = d * contrasts;
                // lround(stretched / 128), half away from zero: floor((s + 64) / 128) for s >= 0,
                // floor((s + 63) / 128) below (the comparison's -1); the shift is the floor.
                const Shorts rounded = ((stretched + 64 + Shorts(stretched < 0)) >> 7) + offsets;
                const Shorts low = rounded < 0 ? Shorts{} : rounded;
                return decltype(p)(low > 255 ? Shorts{} + 255 : low);
            };
            return detail::WithAlphaOf(channels(p) | channels(p >> 8) << 8, p);
        });
    });
    return true;
}

}  // namespace stillwave::imageops
