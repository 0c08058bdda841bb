#include "imaging/ImageOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "support/Pixels.h"

namespace stillwave::imageops {
namespace {

using Pixels = std::vector<QRgb>;
using test::PixelsOf;

QImage Make(int width, int height, const Pixels& pixels)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int i = 0; i < width * height; ++i)
        image.setPixel(i % width, i / width, pixels[i]);
    return image;
}

QImage Random(int width, int height, unsigned seed)
{
    std::mt19937 engine(seed);
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, engine() | 0xFF000000u);
    }
    return image;
}

// The kernel window brute force: offsets -(k/2) .. k-1-(k/2), edges repeated; `pick` chooses from
// the sorted channel values of the window.
QImage WindowReference(const QImage& source, int k, const std::function<int(std::vector<int>&)>& pick)
{
    QImage out = source.copy();
    const int lo = -(k / 2);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            int channel[3];
            for (int c = 0; c < 3; ++c) {
                std::vector<int> values;
                for (int dy = lo; dy < lo + k; ++dy) {
                    for (int dx = lo; dx < lo + k; ++dx) {
                        const QRgb p = source.pixel(std::clamp(x + dx, 0, source.width() - 1),
                                                    std::clamp(y + dy, 0, source.height() - 1));
                        values.push_back(c == 0 ? qRed(p) : c == 1 ? qGreen(p) : qBlue(p));
                    }
                }
                std::sort(values.begin(), values.end());
                channel[c] = pick(values);
            }
            out.setPixel(x, y, qRgba(channel[0], channel[1], channel[2], qAlpha(source.pixel(x, y))));
        }
    }
    return out;
}

const QRgb A = 0xFF010203, B = 0xFF040506, C = 0xFF070809, D = 0xFF0A0B0C, E = 0xFF0D0E0F,
           F = 0x80101112;

TEST(ImageOpsTest, RefusesNullPictureAndOutOfRangeParametersLeavingPictureUntouched)
{
    const std::vector<std::pair<const char*, std::function<bool(QImage&)>>> calls = {
        {"Mirror", [](QImage& i) { return Mirror(i); }},
        {"Grayscale", [](QImage& i) { return Grayscale(i); }},
        {"Rotate", [](QImage& i) { return Rotate(i, 30); }},
        {"Dither", [](QImage& i) { return Dither(i, DitherMethod::Ordered); }},
        {"Median", [](QImage& i) { return Median(i, 3); }},
        {"Erode", [](QImage& i) { return Erode(i, 3); }},
    };
    for (const auto& [name, call] : calls) {
        QImage null;
        EXPECT_FALSE(call(null)) << name;
        EXPECT_TRUE(null.isNull()) << name;
    }
    const std::vector<std::pair<const char*, std::function<bool(QImage&)>>> bad = {
        {"Rotate NaN", [](QImage& i) { return Rotate(i, std::nan("")); }},
        {"Resample 0 wide", [](QImage& i) { return Resample(i, 0, 2); }},
        {"Noise 1001", [](QImage& i) { return Noise(i, 1001); }},
        {"Noise -1", [](QImage& i) { return Noise(i, -1); }},
        {"Median 0", [](QImage& i) { return Median(i, 0); }},
        {"Median 9", [](QImage& i) { return Median(i, 9); }},
        {"Gamma 0", [](QImage& i) { return Gamma(i, 0); }},
        {"Shift 256", [](QImage& i) { return Shift(i, 0, 256, 0); }},
        {"Threshold 256", [](QImage& i) { return Threshold(i, 256); }},
        {"Colorize hue -1", [](QImage& i) { return Colorize(i, -1, 0); }},
        {"Lighten contrast 256", [](QImage& i) { return Lighten(i, 0, 256); }},
        {"Erode 21", [](QImage& i) { return Erode(i, 21); }},
        {"Dilate 0", [](QImage& i) { return Dilate(i, 0); }},
    };
    const QImage original = Make(3, 2, {A, B, C, D, E, F});
    for (const auto& [name, call] : bad) {
        QImage image = original.copy();
        EXPECT_FALSE(call(image)) << name;
        EXPECT_EQ(PixelsOf(image), PixelsOf(original)) << name;
    }
}

TEST(ImageOpsTest, MirrorAndFlipSwapSidesAndUndoThemselves)
{
    const QImage original = Make(3, 3, {A, B, C, D, E, F, C, A, B});
    QImage image = original.copy();
    ASSERT_TRUE(Mirror(image));
    EXPECT_EQ(PixelsOf(image), (Pixels{C, B, A, F, E, D, B, A, C}));
    ASSERT_TRUE(Mirror(image));
    EXPECT_EQ(PixelsOf(image), PixelsOf(original));
    ASSERT_TRUE(Flip(image));
    EXPECT_EQ(PixelsOf(image), (Pixels{C, A, B, D, E, F, A, B, C}));
    ASSERT_TRUE(Flip(image));
    EXPECT_EQ(PixelsOf(image), PixelsOf(original));
}

TEST(ImageOpsTest, QuarterTurnsMovePixelsClockwise)
{
    // A B C
    // D E F
    const struct {
        double angle;
        int width, height;
        Pixels expected;
    } cases[] = {
        {90, 2, 3, {D, A, E, B, F, C}},
        {180, 3, 2, {F, E, D, C, B, A}},
        {270, 2, 3, {C, F, B, E, A, D}},
        {-90, 2, 3, {C, F, B, E, A, D}},
        {450, 2, 3, {D, A, E, B, F, C}},
        {0, 3, 2, {A, B, C, D, E, F}},
    };
    for (const auto& c : cases) {
        QImage image = Make(3, 2, {A, B, C, D, E, F});
        ASSERT_TRUE(Rotate(image, c.angle)) << c.angle;
        EXPECT_EQ(image.width(), c.width) << c.angle;
        EXPECT_EQ(image.height(), c.height) << c.angle;
        EXPECT_EQ(PixelsOf(image), c.expected) << c.angle;
    }
}

TEST(ImageOpsTest, FreeAngleGrowsToBoundingBoxWithTransparentCorners)
{
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(0xFF336699u);
    ASSERT_TRUE(Rotate(image, 45));
    EXPECT_EQ(image.width(), 15);  // ceil(10 * sqrt 2)
    EXPECT_EQ(image.height(), 15);
    EXPECT_EQ(image.pixel(0, 0), 0u);
    EXPECT_EQ(image.pixel(14, 14), 0u);
    EXPECT_EQ(image.pixel(7, 7), 0xFF336699u);
    EXPECT_EQ(image.pixel(7, 0), 0xFF336699u);  // the top corner of the diamond
}

TEST(ImageOpsTest, ResampleTakesThePixelUnderEachTargetCentre)
{
    QImage up = Make(2, 2, {A, B, C, D});
    ASSERT_TRUE(Resample(up, 4, 3));
    // Row centres 1/3, 1, 5/3.
    EXPECT_EQ(PixelsOf(up), (Pixels{A, A, B, B, C, C, D, D, C, C, D, D}));

    QImage down = Make(4, 2, {A, B, C, D, E, F, A, B});
    ASSERT_TRUE(Resample(down, 2, 1));
    EXPECT_EQ(PixelsOf(down), (Pixels{F, B}));  // columns 1 and 3 of row 1
}

TEST(ImageOpsTest, CropKeepsTheRectangleAndRefusesEmptyOrOutside)
{
    const QImage original = Make(4, 4, {A, B, C, D, E, F, A, B, C, D, E, F, A, B, C, D});
    QImage quarter = original.copy();
    ASSERT_TRUE(Crop(quarter, 2, 2, 4, 4));
    EXPECT_EQ(PixelsOf(quarter), (Pixels{E, F, C, D}));

    const int refused[][4] = {{-1, 0, 2, 2}, {0, -1, 2, 2}, {0, 0, 5, 4}, {0, 0, 4, 5},
                              {2, 0, 2, 4}, {0, 3, 4, 1}, {4, 4, 4, 4}};
    for (const auto& r : refused) {
        QImage image = original.copy();
        EXPECT_FALSE(Crop(image, r[0], r[1], r[2], r[3])) << r[0] << ',' << r[1] << ',' << r[2] << ',' << r[3];
        EXPECT_EQ(PixelsOf(image), PixelsOf(original));
    }
}

TEST(ImageOpsTest, PointOperationsGiveTheStatedPixelAndKeepAlpha)
{
    const struct {
        const char* name;
        std::function<bool(QImage&)> op;
        QRgb in, out;
    } cases[] = {
        {"Grayscale", [](QImage& i) { return Grayscale(i); }, 0x80FF0000, 0x804C4C4C},
        {"Grayscale white", [](QImage& i) { return Grayscale(i); }, 0xFFFFFFFF, 0xFFFFFFFF},
        {"Negative", [](QImage& i) { return Negative(i); }, 0x40102030, 0x40EFDFCF},
        {"Gamma 1", [](QImage& i) { return Gamma(i, 1); }, 0xFF102030, 0xFF102030},
        {"Gamma 2", [](QImage& i) { return Gamma(i, 2); }, 0xFF4000FF, 0xFF8000FF},
        {"Gamma 0.5", [](QImage& i) { return Gamma(i, 0.5); }, 0xFF80FF00, 0xFF40FF00},
        {"Shift clamps", [](QImage& i) { return Shift(i, 100, -50, 10); }, 0x7FC81E0A, 0x7FFF0014},
        {"Threshold at level", [](QImage& i) { return Threshold(i, 128); }, 0x20808080, 0x20FFFFFF},
        {"Threshold below", [](QImage& i) { return Threshold(i, 128); }, 0xFF7F7F7F, 0xFF000000},
        {"Lighten neutral", [](QImage& i) { return Lighten(i, 0, 128); }, 0xFF102030, 0xFF102030},
        {"Lighten level", [](QImage& i) { return Lighten(i, 80, 128); }, 0xFF10C8FF, 0xFF60FFFF},
        {"Lighten contrast", [](QImage& i) { return Lighten(i, 0, 255); }, 0xFF60A080, 0xFF40C080},
        {"Lighten flat", [](QImage& i) { return Lighten(i, -28, 0); }, 0x11FF0010, 0x11646464},
        {"Colorize red on grey", [](QImage& i) { return Colorize(i, 0, 255); }, 0xFF808080, 0xFFFF0101},
        {"Colorize no saturation", [](QImage& i) { return Colorize(i, 40, 0); }, 0x33C86400, 0x33646464},
        {"Colorize white stays", [](QImage& i) { return Colorize(i, 85, 255); }, 0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        QImage image = Make(1, 1, {c.in});
        ASSERT_TRUE(c.op(image)) << c.name;
        EXPECT_EQ(image.pixel(0, 0), c.out) << c.name << std::hex << " got " << image.pixel(0, 0);
    }
}

int WhiteCount(const QImage& image)
{
    int white = 0;
    for (QRgb p : PixelsOf(image)) {
        EXPECT_TRUE((p & 0xFFFFFF) == 0 || (p & 0xFFFFFF) == 0xFFFFFF) << std::hex << p;
        white += (p & 0xFFFFFF) == 0xFFFFFF;
    }
    return white;
}

TEST(ImageOpsTest, DitherKeepsAverageBrightnessWithTwoLevels)
{
    const struct {
        DitherMethod method;
        QRgb grey;
        int expectedWhite;  // of 256 pixels
        int tolerance;
    } cases[] = {
        {DitherMethod::Ordered, 0xFF000000, 0, 0},
        {DitherMethod::Ordered, 0xFFFFFFFF, 256, 0},
        {DitherMethod::Ordered, 0xFF808080, 128, 0},
        {DitherMethod::Ordered, 0xFF404040, 64, 0},
        {DitherMethod::ErrorDiffusion, 0xFF000000, 0, 0},
        {DitherMethod::ErrorDiffusion, 0xFFFFFFFF, 256, 0},
        {DitherMethod::ErrorDiffusion, 0xFF808080, 128, 6},
        {DitherMethod::ErrorDiffusion, 0xFF404040, 64, 6},
    };
    for (const auto& c : cases) {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(c.grey);
        ASSERT_TRUE(Dither(image, c.method));
        EXPECT_NEAR(WhiteCount(image), c.expectedWhite, c.tolerance)
            << int(c.method) << ' ' << std::hex << c.grey;
    }
}

TEST(ImageOpsTest, NoiseIsBoundedAndRepeatableBySeed)
{
    QImage original(32, 32, QImage::Format_ARGB32);
    original.fill(0xFF808080u);
    QImage quiet = original.copy();
    ASSERT_TRUE(Noise(quiet, 0));
    EXPECT_EQ(PixelsOf(quiet), PixelsOf(original));

    QImage first = original.copy(), again = original.copy(), other = original.copy();
    ASSERT_TRUE(Noise(first, 100, 7));
    ASSERT_TRUE(Noise(again, 100, 7));
    ASSERT_TRUE(Noise(other, 100, 8));
    EXPECT_EQ(PixelsOf(first), PixelsOf(again));
    EXPECT_NE(PixelsOf(first), PixelsOf(other));
    int largest = 0;
    for (QRgb p : PixelsOf(first)) {
        EXPECT_EQ(qAlpha(p), 255);
        EXPECT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p));
        largest = std::max(largest, std::abs(qRed(p) - 128));
    }
    EXPECT_LE(largest, 50);
    EXPECT_GE(largest, 40);  // the full range is actually used
}

TEST(ImageOpsTest, MedianRemovesASingleOutlier)
{
    QImage image(5, 5, QImage::Format_ARGB32);
    image.fill(0xFF204060u);
    image.setPixel(2, 2, 0x80FFFFFFu);
    ASSERT_TRUE(Median(image, 3));
    for (QRgb p : PixelsOf(image))
        EXPECT_EQ(p & 0xFFFFFF, 0x204060u);
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0x80);  // alpha is not filtered
}

TEST(ImageOpsTest, MedianMatchesBruteForceForEveryKernel)
{
    const QImage source = Random(13, 11, 3);
    for (int k = 1; k <= 8; ++k) {
        QImage image = source.copy();
        ASSERT_TRUE(Median(image, k));
        const QImage expected =
            WindowReference(source, k, [](std::vector<int>& v) { return v[(v.size() - 1) / 2]; });
        EXPECT_EQ(PixelsOf(image), PixelsOf(expected)) << "kernel " << k;
    }
}

// Random alpha (carried from the centre pixel) and, with a narrow span, many equal samples per
// window, so ties and counts above one in a bin are exercised as well as the picture's edges.
QImage RandomSpan(int width, int height, unsigned seed, int span, QImage::Format format)
{
    std::mt19937 engine(seed);
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto channel = [&] { return int(engine() % span) + (span < 256 ? 100 : 0); };
            image.setPixel(x, y, qRgba(channel(), channel(), channel(), int(engine() & 0xFF)));
        }
    }
    return image.convertToFormat(format);
}

TEST(ImageOpsTest, MedianMatchesSortedWindowOnSmallAndNarrowPictures)
{
    const struct {
        int width, height, kernel, span;
        QImage::Format format;
    } cases[] = {
        {1, 1, 8, 256, QImage::Format_ARGB32},   // every sample is the one pixel
        {1, 9, 3, 256, QImage::Format_ARGB32},   // one column: left and right are the edge
        {1, 12, 8, 4, QImage::Format_ARGB32},
        {9, 1, 4, 256, QImage::Format_ARGB32},   // one row
        {3, 2, 8, 256, QImage::Format_ARGB32},   // kernel larger than the picture both ways
        {5, 7, 6, 256, QImage::Format_ARGB32},
        {2, 20, 7, 3, QImage::Format_ARGB32},
        {40, 3, 5, 256, QImage::Format_ARGB32},
        {37, 29, 2, 256, QImage::Format_ARGB32},
        {37, 29, 8, 17, QImage::Format_ARGB32},  // medians on both sides of a 16-value block
        {6, 5, 8, 1, QImage::Format_ARGB32},     // one value: all 64 samples in one bin
        {31, 23, 3, 256, QImage::Format_RGB888},  // converted first, alpha becomes opaque
        {16, 16, 5, 256, QImage::Format_RGB32},
    };
    unsigned seed = 11;
    for (const auto& c : cases) {
        const QImage source = RandomSpan(c.width, c.height, ++seed, c.span, c.format);
        QImage image = source.copy();
        ASSERT_TRUE(Median(image, c.kernel));
        EXPECT_EQ(image.format(), QImage::Format_ARGB32);
        const QImage expected = WindowReference(source.convertToFormat(QImage::Format_ARGB32),
                                                c.kernel, [](std::vector<int>& v) { return v[(v.size() - 1) / 2]; });
        EXPECT_EQ(PixelsOf(image), PixelsOf(expected))
            << c.width << 'x' << c.height << " kernel " << c.kernel << " span " << c.span;
    }
}

TEST(ImageOpsTest, ErodeAndDilateMatchBruteForce)
{
    const QImage source = Random(23, 17, 5);
    for (int k : {1, 2, 3, 4, 7, 18, 20}) {
        QImage eroded = source.copy(), dilated = source.copy();
        ASSERT_TRUE(Erode(eroded, k));
        ASSERT_TRUE(Dilate(dilated, k));
        const QImage least = WindowReference(source, k, [](auto& v) { return v.front(); });
        const QImage most = WindowReference(source, k, [](auto& v) { return v.back(); });
        EXPECT_EQ(PixelsOf(eroded), PixelsOf(least)) << "erode " << k;
        EXPECT_EQ(PixelsOf(dilated), PixelsOf(most)) << "dilate " << k;
    }
}

TEST(ImageOpsTest, OtherFormatsAreConvertedFirst)
{
    QImage image(2, 1, QImage::Format_RGB888);
    image.setPixel(0, 0, 0xFF102030u);
    image.setPixel(1, 0, 0xFF405060u);
    ASSERT_TRUE(Mirror(image));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(PixelsOf(image), (Pixels{0xFF405060u, 0xFF102030u}));
}

}  // namespace
}  // namespace stillwave::imageops
