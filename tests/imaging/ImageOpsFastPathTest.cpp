/*
 * Builds a list of named operation pairs, the production call and its reference twin, and runs
 * both on copies of the same pictures before comparing sizes and pixels. The pictures come from
 * seeded generators, so a failing case repeats. The suite is parameterized by one flag, written to
 * a global that the production code reads to choose its vector width. That global is set before
 * and reset after each test. A second test sweeps one operation over its contrast range, using a
 * ramp in place of random pictures.
 */
#include "imaging/ImageOps.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "ImageOpsReference.h"
#include "imaging/PixelLanes.h"
#include "support/Pixels.h"

// Every operation against its plain per-pixel reference, on random pictures whose widths are not
// a multiple of the vector width (and one pixel wide), with random alpha, so the vector loops,
// their leftover pixels and the edges are all held to the reference pixel for pixel: with the
// widest vectors the processor has, and again with the baseline's.
namespace stillwave::imageops {
namespace {

using test::PixelsOf;

// `span` below 256 draws the channels from a narrow range: many equal samples per window.
QImage RandomPicture(int width, int height, unsigned seed, int span)
{
    std::mt19937 engine(seed);
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // A span of 256 gives 0..255, while a span of 5 gives just 90..94, which fills a
            // filter window with ties.
            const auto channel = [&] { return std::uint32_t(engine() % span + (span < 256 ? 90 : 0)); };
            // The language does not fix the order in which these draws happen, so another compiler
            // may build a different picture. That does no harm, because both sides of a comparison
            // start from copies of the same one.
            row[x] = (engine() & 0xFF000000u) | channel() << 16 | channel() << 8 | channel();
        }
    }
    return image;
}

// Both callables change the image in place and return whether they succeeded, so one loop can
// drive operations with different parameters.
struct Case {
    std::string name;
    std::function<bool(QImage&)> fast;
    std::function<bool(QImage&)> reference;
};

std::vector<Case> Cases()
{
    namespace ref = reference;
    // Captureless lambdas work out sizes from the image they are given, since the list is built
    // once and used for pictures of many sizes. "Crop inner" never becomes empty: for a 1x1
    // picture the offsets 1/3 and 1/2 are both 0.
    std::vector<Case> cases = {
        {"Mirror", [](QImage& i) { return Mirror(i); }, [](QImage& i) { return ref::Mirror(i); }},
        {"Flip", [](QImage& i) { return Flip(i); }, [](QImage& i) { return ref::Flip(i); }},
        {"Grayscale", [](QImage& i) { return Grayscale(i); }, [](QImage& i) { return ref::Grayscale(i); }},
        {"Negative", [](QImage& i) { return Negative(i); }, [](QImage& i) { return ref::Negative(i); }},
        {"Dither Floyd-Steinberg", [](QImage& i) { return Dither(i, DitherMethod::ErrorDiffusion); },
         [](QImage& i) { return ref::Dither(i, DitherMethod::ErrorDiffusion); }},
        {"Dither ordered", [](QImage& i) { return Dither(i, DitherMethod::Ordered); },
         [](QImage& i) { return ref::Dither(i, DitherMethod::Ordered); }},
        {"Colorize", [](QImage& i) { return Colorize(i, 200, 90); },
         [](QImage& i) { return ref::Colorize(i, 200, 90); }},
        {"Crop full", [](QImage& i) { return Crop(i, 0, 0, i.width(), i.height()); },
         [](QImage& i) { return ref::Crop(i, 0, 0, i.width(), i.height()); }},
        {"Crop inner", [](QImage& i) { return Crop(i, i.width() / 3, i.height() / 2, i.width(), i.height()); },
         [](QImage& i) { return ref::Crop(i, i.width() / 3, i.height() / 2, i.width(), i.height()); }},
    };
    // Multiples of 90 take the exact quarter-turn path in the reference, and the other angles take
    // its free rotation. 359.99 is a turn so slight that small coordinate errors would show.
    for (double angle : {90.0, 180.0, 270.0, 30.0, 45.0, 123.4, 359.99}) {
        cases.push_back({"Rotate " + std::to_string(angle), [angle](QImage& i) { return Rotate(i, angle); },
                         [angle](QImage& i) { return ref::Rotate(i, angle); }});
    }
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 2}, {3, 1}, {1, 3}, {2, 3}};  // width, height factors / 2
    for (const auto& size : sizes) {
        const int fx = size.first, fy = size.second;
        // The target size depends on the picture, so it is worked out when the case runs. The fy -
        // 1 term pushes some widths off the plain ratio: 13x11 with factors {1, 3} becomes 6 + 2 =
        // 8 wide and 33 / 2 = 16 high. The lower limit of 1 is needed because a 1-pixel side
        // halves to 0.
        const auto to = [fx, fy](const QImage& i) { return QSize(std::max(1, i.width() * fx / 2 + fy - 1),
                                                                 std::max(1, i.height() * fy / 2)); };
        cases.push_back({"Resample " + std::to_string(fx) + "/2 " + std::to_string(fy) + "/2",
                         [to](QImage& i) { const QSize s = to(i); return Resample(i, s.width(), s.height()); },
                         [to](QImage& i) { const QSize s = to(i); return ref::Resample(i, s.width(), s.height()); }});
    }
    cases.push_back({"Resample 1:1", [](QImage& i) { return Resample(i, i.width(), i.height()); },
                     [](QImage& i) { return ref::Resample(i, i.width(), i.height()); }});
    // 0 and 1000 are the ends of the accepted range. The fixed seed 5 means both sides must also
    // use up the random sequence in the same pixel order.
    for (int level : {0, 1, 100, 1000}) {
        cases.push_back({"Noise " + std::to_string(level), [level](QImage& i) { return Noise(i, level, 5); },
                         [level](QImage& i) { return ref::Noise(i, level, 5); }});
    }
    for (double gamma : {0.45, 1.0, 2.2, 10.0}) {
        cases.push_back({"Gamma " + std::to_string(gamma), [gamma](QImage& i) { return Gamma(i, gamma); },
                         [gamma](QImage& i) { return ref::Gamma(i, gamma); }});
    }
    const int shifts[][3] = {{20, -40, 60}, {255, -255, 0}, {-1, 1, 128}};
    // Capturing s by value copies the whole three-element array into each closure, so the closures
    // stay valid after this function returns.
    for (const auto& s : shifts) {
        cases.push_back({"Shift " + std::to_string(s[0]) + ' ' + std::to_string(s[1]) + ' ' + std::to_string(s[2]),
                         [s](QImage& i) { return Shift(i, s[0], s[1], s[2]); },
                         [s](QImage& i) { return ref::Shift(i, s[0], s[1], s[2]); }});
    }
    for (int level : {0, 1, 128, 255}) {
        cases.push_back({"Threshold " + std::to_string(level), [level](QImage& i) { return Threshold(i, level); },
                         [level](QImage& i) { return ref::Threshold(i, level); }});
    }
    // Contrast 128 is a scale of one and 0 flattens the picture, so the pairs include no scaling,
    // a full flattening, and both directions of level.
    const int lightens[][2] = {{80, 128}, {80, 150}, {-255, 0}, {255, 255}, {-30, 1}, {7, 129}};
    for (const auto& l : lightens) {
        cases.push_back({"Lighten " + std::to_string(l[0]) + ' ' + std::to_string(l[1]),
                         [l](QImage& i) { return Lighten(i, l[0], l[1]); },
                         [l](QImage& i) { return ref::Lighten(i, l[0], l[1]); }});
    }
    // The window references return a new image in place of a success flag, so the wrapper assigns
    // it and reports true.
    for (int k : {2, 3, 4, 8}) {
        cases.push_back({"Median " + std::to_string(k), [k](QImage& i) { return Median(i, k); },
                         [k](QImage& i) { i = ref::MedianReference(i, k); return true; }});
    }
    // Odd and even sizes are mixed because an even window is off-centre, and the sizes fall on
    // both sides of 8 and 16. On the small pictures a window of 20 reaches past all edges at once.
    for (int k : {2, 3, 4, 5, 7, 8, 9, 16, 17, 20}) {
        cases.push_back({"Erode " + std::to_string(k), [k](QImage& i) { return Erode(i, k); },
                         [k](QImage& i) { i = ref::ErodeReference(i, k); return true; }});
        cases.push_back({"Dilate " + std::to_string(k), [k](QImage& i) { return Dilate(i, k); },
                         [k](QImage& i) { i = ref::DilateReference(i, k); return true; }});
    }
    return cases;
}

class ImageOpsFastPathTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { detail::gBaselineLanesOnly = GetParam(); }
    // The flag is global, so leaving it set would force the baseline lanes on whatever test runs
    // next in this process.
    void TearDown() override { detail::gBaselineLanesOnly = false; }
};

TEST_P(ImageOpsFastPathTest, EveryOperationMatchesThePerPixelReference)
{
    // Width 64 divides evenly into 4, 8 or 16 pixels, while 67 and 33 leave a remainder and the
    // narrowest widths may never fill a vector. The third number is the channel span.
    const struct {
        int width, height, span;
    } pictures[] = {
        {1, 1, 256}, {1, 23, 256}, {23, 1, 256}, {2, 9, 256}, {3, 5, 256}, {5, 3, 256},
        {7, 4, 256}, {13, 11, 256}, {17, 8, 5}, {33, 6, 256}, {67, 5, 256}, {64, 4, 256},
        {45, 26, 7},
    };
    const std::vector<Case> cases = Cases();
    // The seed restarts at the same value for both parameter runs, so the widest and the baseline
    // lanes see identical pictures.
    unsigned seed = 100;
    for (const auto& p : pictures) {
        const QImage source = RandomPicture(p.width, p.height, ++seed, p.span);
        for (const Case& c : cases) {
            // copy() makes deep copies, so an in-place operation cannot alter the source used by
            // the next case.
            QImage fast = source.copy(), expected = source.copy();
            ASSERT_TRUE(c.reference(expected)) << c.name;
            ASSERT_TRUE(c.fast(fast)) << c.name << ' ' << p.width << 'x' << p.height;
            // Sizes are compared with ASSERT before the pixels, since rotation, resampling and
            // cropping can change them.
            ASSERT_EQ(fast.size(), expected.size()) << c.name << ' ' << p.width << 'x' << p.height;
            EXPECT_EQ(PixelsOf(fast), PixelsOf(expected)) << c.name << ' ' << p.width << 'x' << p.height;
        }
    }
}

// Lighten computes its rounding in 16-bit lanes rather than from a table: every channel value
// under every contrast, at the levels that clamp at either end and those that do not.
TEST_P(ImageOpsFastPathTest, LightenMatchesTheReferenceForEveryValueAndContrast)
{
    // Each channel takes all 256 values once: red rises, green falls, and blue steps by 7, which
    // is odd and so repeats no value modulo 256. Alpha varies as well, so a result that disturbs
    // it is noticed.
    QImage ramp(256, 1, QImage::Format_ARGB32);
    for (int c = 0; c < 256; ++c)
        ramp.setPixel(c, 0, qRgba(c, 255 - c, (c * 7) & 0xFF, c ^ 0x5A));
    for (int contrast = 0; contrast <= 255; ++contrast) {
        for (int level : {-255, -128, -1, 0, 1, 80, 127, 255}) {
            QImage fast = ramp.copy(), expected = ramp.copy();
            ASSERT_TRUE(reference::Lighten(expected, level, contrast));
            ASSERT_TRUE(Lighten(fast, level, contrast));
            ASSERT_EQ(PixelsOf(fast), PixelsOf(expected)) << "level " << level << " contrast " << contrast;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lanes, ImageOpsFastPathTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             // The parameter is the value given to gBaselineLanesOnly, so true
                             // names the baseline run.
                             return info.param ? "Baseline" : "Widest";
                         });

}  // namespace
}  // namespace stillwave::imageops
