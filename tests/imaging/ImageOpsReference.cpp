// The picture operations as they were before their rows were worked a vector at a time: plain
// per-pixel loops, kept as the reference the fast paths must match pixel for pixel.
#include "imaging/ImageOpsReference.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace stillwave::imageops::reference {
namespace {

// Gives the other functions one layout to work on: 32-bit words with alpha on top and colour not
// multiplied by it, so a channel can change without touching alpha. It fails for a null image and
// when the conversion leaves none. Callers test their arguments first, so a rejected call does not
// convert the image.
bool Prepare(QImage& image)
{
    if (image.isNull())
        return false;
    if (image.format() != QImage::Format_ARGB32)
        image.convertTo(QImage::Format_ARGB32);
    return !image.isNull() && image.format() == QImage::Format_ARGB32;
}

// The non-const scanLine detaches shared pixel data, so writing through this pointer leaves other
// QImage copies unchanged.
std::uint32_t* Row(QImage& image, int y) { return reinterpret_cast<std::uint32_t*>(image.scanLine(y)); }

std::uint8_t Clamp255(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

int Luma(std::uint32_t pixel)
{
    // The weights add up to 1000 and the 500 rounds to nearest, so grey input keeps its value and
    // the result stays in 0..255. Pure red gives (76245 + 500) / 1000 = 76.
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return (299 * r + 587 * g + 114 * b + 500) / 1000;
}

// Expects r, g and b already within 0..255, since a larger or negative value would spill into the
// neighbouring channels. Callers clamp first or pass values that cannot leave the range.
std::uint32_t WithRgb(std::uint32_t pixel, int r, int g, int b)
{
    return (pixel & 0xFF000000u) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}

// The table needs an entry for each of the 256 channel values, and the same one serves red, green
// and blue.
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

// The alpha byte is zero so that the pixel's own alpha can be merged in with OR.
constexpr std::uint32_t kWhite = 0x00FFFFFFu;

std::uint32_t BlackOrWhite(std::uint32_t pixel, bool white)
{
    return (pixel & 0xFF000000u) | (white ? kWhite : 0u);
}

// Error diffusion with weights 7/16 right, 3/16 below-left, 5/16 below, 1/16 below-right.
void FloydSteinberg(QImage& image)
{
    const int w = image.width();
    // Errors are held in sixteenths. The extra cell at each end takes what is pushed past the left
    // or right edge. Those two cells are never read, so that share of the error is dropped.
    std::vector<int> current(w + 2, 0), next(w + 2, 0);  // index x + 1, so x - 1 is safe
    for (int y = 0; y < image.height(); ++y) {
        std::uint32_t* row = Row(image, y);
        for (int x = 0; x < w; ++x) {
            // The division truncates toward zero, and a faster version has to round the same way.
            // Example: luma 100 turns black and passes 700 to the right; a following luma of 100
            // becomes 100 + 43 = 143 and turns white, with error -112.
            const int wanted = Luma(row[x]) + current[x + 1] / 16;
            const bool white = wanted >= 128;
            const int error = wanted - (white ? 255 : 0);
            row[x] = BlackOrWhite(row[x], white);
            current[x + 2] += error * 7;
            next[x] += error * 3;
            next[x + 1] += error * 5;
            next[x + 2] += error;
        }
        // The row below becomes the current one, and its successor must start from zero or old
        // errors would be counted again.
        current.swap(next);
        std::fill(next.begin(), next.end(), 0);
    }
}

// Bayer 4 x 4: white where luma >= (2 m + 1) * 8 for the matrix entry m (0..15).
void Ordered(QImage& image)
{
    // The thresholds run from 8 to 248, so luma 0 is black and 255 is white at each position. Luma
    // 128 passes the entries 0..7, which whitens exactly half of each 4x4 tile.
    static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    for (int y = 0; y < image.height(); ++y) {
        std::uint32_t* row = Row(image, y);
        for (int x = 0; x < image.width(); ++x)
            row[x] = BlackOrWhite(row[x], Luma(row[x]) >= (2 * kBayer[y & 3][x & 3] + 1) * 8);
    }
}

// One step of a 32-bit xorshift: a fixed generator, so a seed means the same noise everywhere.
std::uint32_t NextRandom(std::uint32_t& state)
{
    // The order and the shift distances define the sequence, so changing either changes the noise
    // for a given seed. From state 1 the steps give 8193, 8193 and then 270369. A state of 0 would
    // stay 0.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// HSL to RGB with C = (1 - |2L - 1|) S, X = C (1 - |H/60 mod 2 - 1|), m = L - C/2.
std::array<int, 3> HslToRgb(double hueDegrees, double s, double l)
{
    // Takes a hue from 0 to below 360 and s and l within 0..1. Example: hue 120, s 1, l 0.5 gives
    // c = 1, x = 0 and m = 0, so sector 2 returns (0, 255, 0).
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
    // Adding m to all three channels brings the colour to the wanted lightness. With s = 0 both c
    // and x are 0, so the result is a plain grey of l.
    const double m = l - c / 2.0;
    return {int(std::lround((r + m) * 255)), int(std::lround((g + m) * 255)),
            int(std::lround((b + m) * 255))};
}

// Quarter turns clockwise: source (x, y) lands at (h-1-y, x), (w-1-x, h-1-y) or (y, w-1-x).
QImage QuarterTurn(QImage& source, int quarters)
{
    // A half turn keeps the size, and the other turns swap width and height. One clockwise quarter
    // of a 3x2 picture is 2x3, and source (0, 0) lands at (1, 0), the top right corner.
    const int w = source.width(), h = source.height();
    QImage out = quarters == 2 ? QImage(w, h, QImage::Format_ARGB32)
                               : QImage(h, w, QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = Row(source, y);
        for (int x = 0; x < w; ++x) {
            if (quarters == 1)
                Row(out, x)[h - 1 - y] = row[x];
            else if (quarters == 2)
                Row(out, h - 1 - y)[w - 1 - x] = row[x];
            else
                Row(out, w - 1 - x)[y] = row[x];
        }
    }
    return out;
}

// Inverse mapping about the centres: source = R(-angle) * (target - targetCentre) + sourceCentre,
// sampled at the nearest pixel; targets that map outside stay transparent black.
QImage FreeTurn(QImage& source, double radians)
{
    const double c = std::cos(radians), s = std::sin(radians);
    const int w = source.width(), h = source.height();
    // Sine and cosine carry tiny rounding errors. Without this allowance a side that should be a
    // whole number could be rounded up to one extra pixel.
    const double eps = 1e-9;
    // This is the bounding box of the turned picture: 2x2 at 45 degrees needs 2.83 and so becomes
    // 3x3.
    const int outW = std::max(1, int(std::ceil(std::abs(w * c) + std::abs(h * s) - eps)));
    const int outH = std::max(1, int(std::ceil(std::abs(w * s) + std::abs(h * c) - eps)));
    QImage out(outW, outH, QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    // A new QImage has uninitialized pixels, and targets that map outside the source are not
    // written below.
    out.fill(0u);
    const double cx = w / 2.0, cy = h / 2.0, ox = outW / 2.0, oy = outH / 2.0;
    for (int y = 0; y < outH; ++y) {
        // Pixel centres lie at half coordinates, hence the 0.5 here and in the starting values of
        // sx and sy.
        const double dy = y + 0.5 - oy;
        std::uint32_t* target = Row(out, y);
        // sx and sy advance by (c, -s) per target column.
        double sx = c * (0.5 - ox) + s * dy + cx;
        // The position is advanced by repeated addition, so rounding builds up along the row.
        // Computing it by multiplication could choose a different pixel near a boundary, and the
        // results would no longer match exactly.
        double sy = -s * (0.5 - ox) + c * dy + cy;
        for (int x = 0; x < outW; ++x, sx += c, sy -= s) {
            // A plain cast truncates toward zero, so -0.3 would become column 0 and pass as
            // inside. floor turns it into -1, which the bounds test rejects.
            const int ix = int(std::floor(sx)), iy = int(std::floor(sy));
            if (ix >= 0 && ix < w && iy >= 0 && iy < h)
                target[x] = Row(source, iy)[ix];
        }
    }
    return out;
}

}  // namespace

// Y = (299 R + 587 G + 114 B) / 1000 into all three channels.
bool Grayscale(QImage& image)
{
    if (!Prepare(image))
        return false;
    for (int y = 0; y < image.height(); ++y) {
        std::uint32_t* row = Row(image, y);
        for (int x = 0; x < image.width(); ++x) {
            const int v = Luma(row[x]);
            row[x] = WithRgb(row[x], v, v, v);
        }
    }
    return true;
}

// c' = 255 - c.
bool Negative(QImage& image)
{
    if (!Prepare(image))
        return false;
    // XOR with 0xFF equals 255 - c for a byte, and the zero top byte of the mask leaves alpha
    // alone.
    for (int y = 0; y < image.height(); ++y) {
        std::uint32_t* row = Row(image, y);
        for (int x = 0; x < image.width(); ++x)
            row[x] ^= 0x00FFFFFFu;
    }
    return true;
}

// Works on luma and gives pure black or white with the alpha kept. A method other than Ordered
// falls through to error diffusion.
bool Dither(QImage& image, DitherMethod method)
{
    if (!Prepare(image))
        return false;
    if (method == DitherMethod::Ordered)
        Ordered(image);
    else
        FloydSteinberg(image);
    return true;
}

// c' = c + n with one n per pixel, uniform in [-level/2, level/2], clamped.
bool Noise(QImage& image, int level, std::uint32_t seed)
{
    if (level < 0 || level > 1000 || !Prepare(image))
        return false;
    std::uint32_t state = seed ? seed : 0x9E3779B9u;  // xorshift must not start at 0
    const std::uint32_t span = std::uint32_t(level) + 1;
    for (int y = 0; y < image.height(); ++y) {
        std::uint32_t* row = Row(image, y);
        for (int x = 0; x < image.width(); ++x) {
            // One draw is used per pixel, row by row, so the traversal order is part of the
            // result. Level 100 gives -50..50 and level 1 gives 0 or 1.
            const int n = int(NextRandom(state) % span) - level / 2;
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
    // Written as a negated comparison so that NaN, which fails each comparison, is rejected too.
    // Infinity needs the separate test.
    if (!(gamma > 0.0) || !std::isfinite(gamma) || !Prepare(image))
        return false;
    // The curve is worked out once per channel value and then looked up. With gamma 2.2, 128
    // becomes 186, while gamma 1.0 leaves all values as they are.
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = Clamp255(int(std::lround(255.0 * std::pow(c / 255.0, 1.0 / gamma))));
    MapChannels(image, table);
    return true;
}

// R' = R + red, G' = G + green, B' = B + blue, each clamped to 0..255.
bool Shift(QImage& image, int red, int green, int blue)
{
    // 255 in either direction already drives a channel to its limit. The range is checked before
    // Prepare, so a refused call leaves the image as it was.
    for (int amount : {red, green, blue}) {
        if (amount < -255 || amount > 255)
            return false;
    }
    if (!Prepare(image))
        return false;
    for (int y = 0; y < image.height(); ++y) {
        std::uint32_t* row = Row(image, y);
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t p = row[x];
            row[x] = WithRgb(p, Clamp255(int((p >> 16) & 0xFF) + red),
                             Clamp255(int((p >> 8) & 0xFF) + green), Clamp255(int(p & 0xFF) + blue));
        }
    }
    return true;
}

// A luma equal to the level counts as white, so level 0 turns the whole picture white and level
// 255 keeps white only where luma is 255.
bool Threshold(QImage& image, int level)
{
    if (level < 0 || level > 255 || !Prepare(image))
        return false;
    for (int y = 0; y < image.height(); ++y) {
        std::uint32_t* row = Row(image, y);
        for (int x = 0; x < image.width(); ++x)
            row[x] = BlackOrWhite(row[x], Luma(row[x]) >= level);
    }
    return true;
}

// HSL with H = 360 hue / 256, S = saturation / 255 and the pixel's own L = (max + min) / 2.
bool Colorize(QImage& image, int hue, int saturation)
{
    if (hue < 0 || hue > 255 || saturation < 0 || saturation > 255 || !Prepare(image))
        return false;
    // Indexed by max + min (0..510), which fixes L exactly.
    std::vector<std::array<int, 3>> table(511);
    // Hue 255 gives 358.6 degrees, so the hue stays below the full circle that HslToRgb must not
    // be given. Sum 0 yields black and sum 510 white, whatever the hue.
    for (int sum = 0; sum <= 510; ++sum)
        table[sum] = HslToRgb(360.0 * hue / 256.0, saturation / 255.0, sum / 510.0);
    for (int y = 0; y < image.height(); ++y) {
        std::uint32_t* row = Row(image, y);
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t p = row[x];
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // The two extremes add up to 510 at most, which is the last table index.
            const auto& rgb = table[std::max({r, g, b}) + std::min({r, g, b})];
            row[x] = WithRgb(p, rgb[0], rgb[1], rgb[2]);
        }
    }
    return true;
}

// c' = (c - 128) contrast / 128 + 128 + level, clamped.
bool Lighten(QImage& image, int level, int contrast)
{
    if (level < -255 || level > 255 || contrast < 0 || contrast > 255 || !Prepare(image))
        return false;
    // Contrast 128 is a scale of one. Example: c = 200, contrast 150 and level 80 give 84.375,
    // rounded to 84, then 84 + 128 + 80 = 292, clamped to 255. lround takes halves away from zero,
    // so at contrast 64 both 129 and 127 keep their values.
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = Clamp255(int(std::lround((c - 128) * contrast / 128.0)) + 128 + level);
    MapChannels(image, table);
    return true;
}

// Whole pixels are reversed within each row, so alpha moves along with its colour.
bool Mirror(QImage& image)
{
    if (!Prepare(image))
        return false;
    for (int y = 0; y < image.height(); ++y) {
        std::uint32_t* row = Row(image, y);
        std::reverse(row, row + image.width());
    }
    return true;
}

bool Flip(QImage& image)
{
    if (!Prepare(image))
        return false;
    const int h = image.height();
    const std::size_t bytes = std::size_t(image.width()) * 4;
    // Stopping at half the height keeps rows from being swapped back. With five rows, 0 and 4 then
    // 1 and 3 change places, and row 2 stays.
    for (int y = 0; y < h / 2; ++y)
        std::swap_ranges(image.scanLine(y), image.scanLine(y) + bytes, image.scanLine(h - 1 - y));
    return true;
}

bool Rotate(QImage& image, double angleDegrees)
{
    if (!std::isfinite(angleDegrees) || !Prepare(image))
        return false;
    // fmod keeps the sign of its input, so -90 stays -90 and becomes 270 below, while 720 becomes
    // 0.
    double angle = std::fmod(angleDegrees, 360.0);
    if (angle < 0)
        angle += 360.0;
    // A full turn leaves the pixels in place, though Prepare may already have changed the format.
    if (angle == 0.0)
        return true;
    // 90, 180 and 270 divide exactly, so they can be recognised by comparing with floor. They go
    // to a pure rearrangement of pixels that loses nothing, unlike nearest-pixel sampling.
    const double quarters = angle / 90.0;
    QImage out = quarters == std::floor(quarters)
                     ? QuarterTurn(image, int(quarters))
                     : FreeTurn(image, angle * M_PI / 180.0);
    // The image is replaced only after the result is known to exist, so a failed allocation does
    // not lose the picture.
    if (out.isNull())
        return false;
    image = std::move(out);
    return true;
}

// Target (x, y) takes source (floor((2x+1) w / 2W), floor((2y+1) h / 2H)): the pixel under its centre.
bool Resample(QImage& image, int newWidth, int newHeight)
{
    if (newWidth < 1 || newHeight < 1 || !Prepare(image))
        return false;
    QImage out(newWidth, newHeight, QImage::Format_ARGB32);
    if (out.isNull())
        return false;
    const std::int64_t w = image.width(), h = image.height();
    // Columns are the same for each row, so they are computed once. Shrinking 4 to 2 takes columns
    // 1 and 3, and growing 2 to 4 takes 0, 0, 1, 1. The quotient stays below w, so no clamp is
    // needed, and the 64-bit w keeps the product from overflowing.
    std::vector<int> columns(newWidth);
    for (int x = 0; x < newWidth; ++x)
        columns[x] = int((2 * x + 1) * w / (2 * std::int64_t(newWidth)));
    for (int y = 0; y < newHeight; ++y) {
        const std::uint32_t* source = Row(image, int((2 * y + 1) * h / (2 * std::int64_t(newHeight))));
        std::uint32_t* target = Row(out, y);
        for (int x = 0; x < newWidth; ++x)
            target[x] = source[columns[x]];
    }
    image = std::move(out);
    return true;
}

// right and bottom are exclusive, so left 4 and right 13 keep nine columns. A rectangle that is
// empty or reaches outside is refused, not trimmed, because QImage::copy would fill the outside
// part with blank pixels.
bool Crop(QImage& image, int left, int top, int right, int bottom)
{
    if (image.isNull() || left < 0 || top < 0 || right > image.width() ||
        bottom > image.height() || left >= right || top >= bottom)
        return false;
    if (!Prepare(image))
        return false;
    QImage out = image.copy(left, top, right - left, bottom - top);
    if (out.isNull())
        return false;
    image = std::move(out);
    return true;
}

// The kernel window by brute force: offsets -(k/2) .. k-1-(k/2), edges repeated; `pick` chooses
// from the sorted channel values of the window; alpha is the centre pixel's own.
QImage WindowReference(const QImage& source, int k, const std::function<int(std::vector<int>&)>& pick)
{
    // Results go to a copy while the windows read the untouched source; otherwise pixels already
    // filtered would feed their neighbours.
    QImage out = source.copy();
    // An even window reaches one pixel further up and left: k = 4 covers -2..1, while k = 3 covers
    // -1..1. k must be at least 1, or `pick` would get an empty list.
    const int lo = -(k / 2);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            int channel[3];
            for (int c = 0; c < 3; ++c) {
                // Holds k * k samples, counting repeated edge pixels each time: a 1x1 picture with
                // k = 20 gives 400 equal values.
                std::vector<int> values;
                for (int dy = lo; dy < lo + k; ++dy) {
                    for (int dx = lo; dx < lo + k; ++dx) {
                        const QRgb p = source.pixel(std::clamp(x + dx, 0, source.width() - 1),
                                                    std::clamp(y + dy, 0, source.height() - 1));
                        values.push_back(c == 0 ? qRed(p) : c == 1 ? qGreen(p) : qBlue(p));
                    }
                }
                std::sort(values.begin(), values.end());
                // Channels are picked independently, so the resulting colour need not occur
                // anywhere in the window.
                channel[c] = pick(values);
            }
            out.setPixel(x, y, qRgba(channel[0], channel[1], channel[2], qAlpha(source.pixel(x, y))));
        }
    }
    return out;
}

// Takes the lower of the two middle values when the count is even: k = 2 has four samples and uses
// index 1, while k = 3 has nine and uses index 4.
QImage MedianReference(const QImage& source, int k)
{
    return WindowReference(source, k, [](std::vector<int>& v) { return v[(v.size() - 1) / 2]; });
}

// The list arrives sorted, so its front is the smallest sample and dark areas grow.
QImage ErodeReference(const QImage& source, int k)
{
    return WindowReference(source, k, [](std::vector<int>& v) { return v.front(); });
}

// The back of the sorted list is the largest sample, so bright areas grow. The window has the same
// offsets as for erosion and is not mirrored for even k.
QImage DilateReference(const QImage& source, int k)
{
    return WindowReference(source, k, [](std::vector<int>& v) { return v.back(); });
}

}  // namespace stillwave::imageops::reference
