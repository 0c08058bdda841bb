#include "frame/FrameSurface.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <vector>

#include "support/Pixels.h"

namespace stillwave {
namespace {

using test::PixelsOf;

const QRgb kRed = qRgb(200, 10, 20);
const QRgb kGreen = qRgb(10, 210, 30);
const QRgb kBlue = qRgb(15, 25, 220);
const QRgb kWhite = qRgb(250, 250, 250);
const QRgb kGrey = qRgb(90, 90, 90);

// A surface of the given size whose pixels, row by row, are `pixels`.
FrameSurface MakeSurface(int width, int height, const std::vector<QRgb>& pixels)
{
    FrameSurface surface;
    EXPECT_TRUE(surface.EnsureSize(nullptr, 0, 0, width, height));
    for (int i = 0; i < width * height; ++i)
        surface.Image().setPixel(i % width, i / width, pixels[static_cast<std::size_t>(i)]);
    return surface;
}

FrameSurface Filled(int width, int height, QRgb color)
{
    return MakeSurface(width, height,
                       std::vector<QRgb>(static_cast<std::size_t>(width * height), color));
}

TEST(FrameSurface, EnsureSizeReusesBySizeAlone)
{
    FrameSurface surface;
    ASSERT_TRUE(surface.EnsureSize(nullptr, Rect{0, 0, 4, 3}));
    EXPECT_EQ(surface.Image().format(), QImage::Format_RGB32);
    const qint64 first = surface.Image().cacheKey();

    // Same size, other origin: the old bitmap and the old rectangle stay.
    ASSERT_TRUE(surface.EnsureSize(nullptr, 5, 6, 4, 3));
    EXPECT_EQ(surface.Image().cacheKey(), first);
    EXPECT_EQ(surface.Rectangle(), (Rect{0, 0, 4, 3}));

    // Another size: a new bitmap and the new rectangle.
    ASSERT_TRUE(surface.EnsureSize(&surface, Rect{0, 0, 5, 3}));
    EXPECT_NE(surface.Image().cacheKey(), first);
    EXPECT_EQ(surface.Rectangle(), (Rect{0, 0, 5, 3}));
    EXPECT_EQ(surface.Image().size(), QSize(5, 3));

    surface.Release();
    EXPECT_FALSE(surface.IsValid());
    EXPECT_EQ(surface.Rectangle(), Rect{});
}

TEST(FrameSurface, EnsureSizeFailsAndHoldsNothingOnUnusableRectangles)
{
    const Rect cases[] = {
        {0, 0, 0, 5}, {0, 0, 5, 0}, {10, 10, 5, 20}, {0, 0, FrameSurface::kMaxSide + 1, 1},
        {INT32_MIN, 0, INT32_MAX, 1},
    };
    for (const Rect& rect : cases) {
        FrameSurface surface;
        ASSERT_TRUE(surface.EnsureSize(nullptr, 0, 0, 2, 2));
        EXPECT_FALSE(surface.EnsureSize(nullptr, rect)) << rect.left << "," << rect.right;
        EXPECT_FALSE(surface.IsValid());
        EXPECT_EQ(surface.Rectangle(), Rect{});
    }
    FrameSurface surface;
    EXPECT_FALSE(surface.EnsureSize(nullptr, 0, 0, -3, 2));
}

TEST(FrameSurface, DrawToCopiesOneToOneWhenSizesMatch)
{
    const FrameSurface source = MakeSurface(2, 2, {kRed, kGreen, kBlue, kWhite});
    FrameSurface target = Filled(4, 3, kGrey);

    ASSERT_TRUE(source.DrawTo(target, Rect{1, 1, 3, 3}));
    EXPECT_EQ(PixelsOf(target.Image()), (std::vector<QRgb>{
                                    kGrey, kGrey, kGrey, kGrey,   //
                                    kGrey, kRed, kGreen, kGrey,   //
                                    kGrey, kBlue, kWhite, kGrey,  //
                                }));
}

TEST(FrameSurface, DrawToStretchesWithoutSmoothing)
{
    const FrameSurface source = MakeSurface(2, 1, {kRed, kBlue});
    FrameSurface target = Filled(4, 3, kGrey);

    ASSERT_TRUE(source.DrawTo(target, Rect{0, 1, 4, 3}));
    EXPECT_EQ(PixelsOf(target.Image()), (std::vector<QRgb>{
                                    kGrey, kGrey, kGrey, kGrey,  //
                                    kRed, kRed, kBlue, kBlue,    //
                                    kRed, kRed, kBlue, kBlue,    //
                                }));

    FrameSurface absent;
    EXPECT_FALSE(absent.DrawTo(target, Rect{0, 0, 4, 3}));
    EXPECT_FALSE(source.DrawTo(absent, Rect{0, 0, 2, 1}));
}

TEST(FrameSurface, CopyFromAnotherSurface)
{
    const FrameSurface small = MakeSurface(3, 2, {kRed, kGreen, kBlue,  //
                                                  kWhite, kGrey, kRed});
    // Uniform 2 x 2 blocks, so a smooth 2:1 shrink has exact colours.
    const FrameSurface blocks = MakeSurface(6, 2, {kRed, kRed, kGreen, kGreen, kBlue, kBlue,  //
                                                   kRed, kRed, kGreen, kGreen, kBlue, kBlue});
    struct Case {
        const char* name;
        const FrameSurface& source;
        bool withRect;
        Rect rect;
        int width, height;
        std::vector<QRgb> expected;
    };
    const Case cases[] = {
        // No rectangle: 1:1 from the source's top-left corner.
        {"no rectangle", small, false, {}, 2, 2, {kRed, kGreen, kWhite, kGrey}},
        // A rectangle of the surface's size: 1:1 from the rectangle's corner.
        {"same size", small, true, {1, 0, 3, 2}, 2, 2, {kGreen, kBlue, kGrey, kRed}},
        // Another size: the rectangle is shrunk into the whole surface.
        {"stretched", blocks, true, {2, 0, 6, 2}, 2, 1, {kGreen, kBlue}},
    };
    for (const Case& c : cases) {
        FrameSurface surface = Filled(c.width, c.height, kGrey);
        ASSERT_TRUE(surface.CopyFrom(&c.source, c.withRect ? &c.rect : nullptr)) << c.name;
        EXPECT_EQ(PixelsOf(surface.Image()), c.expected) << c.name;
    }

    FrameSurface absent;
    EXPECT_FALSE(absent.CopyFrom(&small, nullptr));
    FrameSurface surface = Filled(2, 2, kGrey);
    EXPECT_FALSE(surface.CopyFrom(&absent, nullptr));
}

TEST(FrameSurface, CopyFromScreenFailsWithoutAScreen)
{
    // The core tests run without a QGuiApplication, so there is no screen to read.
    FrameSurface surface = Filled(2, 2, kGrey);
    EXPECT_FALSE(surface.CopyFrom(nullptr, nullptr));
    EXPECT_EQ(PixelsOf(surface.Image()), std::vector<QRgb>(4, kGrey));
    FrameSurface absent;
    EXPECT_FALSE(absent.CopyFrom(nullptr, nullptr));
    EXPECT_FALSE(absent.IsValid());
}

}  // namespace
}  // namespace stillwave
