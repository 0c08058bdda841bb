#include "compose/MotionDetector.h"

#include "frame/FrameSurface.h"
#include "compose/MotionGrid.h"
#include "compose/WaveSound.h"
#include "compose/SoundPlayer.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QSoundEffect>

#include <string>
#include <vector>

namespace stillwave {
namespace {

FrameSurface Grey(int width, int height, int level)
{
    FrameSurface surface;
    EXPECT_TRUE(surface.EnsureSize(nullptr, 0, 0, width, height));
    surface.Image().fill(qRgb(level, level, level));
    return surface;
}

class RecordingSound : public SoundPlayer {
public:
    bool Play(const std::string& path) override
    {
        played.push_back(path);
        return true;
    }
    std::vector<std::string> played;
};

// A grey level of 100 settles at 97 under the truncating update: (300 + 8 x 97) / 11 = 97.
constexpr std::int32_t kSettledAt100 = 97;

void Settle(MotionGrid& grid, const FrameSurface& frame)
{
    MotionMeasures measures;
    for (int i = 0; i < 60; ++i)
        grid.Measure(frame.Image(), frame.Rectangle(), measures);
}

TEST(MotionGridTest, HasACellPerSamplePointAndOneRowAndColumnToSpare)
{
    const struct {
        int width, height;
        std::size_t cells;
    } cases[] = {{320, 240, 33 * 25}, {640, 480, 65 * 49}, {325, 245, 33 * 25}, {9, 9, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(MotionGrid::CellCountFor(c.width, c.height), c.cells);
        MotionGrid grid;
        MotionMeasures measures;
        const FrameSurface frame = Grey(c.width, c.height, 55);
        EXPECT_EQ(grid.Measure(frame.Image(), frame.Rectangle(), measures),
                  MotionGrid::Outcome::Rebuilt);
        EXPECT_EQ(grid.CellCount(), c.cells);
    }
}

TEST(MotionGridTest, StartsEachCellAtItsFirstRunningUpdateAndSettlesAtAThird)
{
    MotionGrid grid;
    MotionMeasures measures;
    FrameSurface frame = Grey(320, 240, 100);
    frame.Image().setPixel(10, 0, qRgb(255, 255, 255));  // the second point of the first row
    ASSERT_EQ(grid.Measure(frame.Image(), frame.Rectangle(), measures),
              MotionGrid::Outcome::Rebuilt);
    EXPECT_EQ(grid.Cells()[0], 300 / 11);
    EXPECT_EQ(grid.Cells()[1], 765 / 11);
    // Points are numbered row by row, 32 to a row: the second row starts at cell 32.
    EXPECT_EQ(grid.Cells()[32], 300 / 11);
    EXPECT_EQ(grid.Cells()[32 * 24 - 1], 300 / 11);
    EXPECT_EQ(grid.Cells()[32 * 24], 0);  // a spare cell

    Settle(grid, frame);
    EXPECT_EQ(grid.Cells()[0], kSettledAt100);
    ASSERT_EQ(grid.Measure(frame.Image(), frame.Rectangle(), measures),
              MotionGrid::Outcome::Compared);
    EXPECT_EQ(measures.brightness, 0.0f);
    EXPECT_EQ(measures.motion, 0.0f);
}

// Every point brighter by 60 in each channel: each cell rises by 17 from 97 (about 180 / 11),
// so the brightness measure is 17 x 125 and cancels the motion measure.
TEST(MotionGridTest, LightSwitchReadsAsBrightnessNotMotion)
{
    MotionGrid grid;
    Settle(grid, Grey(320, 240, 100));
    const FrameSurface brighter = Grey(320, 240, 160);
    MotionMeasures measures;
    ASSERT_EQ(grid.Measure(brighter.Image(), brighter.Rectangle(), measures),
              MotionGrid::Outcome::Compared);
    EXPECT_FLOAT_EQ(measures.brightness, 2125.0f);
    EXPECT_NEAR(measures.brightness, 2045.0f, 100.0f);
    EXPECT_EQ(measures.motion, 0.0f);
}

// Five of a 10 x 10 grid's points change; a change of 10 or less is no motion, though it still
// counts towards the brightness.
TEST(MotionGridTest, IgnoresChangesOfTenOrLessForMotion)
{
    const struct {
        int level;  // 3 x level + 8 x 97, over 11, minus 97
        int change;
        float brightness;
        float motion;
    } cases[] = {
        {134, 10, 62.5f, 0.0f},
        {61, -10, 62.5f, 0.0f},
        // M = 137.5 damped by B = 68.75: x (1000 - 137.5) / 1000 = 118.59375; then B is
        // damped by it: x (1000 - 237.1875) / 1000 = 52.443359375.
        {138, 11, 52.443359375f, 118.59375f},
        {57, -11, 52.443359375f, 118.59375f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        MotionGrid grid;
        FrameSurface frame = Grey(100, 100, 100);
        Settle(grid, frame);
        for (int x = 0; x < 50; x += 10)
            frame.Image().setPixel(x, 0, qRgb(c.level, c.level, c.level));
        MotionMeasures measures;
        grid.Measure(frame.Image(), frame.Rectangle(), measures);
        EXPECT_EQ(grid.Cells()[0], kSettledAt100 + c.change);
        EXPECT_NEAR(measures.brightness, c.brightness, 1e-3);
        EXPECT_NEAR(measures.motion, c.motion, 1e-3);
    }
}

// Points outside the picture count in n. Here half of them rise by 11: M = 550 / 100 x 250,
// B = half that; B over 500 turns the damping factor negative.
TEST(MotionGridTest, CountsUnreadablePointsAndDampsBelowZero)
{
    MotionGrid grid;
    FrameSurface frame = Grey(50, 100, 100);
    const Rect wider{0, 0, 100, 100};
    MotionMeasures measures;
    for (int i = 0; i < 60; ++i)
        grid.Measure(frame.Image(), wider, measures);
    frame.Image().fill(qRgb(138, 138, 138));
    ASSERT_EQ(grid.Measure(frame.Image(), wider, measures), MotionGrid::Outcome::Compared);
    EXPECT_FLOAT_EQ(measures.brightness, 687.5f);
    EXPECT_FLOAT_EQ(measures.motion, -515.625f);  // 1375 x (1000 - 1375) / 1000
    EXPECT_EQ(grid.Cells()[5], 0);  // first point right of the picture: never read
}

TEST(MotionGridTest, StrongMotionCancelsBrightness)
{
    const MotionMeasures strong = MeasuresFromSums(40 * 100, 0, 100);  // M = 10000
    EXPECT_EQ(strong.brightness, 0.0f);
    EXPECT_EQ(strong.motion, 10000.0f);
    const MotionMeasures none = MeasuresFromSums(0, 0, 0);
    EXPECT_EQ(none.motion, 0.0f);
}

class MotionDetectorTest : public ::testing::Test {
protected:
    MotionDetectorTest() : settings_(tree_), detector_(tree_, &sound_)
    {
        settings_.SetNumber(SettingId::MotionEnabled, 1);
        detector_.SetMeterListener([this](int b, int m) { heard_.push_back({b, m}); });
    }

    bool Detect(const FrameSurface& frame)
    {
        return detector_.DetectMotion(&frame, frame.Rectangle());
    }

    // Alternating dark and light frames: every one of them is motion once warmed up.
    std::vector<bool> Flicker(int frames)
    {
        std::vector<bool> reported;
        for (int i = 0; i < frames; ++i)
            reported.push_back(Detect(i % 2 ? light_ : dark_));
        return reported;
    }

    ConfigTree tree_;
    Settings settings_;
    RecordingSound sound_;
    MotionDetector detector_;
    std::vector<std::pair<int, int>> heard_;
    const FrameSurface dark_ = Grey(320, 240, 20);
    const FrameSurface light_ = Grey(320, 240, 230);
};

TEST_F(MotionDetectorTest, ReportsNothingDuringTheWarmUp)
{
    // The frame that makes the grid, then ten measured frames, report nothing.
    std::vector<bool> expected(11, false);
    expected.push_back(true);
    expected.push_back(true);
    EXPECT_EQ(Flicker(13), expected);

    detector_.ResetMotion();
    EXPECT_EQ(detector_.WarmUpCount(), 0u);
    EXPECT_EQ(heard_.back(), std::make_pair(0, 0));
    std::vector<bool> afterReset(10, false);
    afterReset.push_back(true);
    EXPECT_EQ(Flicker(11), afterReset);

    // Another frame size makes a new grid and starts again.
    EXPECT_FALSE(Detect(Grey(640, 480, 20)));
    EXPECT_EQ(detector_.Grid().CellCount(), 65u * 49u);
    EXPECT_EQ(detector_.WarmUpCount(), 0u);
}

TEST_F(MotionDetectorTest, LightSwitchIsReportedThroughTheBrightnessTest)
{
    const FrameSurface room = Grey(320, 240, 100);
    for (int i = 0; i < 60; ++i)
        EXPECT_FALSE(Detect(room));
    EXPECT_EQ(heard_.back(), std::make_pair(0, 0));

    EXPECT_TRUE(Detect(Grey(320, 240, 160)));
    EXPECT_EQ(detector_.BrightnessMeter(), 1000);  // 2125, held to the meter's range
    EXPECT_EQ(detector_.MotionMeter(), 0);
}

TEST_F(MotionDetectorTest, ThresholdsOfAThousandSwitchTheirTestsOff)
{
    settings_.SetNumber(SettingId::SenseMotion, 1000);
    settings_.SetNumber(SettingId::SenseBright, 1000);
    for (const bool reported : Flicker(30))
        EXPECT_FALSE(reported);
    EXPECT_GT(detector_.BrightnessMeter(), 0);

    settings_.SetNumber(SettingId::SenseBright, 999);
    EXPECT_TRUE(Detect(dark_));
}

TEST_F(MotionDetectorTest, OffOrWithoutAFrameItOnlyZeroesTheMeters)
{
    Flicker(12);
    ASSERT_GT(detector_.BrightnessMeter(), 0);
    const std::size_t cells = detector_.Grid().CellCount();

    EXPECT_FALSE(detector_.DetectMotion(nullptr, Rect{0, 0, 320, 240}));
    EXPECT_EQ(heard_.back(), std::make_pair(0, 0));

    Flicker(1);
    settings_.SetNumber(SettingId::MotionEnabled, 0);
    EXPECT_FALSE(Detect(light_));
    EXPECT_EQ(detector_.BrightnessMeter(), 0);
    EXPECT_EQ(detector_.Grid().CellCount(), cells);  // the reference is kept
}

TEST_F(MotionDetectorTest, PlaysTheMotionSoundOnReportedMotionWhenEnabled)
{
    Flicker(13);
    EXPECT_TRUE(sound_.played.empty());  // sound off by default

    settings_.SetNumber(SettingId::EnableMotionSound, 1);
    settings_.SetText(SettingId::MotionSound, "/sounds/bell.wav");
    EXPECT_TRUE(Detect(light_));
    EXPECT_EQ(sound_.played, std::vector<std::string>{"/sounds/bell.wav"});

    settings_.SetText(SettingId::MotionSound, "");
    detector_.ResetMotion();
    Flicker(10);  // warm-up: no motion, no sound
    EXPECT_EQ(sound_.played.size(), 1u);
    EXPECT_TRUE(Detect(light_));
    EXPECT_EQ(sound_.played.back(), "");  // the built-in sound
}

// The built-in sounds are wave files Qt itself can load; playing one, or a file that is not
// there, with no sound device (as on the build machines) fails nothing.
TEST(WaveSoundTest, BuiltInSoundsLoadAndPlayingNeedsNoDevice)
{
    for (const std::string& wave : {WaveSound::MotionChime(), WaveSound::UploadChime()}) {
        ASSERT_GT(wave.size(), 44u);
        EXPECT_EQ(wave.substr(0, 4), "RIFF");
        EXPECT_EQ(wave.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(wave.substr(36, 4), "data");

        WaveSound player(wave);
        QSoundEffect probe;
        probe.setSource(player.BuiltInSound());
        QElapsedTimer timer;
        timer.start();
        while (probe.status() == QSoundEffect::Loading && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(probe.status(), QSoundEffect::Ready);
    }

    WaveSound sound(WaveSound::MotionChime());
    QElapsedTimer timer;

    EXPECT_TRUE(sound.Play("/no/such/sound.wav"));  // the built-in sound instead
    sound.Play("");
    timer.start();
    while (timer.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A camera back after a break (or with a new size) shows another scene: measured against the
// old one it is all motion; after StartOver it is the new reference, however bright, and only a
// change within it counts.
TEST(MotionStartOverTest, AfterStartOverTheNewSceneIsTheReference)
{
    ConfigTree tree;
    Settings settings(tree);
    settings.SetNumber(SettingId::MotionEnabled, 1);
    settings.SetNumber(SettingId::SenseMotion, 50);
    settings.SetNumber(SettingId::SenseBright, 50);
    const FrameSurface dark = Grey(40, 30, 20);
    const FrameSurface bright = Grey(40, 30, 250);
    for (const bool startOver : {false, true}) {
        SCOPED_TRACE(startOver);
        MotionDetector detector(tree);
        for (int i = 0; i < 30; ++i)
            EXPECT_FALSE(detector.DetectMotion(&dark, dark.Rectangle()));
        if (startOver)
            detector.StartOver(3);
        int reported = 0;
        for (int i = 0; i < 40; ++i)
            reported += detector.DetectMotion(&bright, bright.Rectangle()) ? 1 : 0;
        EXPECT_EQ(reported > 0, !startOver) << reported;
        if (startOver) {
            // Still watching: a change after the restart is motion.
            FrameSurface changed = Grey(40, 30, 250);
            QPainter(&changed.Image()).fillRect(0, 0, 20, 30, QColor(20, 20, 20));
            bool moved = false;
            for (int i = 0; i < 3 && !moved; ++i)
                moved = detector.DetectMotion(&changed, changed.Rectangle());
            EXPECT_TRUE(moved);
        }
    }
}

}  // namespace
}  // namespace stillwave
