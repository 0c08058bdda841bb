#include "frame/DibImage.h"

#include "frame/FrameSurface.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <vector>

namespace stillwave {
namespace {

using test::Bgr;

QRgb ToRgb(std::uint32_t bgr)
{
    return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

FrameSurface MakeSurface(int width, int height, const std::vector<std::uint32_t>& pixels)
{
    FrameSurface surface;
    EXPECT_TRUE(surface.EnsureSize(nullptr, 0, 0, width, height));
    for (int i = 0; i < width * height; ++i)
        surface.Image().setPixel(i % width, i / width, ToRgb(pixels[static_cast<std::size_t>(i)]));
    return surface;
}

FrameSurface Filled(int width, int height, std::uint32_t color)
{
    return MakeSurface(width, height,
                       std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), color));
}

std::vector<std::uint32_t> PixelsOf(const FrameSurface& surface)
{
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < surface.Height(); ++y) {
        for (int x = 0; x < surface.Width(); ++x) {
            const QRgb p = surface.Image().pixel(x, y);
            pixels.push_back(Bgr(qRed(p), qGreen(p), qBlue(p)));
        }
    }
    return pixels;
}

DibImage MakeImage(int width, int height, const std::vector<std::uint32_t>& pixels)
{
    DibImage image;
    EXPECT_TRUE(image.CreateFromSurface(MakeSurface(width, height, pixels)));
    return image;
}

std::uint32_t U32At(const std::uint8_t* at)
{
    return at[0] | (at[1] << 8) | (at[2] << 16) | (std::uint32_t{at[3]} << 24);
}

TEST(DibImage, HeaderAndRowsAreLaidOutExactly)
{
    const std::uint32_t a = Bgr(1, 2, 3), b = Bgr(4, 5, 6), c = Bgr(7, 8, 9);
    const std::uint32_t d = Bgr(10, 11, 12), e = Bgr(13, 14, 15), f = Bgr(16, 17, 18);
    const DibImage image = MakeImage(3, 2, {a, b, c, d, e, f});

    const std::uint8_t* block = image.Block();
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(image.BlockSize(), 40u + 24u);
    EXPECT_EQ(image.Stride(), 12u);
    const std::uint32_t header[] = {40, 3, 2, 1 | (24u << 16), 0, 24, 0, 0, 0, 0};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(U32At(block + 4 * i), header[i]) << "header word " << i;
    const DibInfoHeader decoded = image.Header();
    EXPECT_EQ(decoded.planes, 1);
    EXPECT_EQ(decoded.bitCount, 24);
    EXPECT_EQ(decoded.imageSize, 24u);

    // Bottom row first, blue-green-red, two zero pad bytes after each row.
    const std::vector<std::uint8_t> rows(block + 40, block + 64);
    EXPECT_EQ(rows, (std::vector<std::uint8_t>{12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0,  //
                                               3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0}));
    EXPECT_EQ(image.Pixel(0, 0), a);
    EXPECT_EQ(image.Pixel(2, 1), f);

    const QImage bitmap = image.ToDeviceBitmap();
    EXPECT_EQ(bitmap.format(), QImage::Format_RGB32);
    EXPECT_EQ(bitmap.pixel(1, 0), ToRgb(b));
    EXPECT_EQ(bitmap.pixel(0, 1), ToRgb(d));
}

TEST(DibImage, UnusableSizesFailAndLeaveTheImageEmpty)
{
    const std::int32_t sizes[][2] = {
        {0, 5}, {5, 0}, {-1, 3}, {DibImage::kMaxSide + 1, 1}, {1, DibImage::kMaxSide + 1},
    };
    for (const auto& size : sizes) {
        DibImage image = MakeImage(1, 1, {Bgr(9, 9, 9)});
        EXPECT_FALSE(image.Create(size[0], size[1])) << size[0] << "x" << size[1];
        EXPECT_TRUE(image.IsEmpty());
        EXPECT_EQ(image.Block(), nullptr);
    }

    DibImage image = MakeImage(1, 1, {Bgr(9, 9, 9)});
    EXPECT_FALSE(image.CreateFromBitmap(QImage()));
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_FALSE(image.CreateFromSurface(FrameSurface()));

    // An empty image draws nothing.
    FrameSurface target = Filled(2, 2, Bgr(5, 5, 5));
    EXPECT_FALSE(image.Draw(target, nullptr, false));
    EXPECT_FALSE(image.DrawCached(&target, nullptr));
    EXPECT_FALSE(image.DrawTranslucent(target, Rect{0, 0, 1, 1}, 0, false));
    image.SetTransparent(true);
    EXPECT_FALSE(image.BuildMask(nullptr, nullptr));
    EXPECT_EQ(PixelsOf(target), std::vector<std::uint32_t>(4, Bgr(5, 5, 5)));
}

TEST(DibImage, KeyTestUsesEachChannelsTolerances)
{
    struct Case {
        std::uint32_t key;
        std::int32_t positive, negative;
        std::uint32_t pixel;
        bool keyed;
    };
    const Case cases[] = {
        {Bgr(10, 200, 30), 5, 5, Bgr(14, 196, 33), true},
        {Bgr(10, 200, 30), 5, 5, Bgr(16, 200, 30), false},
        {Bgr(10, 200, 30), 5, 5, Bgr(5, 195, 35), true},  // both bounds are inside
        {Bgr(10, 200, 30), 5, 5, Bgr(10, 200, 36), false},
        {Bgr(10, 200, 30), 0, 0, Bgr(10, 200, 30), true},
        {Bgr(10, 200, 30), 0, 0, Bgr(10, 201, 30), false},
        {Bgr(10, 200, 30), 0, 0, Bgr(9, 200, 30), false},
        // Tolerances apply to every channel: red 30 lies above the key's red 0.
        {Bgr(0, 200, 0), 0, 40, Bgr(30, 170, 20), false},
        {Bgr(0, 200, 0), 0, 40, Bgr(0, 170, 0), true},
        {Bgr(0, 200, 0), 0, 40, Bgr(0, 201, 0), false},
        // Tolerances reaching past 0 or 255 do not wrap.
        {Bgr(250, 5, 128), 100, 100, Bgr(255, 0, 30), true},
        {Bgr(250, 5, 128), INT32_MAX, INT32_MAX, Bgr(0, 255, 0), true},
    };
    for (const Case& c : cases) {
        DibImage image = MakeImage(1, 1, {c.pixel});
        image.SetTransparent(true);
        image.SetKeyColor(c.key);
        image.SetPositiveTolerance(c.positive);
        image.SetNegativeTolerance(c.negative);
        ASSERT_TRUE(image.BuildMask(nullptr, nullptr));
        const QRgb expectedMask = c.keyed ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        EXPECT_EQ(image.Mask().pixel(0, 0), expectedMask) << std::hex << c.pixel;
        EXPECT_EQ(image.Pixel(0, 0), c.keyed ? 0u : c.pixel) << std::hex << c.pixel;
    }

    DibImage opaque = MakeImage(1, 1, {Bgr(1, 2, 3)});
    EXPECT_FALSE(opaque.BuildMask(nullptr, nullptr));
    EXPECT_TRUE(opaque.Mask().isNull());
}

TEST(DibImage, MaskFromALargerSourceChangesOnlyTheImagesOwnPixels)
{
    const std::uint32_t key = Bgr(0, 255, 0);
    DibImage image = MakeImage(1, 1, {Bgr(0, 0, 0)});
    image.SetTransparent(true);
    image.SetKeyColor(key);
    const FrameSurface source = MakeSurface(3, 2, {Bgr(7, 7, 7), key, key,  //
                                                   key, Bgr(7, 7, 7), key});
    ASSERT_TRUE(image.BuildMask(nullptr, &source.Image()));
    EXPECT_EQ(image.Mask().size(), QSize(3, 2));
    EXPECT_EQ(image.Mask().pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.Mask().pixel(1, 1), qRgb(0, 0, 0));
    EXPECT_EQ(image.Pixel(0, 0), Bgr(1, 1, 1));  // not keyed in the source, pure black lifted
}

TEST(DibImage, TransparentDrawKeepsTargetUnderKeyAndLiftsOpaqueBlack)
{
    const std::uint32_t key = Bgr(10, 200, 30), color = Bgr(120, 60, 30);
    const std::uint32_t grey = Bgr(50, 60, 70), lifted = Bgr(1, 1, 1);
    const std::vector<std::uint32_t> expected = {grey, grey, grey,   grey,  grey,  //
                                                 grey, grey, lifted, color, grey};
    for (const bool cached : {false, true}) {
        DibImage image = MakeImage(3, 1, {key, Bgr(0, 0, 0), color});
        image.SetTransparent(true);
        image.SetKeyColor(key);
        FrameSurface target = Filled(5, 2, grey);
        Rect rect{1, 1, 4, 2};
        ASSERT_TRUE(cached ? image.DrawCached(&target, &rect) : image.Draw(target, &rect, false));
        EXPECT_EQ(PixelsOf(target), expected) << (cached ? "cached" : "direct");
        EXPECT_EQ(rect, (Rect{1, 1, 4, 2}));
        EXPECT_EQ(image.Pixel(0, 0), 0u);  // the image itself is black where transparent
    }

    // Stretched: the keyed end still shows the target, the opaque end the image.
    DibImage image = MakeImage(2, 1, {key, color});
    image.SetTransparent(true);
    image.SetKeyColor(key);
    FrameSurface target = Filled(4, 1, grey);
    Rect rect{0, 0, 4, 1};
    ASSERT_TRUE(image.Draw(target, &rect, true));
    EXPECT_EQ(PixelsOf(target)[0], grey);
    EXPECT_EQ(PixelsOf(target)[3], color);
}

TEST(DibImage, OpaqueDrawPlacesAndReportsTheRectangle)
{
    const std::uint32_t a = Bgr(200, 0, 0), b = Bgr(0, 0, 200), g = Bgr(40, 40, 40);
    struct Case {
        const char* name;
        bool withRect;
        Rect rect;
        bool stretch;
        Rect after;
        std::vector<std::uint32_t> pixels;
    };
    const Case cases[] = {
        {"1:1 at the corner", true, {1, 1, 9, 9}, false, {1, 1, 3, 2}, {g, g, g, g, g, a, b, g}},
        {"own rectangle", false, {}, true, {}, {a, b, g, g, g, g, g, g}},
        {"stretch, own size", true, {0, 0, 2, 1}, true, {0, 0, 2, 1}, {a, b, g, g, g, g, g, g}},
        // Stretched smoothly: the middle blends, the outer columns keep their colour.
        {"stretched", true, {0, 0, 4, 2}, true, {0, 0, 4, 2}, {}},
    };
    for (const Case& c : cases) {
        DibImage image = MakeImage(2, 1, {a, b});
        FrameSurface target = Filled(4, 2, g);
        Rect rect = c.rect;
        ASSERT_TRUE(image.Draw(target, c.withRect ? &rect : nullptr, c.stretch)) << c.name;
        EXPECT_EQ(rect, c.after) << c.name;
        const auto pixels = PixelsOf(target);
        if (!c.pixels.empty()) {
            EXPECT_EQ(pixels, c.pixels) << c.name;
            continue;
        }
        for (const int row : {0, 4}) {
            EXPECT_EQ(pixels[row], a) << c.name;
            EXPECT_EQ(pixels[row + 3], b) << c.name;
            EXPECT_NE(pixels[row + 1], a) << c.name;
        }
    }
}

TEST(DibImage, DrawTranslucentWeighsImageAgainstTarget)
{
    // Image (key green, I); background B = (10, 20, 30); I = (200, 100, 50).
    const std::uint32_t key = Bgr(0, 255, 0), image = Bgr(200, 100, 50), back = Bgr(10, 20, 30);
    struct Case {
        std::int32_t translucency;
        bool transparent;
        std::int32_t left;  // of the 2 x 1 rectangle on a 4 x 1 target
        std::vector<std::uint32_t> expected;
    };
    // T = 0: w = 1, each channel (I x 255 + B) >> 8. T = 5000: w = inverse = 128.
    const std::uint32_t keyAt0 = Bgr(0, 254, 0), imageAt0 = Bgr(199, 99, 49);
    const std::uint32_t keyAt5000 = Bgr(5, 137, 15), imageAt5000 = Bgr(105, 60, 40);
    const Case cases[] = {
        {0, false, 1, {back, keyAt0, imageAt0, back}},
        {5000, false, 1, {back, keyAt5000, imageAt5000, back}},
        {10000, false, 1, {back, back, back, back}},
        {0, true, 1, {back, back, imageAt0, back}},
        {5000, true, 1, {back, back, imageAt5000, back}},
        {10000, true, 1, {back, back, back, back}},
        // Out-of-range translucency is held to 0..10000.
        {20000, false, 1, {back, back, back, back}},
        {-100, false, 1, {back, keyAt0, imageAt0, back}},
        // A rectangle partly off the target: only the overlap is drawn.
        {0, false, -1, {imageAt0, back, back, back}},
        {0, false, 3, {back, back, back, keyAt0}},
    };
    for (const Case& c : cases) {
        DibImage dib = MakeImage(2, 1, {key, image});
        if (c.transparent) {
            dib.SetTransparent(true);
            dib.SetKeyColor(key);
            ASSERT_TRUE(dib.BuildMask(nullptr, nullptr));
        }
        FrameSurface target = Filled(4, 1, back);
        const Rect rect{c.left, 0, c.left + 2, 1};
        ASSERT_TRUE(dib.DrawTranslucent(target, rect, c.translucency, false));
        EXPECT_EQ(PixelsOf(target), c.expected)
            << "T " << c.translucency << (c.transparent ? " transparent" : " opaque") << " at "
            << c.left;
    }
}

TEST(DibImage, StretchedTranslucentCacheFollowsTheRectangleBy8Pixels)
{
    // A uniform picture stays exact under a smooth stretch; T = 0 on black gives (I x 255) >> 8.
    const std::uint32_t back = Bgr(0, 0, 0), drawn = Bgr(199, 99, 49);
    DibImage image = MakeImage(1, 1, {Bgr(200, 100, 50)});
    FrameSurface target = Filled(16, 1, back);
    ASSERT_TRUE(image.DrawTranslucent(target, Rect{0, 0, 3, 1}, 0, true));
    EXPECT_EQ(PixelsOf(target)[2], drawn);
    EXPECT_EQ(PixelsOf(target)[3], back);

    // 7 wider: the 3-pixel cache is kept, so only its width is drawn.
    target.Image().fill(Qt::black);
    ASSERT_TRUE(image.DrawTranslucent(target, Rect{0, 0, 10, 1}, 0, true));
    EXPECT_EQ(PixelsOf(target)[2], drawn);
    EXPECT_EQ(PixelsOf(target)[3], back);

    // 8 wider: the cache is made again at the rectangle's size.
    target.Image().fill(Qt::black);
    ASSERT_TRUE(image.DrawTranslucent(target, Rect{0, 0, 11, 1}, 0, true));
    EXPECT_EQ(PixelsOf(target)[10], drawn);
    EXPECT_EQ(PixelsOf(target)[11], back);
}

}  // namespace
}  // namespace stillwave
