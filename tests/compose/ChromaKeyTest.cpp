#include "compose/ChromaKey.h"

#include "frame/FrameSurface.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "support/Pixels.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace stillwave {
namespace {

using test::Bgr;

constexpr QRgb kBefore = qRgb(7, 77, 177);  // what the composed surface held

FrameSurface Row(const std::vector<QRgb>& pixels)
{
    FrameSurface surface;
    EXPECT_TRUE(surface.EnsureSize(nullptr, 0, 0, static_cast<int>(pixels.size()), 1));
    for (std::size_t i = 0; i < pixels.size(); ++i)
        surface.Image().setPixel(static_cast<int>(i), 0, pixels[i]);
    return surface;
}

FrameSurface Filled(int width, int height, QRgb color)
{
    FrameSurface surface;
    EXPECT_TRUE(surface.EnsureSize(nullptr, 0, 0, width, height));
    surface.Image().fill(color);
    return surface;
}

std::string WritePicture(const test::TempDir& dir, const std::string& name, int side, QRgb color)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(color);
    const std::string path = dir.File(name);
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    return path;
}

ChromaKeySettings Key(std::uint32_t color, std::int32_t positive, std::int32_t negative)
{
    ChromaKeySettings settings;
    settings.enabled = true;
    settings.keyColor = color;
    settings.positive = positive;
    settings.negative = negative;
    return settings;
}

struct KeyCase {
    const char* name;
    std::uint32_t key;
    std::int32_t positive;
    std::int32_t negative;
    QRgb pixel;
    bool keyed;
};

// Keyed pixels show the grey of "no picture" without a background picture; the others show the
// frame, pure black as (1, 1, 1).
TEST(ChromaKeyTest, KeysEachPixelByItsChannelsAgainstTheTolerances)
{
    const KeyCase cases[] = {
        {"exact green, no tolerance", Bgr(0, 255, 0), 0, 0, qRgb(0, 255, 0), true},
        {"one below exact green", Bgr(0, 255, 0), 0, 0, qRgb(0, 254, 0), false},
        {"red above a zero key red", Bgr(0, 200, 0), 0, 40, qRgb(30, 170, 20), false},
        {"green within the negative", Bgr(0, 200, 0), 0, 40, qRgb(0, 170, 0), true},
        {"green at the negative edge", Bgr(0, 200, 0), 0, 40, qRgb(0, 160, 0), true},
        {"green past the negative edge", Bgr(0, 200, 0), 0, 40, qRgb(0, 159, 0), false},
        {"green above without positive", Bgr(0, 200, 0), 0, 40, qRgb(0, 201, 0), false},
        {"inside both tolerances", Bgr(10, 200, 30), 5, 5, qRgb(14, 196, 33), true},
        {"red past the positive", Bgr(10, 200, 30), 5, 5, qRgb(16, 200, 30), false},
        {"unkeyed black", Bgr(0, 255, 0), 0, 0, qRgb(0, 0, 0), false},
        {"keyed black", Bgr(0, 0, 0), 0, 0, qRgb(0, 0, 0), true},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChromaKey keying;
        const FrameSurface frame = Row({c.pixel});
        FrameSurface composed = Row({kBefore});
        ASSERT_TRUE(keying.ComposeKeyed(frame, composed, composed.Rectangle(),
                                        Key(c.key, c.positive, c.negative)));
        const QRgb shown = composed.Image().pixel(0, 0);
        if (c.keyed)
            EXPECT_EQ(shown, kNoPictureGrey);
        else if (c.pixel == qRgb(0, 0, 0))
            EXPECT_EQ(shown, qRgb(1, 1, 1));
        else
            EXPECT_EQ(shown, c.pixel);
    }
}

TEST(ChromaKeyTest, BackgroundPictureShowsThroughKeyedPixelsOnly)
{
    test::TempDir dir;
    const std::string red = WritePicture(dir, "back.png", 4, qRgb(200, 0, 0));
    ChromaKey keying;
    const FrameSurface frame = Row({qRgb(0, 255, 0), qRgb(20, 30, 40), qRgb(0, 255, 0)});
    FrameSurface composed = Row({kBefore, kBefore, kBefore});
    ChromaKeySettings settings = Key(Bgr(0, 255, 0), 0, 0);
    settings.backgroundEnabled = true;
    settings.backgroundImage = red;

    ASSERT_TRUE(keying.ComposeKeyed(frame, composed, composed.Rectangle(), settings));
    EXPECT_EQ(composed.Image().pixel(0, 0), qRgb(200, 0, 0));
    EXPECT_EQ(composed.Image().pixel(1, 0), qRgb(20, 30, 40));
    EXPECT_EQ(composed.Image().pixel(2, 0), qRgb(200, 0, 0));
}

// Without a drawable background the keyed pixels show the grey of "no picture", never the
// previous composition; a named picture that cannot be drawn is reported once, not per frame.
TEST(ChromaKeyTest, UndrawableBackgroundsShowGreyAndAreReportedOnce)
{
    test::TempDir dir;
    const std::string picture = WritePicture(dir, "back.png", 2, qRgb(200, 0, 0));
    const std::string gif = dir.File("back.gif");
    test::WriteFile(gif, test::ReadFile(picture));  // a loadable picture, but typed as gif
    test::WriteFile(dir.File("broken.png"), "not a picture");

    struct Case {
        const char* name;
        bool enabled;
        std::string path;
        int reports;
    } const cases[] = {
        {"background off", false, picture, 0},
        {"no path", true, "", 0},
        {"gif extension", true, gif, 1},
        {"missing file", true, dir.File("none.png"), 1},
        {"undecodable file", true, dir.File("broken.png"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChromaKey keying;
        std::vector<std::string> reported;
        keying.SetProblemSink([&reported](const std::string& path, const std::string& problem) {
            EXPECT_FALSE(problem.empty()) << path;
            reported.push_back(path);
        });
        const FrameSurface frame = Filled(3, 2, qRgb(0, 255, 0));
        FrameSurface composed = Filled(3, 2, kBefore);
        ChromaKeySettings settings = Key(Bgr(0, 255, 0), 0, 0);
        settings.backgroundEnabled = c.enabled;
        settings.backgroundImage = c.path;
        for (int frameNumber = 0; frameNumber < 3; ++frameNumber)
            ASSERT_TRUE(keying.ComposeKeyed(frame, composed, composed.Rectangle(), settings));
        EXPECT_EQ(composed.Image().pixel(2, 1), kNoPictureGrey);
        EXPECT_EQ(static_cast<int>(reported.size()), c.reports);
    }
}

// A picture made readable again is drawn and its problem is over; one broken again is told again.
TEST(ChromaKeyTest, ARepairedBackgroundEndsItsProblem)
{
    test::TempDir dir;
    const std::string path = dir.File("back.png");
    test::WriteFile(path, "not yet");
    ChromaKey keying;
    std::vector<std::string> problems;
    keying.SetProblemSink(
        [&problems](const std::string&, const std::string& problem) { problems.push_back(problem); });
    const FrameSurface frame = Filled(2, 2, qRgb(0, 255, 0));
    FrameSurface composed = Filled(2, 2, kBefore);
    ChromaKeySettings settings = Key(Bgr(0, 255, 0), 0, 0);
    settings.backgroundEnabled = true;
    settings.backgroundImage = path;

    ASSERT_TRUE(keying.ComposeKeyed(frame, composed, composed.Rectangle(), settings));
    WritePicture(dir, "back.png", 2, qRgb(0, 0, 200));
    ASSERT_TRUE(keying.ComposeKeyed(frame, composed, composed.Rectangle(), settings));
    EXPECT_EQ(composed.Image().pixel(1, 1), qRgb(0, 0, 200));
    test::WriteFile(path, "broken again");
    ASSERT_TRUE(keying.ComposeKeyed(frame, composed, composed.Rectangle(), settings));
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_FALSE(problems[0].empty());
    EXPECT_TRUE(problems[1].empty());
    EXPECT_FALSE(problems[2].empty());
}

// A moving object over the key leaves no trail: where it was, the next composition shows grey.
TEST(ChromaKeyTest, AMovingObjectLeavesNoTrail)
{
    ChromaKey keying;
    const QRgb key = qRgb(0, 255, 0);
    const QRgb object = qRgb(250, 200, 10);
    FrameSurface composed = Filled(4, 1, kBefore);
    const ChromaKeySettings settings = Key(Bgr(0, 255, 0), 0, 0);
    ASSERT_TRUE(keying.ComposeKeyed(Row({object, key, key, key}), composed, composed.Rectangle(),
                                    settings));
    ASSERT_TRUE(keying.ComposeKeyed(Row({key, key, object, key}), composed, composed.Rectangle(),
                                    settings));
    EXPECT_EQ(composed.Image().pixel(0, 0), kNoPictureGrey);
    EXPECT_EQ(composed.Image().pixel(2, 0), object);
}

TEST(ChromaKeyTest, FailsWithoutDrawingWhenAPartIsMissing)
{
    ChromaKey keying;
    const FrameSurface frame = Filled(2, 2, qRgb(9, 9, 9));
    FrameSurface composed = Filled(2, 2, kBefore);
    const FrameSurface none;
    FrameSurface noTarget;
    const ChromaKeySettings settings = Key(Bgr(0, 255, 0), 0, 0);

    EXPECT_FALSE(keying.ComposeKeyed(none, composed, composed.Rectangle(), settings));
    EXPECT_FALSE(keying.ComposeKeyed(frame, noTarget, Rect{0, 0, 2, 2}, settings));
    EXPECT_FALSE(keying.ComposeKeyed(frame, composed, Rect{1, 1, 1, 1}, settings));
    EXPECT_EQ(composed.Image().pixel(0, 0), kBefore);
}

// The decoded background is kept between frames, yet a file that changes or goes is noticed.
TEST(ChromaKeyTest, BackgroundPictureFollowsItsFile)
{
    test::TempDir dir;
    const std::string path = WritePicture(dir, "back.png", 2, qRgb(200, 0, 0));
    ChromaKey keying;
    FrameSurface target = Filled(4, 4, kBefore);
    const Rect whole = target.Rectangle();

    EXPECT_TRUE(keying.DrawBackgroundPicture(target, whole, path));
    EXPECT_EQ(target.Image().pixel(3, 3), qRgb(200, 0, 0));

    WritePicture(dir, "back.png", 3, qRgb(0, 0, 200));
    EXPECT_TRUE(keying.DrawBackgroundPicture(target, whole, path));
    EXPECT_EQ(target.Image().pixel(3, 3), qRgb(0, 0, 200));

    ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));
    target.Image().fill(kBefore);
    EXPECT_TRUE(keying.DrawBackgroundPicture(target, whole, path));
    EXPECT_EQ(target.Image().pixel(3, 3), kBefore);
}

TEST(ChromaKeyTest, SettingsAreReadWithTolerancesHeldToTheirRange)
{
    ConfigTree tree;
    Settings settings(tree);
    EXPECT_EQ(ChromaKeySettings::Read(settings).positive, 0);
    settings.SetNumber(SettingId::CKEnabled, 1);
    settings.SetNumber(SettingId::CKKeyColor, Bgr(1, 2, 3));
    settings.SetNumber(SettingId::CKPositive, 0xFFFFFFFFu);  // not -1: that would key nothing
    settings.SetNumber(SettingId::CKNegative, 40);
    settings.SetText(SettingId::CKBackgroundImage, "/pictures/beach.jpg");

    const ChromaKeySettings read = ChromaKeySettings::Read(settings);
    EXPECT_TRUE(read.enabled);
    EXPECT_FALSE(read.backgroundEnabled);
    EXPECT_EQ(read.keyColor, Bgr(1, 2, 3));
    EXPECT_EQ(read.positive, 255);
    EXPECT_EQ(read.negative, 40);
    EXPECT_EQ(read.backgroundImage, "/pictures/beach.jpg");
}

}  // namespace
}  // namespace stillwave
