#include "compose/FramePipeline.h"
#include "compose/MotionDetector.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "overlay/OverlaySet.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <atomic>
#include <string>
#include <thread>

namespace stillwave {
namespace {

// Drops the top byte, so alpha plays no part; expected values are masked the same way because qRgb
// sets alpha to 255.
QRgb PixelAt(const FrameSurface& surface, int x, int y)
{
    return surface.Image().pixel(x, y) & 0xFFFFFFu;
}

// A pipeline over a 64 x 48 window with hooks that count what it asked for and a clock the
// test moves by hand.
class FramePipelineTest : public ::testing::Test {
protected:
    // MakeHooks runs before connected_, the counters and now_ are initialised, since they are
    // declared after pipeline_. That works because the lambdas capture only this and read the
    // members when called.
    FramePipelineTest()
        : settings_(tree_), motion_(tree_), pipeline_(tree_, captured_, motion_, MakeHooks())
    {
        // The overlay: one magenta pixel in the top-left corner.
        OverlayElement* mark = overlays_.Add();
        mark->Type = static_cast<std::uint32_t>(ElementType::Rectangle);
        mark->rect = Rect{0, 0, 1, 1};
        // The scale equals the window size, so the 1 x 1 rectangle covers pixel (0, 0) alone and
        // the tests can sample the picture elsewhere.
        mark->Scale = Rect{0, 0, 64, 48};
        // Red and blue are both 255, so the value is magenta in either byte order.
        mark->BackgroundColor = 0x00FF00FF;
        pipeline_.SetOverlays(&overlays_);
        pipeline_.WindowCreated(64, 48);
    }

    FramePipeline::Hooks MakeHooks()
    {
        FramePipeline::Hooks hooks;
        hooks.isConnected = [this] { return connected_; };
        hooks.repaint = [this] { ++repaints_; };
        hooks.publishNow = [this] { ++uploads_; };
        hooks.sendNow = [this] { ++emails_; };
        hooks.tick = [this] { return now_; };
        return hooks;
    }

    // Only paints the surface; nothing is detected or composed until the test calls the pipeline.
    // The size is ensured each time because composing without a device invalidates the surface.
    void Capture(QColor colour)
    {
        captured_.EnsureSize(nullptr, Rect{0, 0, 64, 48});
        captured_.Image().fill(colour);
    }

    // Ten still frames, so that motion detection is past its warm-up.
    void WarmUp()
    {
        // The first pass makes the detector's grid and the next ten are measured without a report.
        // The twelfth could report, but it is as black as the others, so no upload or e-mail falls
        // due.
        for (int i = 0; i < 12; ++i) {
            Capture(Qt::black);
            pipeline_.OnFrameArrived(0);
        }
    }

    // A light switched on or off: the whole picture changes brightness at once.
    bool Flash()
    {
        // lit_ starts false, so the first call after WarmUp is white on black and each later call
        // flips it. The result says only that the detector saw the change; whether a request
        // followed is read from the counters.
        lit_ = !lit_;
        Capture(lit_ ? Qt::white : Qt::black);
        pipeline_.OnFrameArrived(0);
        return motion_.BrightnessMeter() > 0;
    }

    // Declaration order matters: the pipeline is built from tree_, captured_ and motion_ and is
    // given a pointer to overlays_, so these come before it and outlive it.
    ConfigTree tree_;
    OverlaySet overlays_;
    Settings settings_;
    FrameSurface captured_;
    MotionDetector motion_;
    FramePipeline pipeline_;
    bool connected_ = true;
    bool lit_ = false;
    int repaints_ = 0;
    int uploads_ = 0;
    int emails_ = 0;
    // Milliseconds in 32 unsigned bits, so adding past the top wraps to zero as the wrap test
    // needs.
    std::uint32_t now_ = 1000;
};

TEST_F(FramePipelineTest, WithoutADeviceThePictureIsGreyOrTheBackgroundWithOverlays)
{
    connected_ = false;
    Capture(Qt::red);  // a stale frame of a device that went away
    ASSERT_TRUE(pipeline_.Compose(true));
    // Composing while disconnected drops the stale frame, so its red cannot show up again later.
    EXPECT_FALSE(captured_.IsValid());
    EXPECT_FALSE(pipeline_.LastCompositionDrewFrame());
    EXPECT_EQ(PixelAt(pipeline_.Composed(), 10, 10), qRgb(64, 64, 64) & 0xFFFFFFu);
    EXPECT_EQ(PixelAt(pipeline_.Composed(), 0, 0), qRgb(255, 0, 255) & 0xFFFFFFu);
    EXPECT_EQ(repaints_, 1);

    test::TempDir dir;
    const std::string background = dir.Path() + "/back.png";
    QImage blue(8, 8, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(QString::fromStdString(background)));
    settings_.SetNumber(SettingId::CKBackgroundEnabled, 1);
    settings_.SetText(SettingId::CKBackgroundImage, background);
    ASSERT_TRUE(pipeline_.Compose(true));
    // Pixel (30, 30) lies outside the 8 x 8 image, so blue here means the background was spread
    // over the window.
    EXPECT_EQ(PixelAt(pipeline_.Composed(), 30, 30), qRgb(0, 0, 255) & 0xFFFFFFu);
    EXPECT_EQ(PixelAt(pipeline_.Composed(), 0, 0), qRgb(255, 0, 255) & 0xFFFFFFu);
}

TEST_F(FramePipelineTest, AKeyedFrameShowsTheBackgroundWhereItMatchesTheKey)
{
    test::TempDir dir;
    const std::string background = dir.Path() + "/back.png";
    QImage blue(8, 8, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(QString::fromStdString(background)));
    settings_.SetNumber(SettingId::CKEnabled, 1);
    settings_.SetNumber(SettingId::CKBackgroundEnabled, 1);
    settings_.SetText(SettingId::CKBackgroundImage, background);
    settings_.SetNumber(SettingId::CKKeyColor, 0x0000FF00);  // green, 0x00BBGGRR
    settings_.SetNumber(SettingId::CKPositive, 10);
    settings_.SetNumber(SettingId::CKNegative, 10);

    Capture(Qt::green);
    QImage& frame = captured_.Image();
    // The right half gets a colour far from the key, beyond the tolerance of 10, so it must
    // survive keying while the green left half turns into background.
    for (int y = 0; y < 48; ++y)
        for (int x = 32; x < 64; ++x)
            frame.setPixel(x, y, qRgb(200, 100, 50));
    pipeline_.OnFrameArrived(0);
    EXPECT_TRUE(pipeline_.LastCompositionDrewFrame());
    EXPECT_EQ(PixelAt(pipeline_.Composed(), 10, 10), qRgb(0, 0, 255) & 0xFFFFFFu);
    EXPECT_EQ(PixelAt(pipeline_.Composed(), 40, 10), qRgb(200, 100, 50) & 0xFFFFFFu);
    // The overlay is drawn after keying: this pixel was green in the frame, yet it shows neither
    // green nor the blue background.
    EXPECT_EQ(PixelAt(pipeline_.Composed(), 0, 0), qRgb(255, 0, 255) & 0xFFFFFFu);
}

TEST_F(FramePipelineTest, MotionUploadsAreSpacedByTheIntervalAndAChangedIntervalIsDueAtOnce)
{
    settings_.SetNumber(SettingId::MotionEnabled, 1);
    settings_.SetNumber(SettingId::MotionUploadEnabled, 1);
    settings_.SetNumber(SettingId::Interval, 60);
    WarmUp();
    ASSERT_EQ(uploads_, 0);

    // With the clock starting at 1,000, the first upload happens there. At 11,000 only 10 s have
    // passed and nothing is sent; at 62,000 it is 61 s, past the 60 s interval.
    ASSERT_TRUE(Flash());
    EXPECT_EQ(uploads_, 1);
    now_ += 10'000;
    ASSERT_TRUE(Flash());
    EXPECT_EQ(uploads_, 1) << "10 s after the first upload";
    now_ += 51'000;
    ASSERT_TRUE(Flash());
    EXPECT_EQ(uploads_, 2) << "61 s after the first upload";

    // Only 1 s has passed since the second upload, less than the old or the new interval, so the
    // third upload can come only from the change itself.
    settings_.SetNumber(SettingId::Interval, 30);
    now_ += 1'000;
    ASSERT_TRUE(Flash());
    EXPECT_EQ(uploads_, 3) << "a new interval makes the next motion due";
    EXPECT_EQ(emails_, 0);
}

TEST_F(FramePipelineTest, MotionEmailsUseTheirOwnSpacing)
{
    settings_.SetNumber(SettingId::MotionEnabled, 1);
    settings_.SetNumber(SettingId::MotionEmailEnabled, 1);  // EmailDelay missing: one hour
    WarmUp();
    ASSERT_TRUE(Flash());
    // The first e-mail goes out at 1,000 and this flash comes 3,599 s later, one second short of
    // the hour, so the count stays at 1. Two more seconds make 3,601 s.
    now_ += 3'599'000;
    ASSERT_TRUE(Flash());
    EXPECT_EQ(emails_, 1);
    now_ += 2'000;
    ASSERT_TRUE(Flash());
    EXPECT_EQ(emails_, 2);
    EXPECT_EQ(uploads_, 0);
}

// The millisecond tick wraps every 49.7 days. A spacing that the wrap falls into holds just the
// same, whether it ends before or after the wrap; and a month without motion does not hold the
// next one back.
TEST_F(FramePipelineTest, MotionSpacingHoldsAcrossTheTickWrap)
{
    settings_.SetNumber(SettingId::MotionEnabled, 1);
    settings_.SetNumber(SettingId::MotionUploadEnabled, 1);
    settings_.SetNumber(SettingId::MotionEmailEnabled, 1);
    settings_.SetNumber(SettingId::Interval, 60);
    settings_.SetNumber(SettingId::EmailDelay, 60);
    WarmUp();

    const struct {
        const char* what;
        // The subtraction wraps on purpose. The first start is 4,294,937,296: 10 s later is still
        // before the wrap and 61 s later reads 31,000. The second is 4,294,906,796: its 60 s end
        // 500 ms before the wrap and 61 s later reads 500.
        std::uint32_t start;
    } cases[] = {
        {"spacing ends 30 s past the wrap", 0u - 30'000u},
        {"spacing ends 0.5 s before the wrap", 0u - 60'500u},
    };
    int counted = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // For the second case this jumps from 31,000 almost a full wrap period ahead, so its first
        // flash is due at once.
        now_ = c.start;
        ASSERT_TRUE(Flash());
        ++counted;
        EXPECT_EQ(uploads_, counted);
        now_ = c.start + 10'000u;
        ASSERT_TRUE(Flash());
        EXPECT_EQ(uploads_, counted) << "10 s after";
        now_ = c.start + 61'000u;
        ASSERT_TRUE(Flash());
        ++counted;
        EXPECT_EQ(uploads_, counted) << "61 s after";
        EXPECT_EQ(emails_, uploads_);
    }

    // This is 2,592,000,000 ms, which fits 32 unsigned bits but not a signed int, hence 30u.
    // Elapsed time read as signed would come out negative and hold the request back.
    now_ += 30u * 24 * 3600 * 1000;  // 30 days
    ASSERT_TRUE(Flash());
    EXPECT_EQ(uploads_, counted + 1) << "after 30 days without motion";
    EXPECT_EQ(emails_, uploads_);
}

TEST_F(FramePipelineTest, WithPreviewOffAStillSceneKeepsThePictureUntilAnEditForcesIt)
{
    settings_.SetNumber(SettingId::MotionEnabled, 1);
    settings_.SetNumber(SettingId::Preview, 0);
    WarmUp();
    const int repaintsAfterWarmUp = repaints_;
    const QRgb shown = PixelAt(pipeline_.Composed(), 10, 10);

    // The channels add up to 1, and (1 + 8 x 0) / 11 truncates to 0, so the black reference cells
    // do not move.
    Capture(QColor(0, 0, 1));  // too small a change to count as motion
    pipeline_.OnFrameArrived(0);
    EXPECT_EQ(repaints_, repaintsAfterWarmUp);
    EXPECT_EQ(PixelAt(pipeline_.Composed(), 10, 10), shown);

    // Forcing draws the frame that was skipped above, which is still in the captured surface.
    ASSERT_TRUE(pipeline_.Compose(true));
    EXPECT_EQ(repaints_, repaintsAfterWarmUp + 1);
    EXPECT_EQ(PixelAt(pipeline_.Composed(), 10, 10), qRgb(0, 0, 1) & 0xFFFFFFu);

    // Motion with neither upload nor e-mail on recomposes too.
    ASSERT_TRUE(Flash());
    EXPECT_EQ(repaints_, repaintsAfterWarmUp + 2);
}

TEST_F(FramePipelineTest, ComposingNeedsAWindowAndACopyIsWholeAndSeparate)
{
    Capture(Qt::yellow);
    pipeline_.OnFrameArrived(0);
    QImage copy = pipeline_.ComposedCopy();
    ASSERT_EQ(copy.size(), QSize(64, 48));
    EXPECT_EQ(copy.pixel(10, 10) & 0xFFFFFFu, qRgb(255, 255, 0) & 0xFFFFFFu);
    FrameSurface published;
    ASSERT_TRUE(pipeline_.CopyComposed(published));
    EXPECT_EQ(published.Width(), 64);

    pipeline_.WindowDestroyed();
    EXPECT_FALSE(pipeline_.Compose(true));
    EXPECT_TRUE(pipeline_.ComposedCopy().isNull());
    EXPECT_TRUE(captured_.IsValid()) << "the capture session still draws into it";
}

// Without a window the picture is only ever published: an element that cannot be seen (an
// empty text) gets no edit outline there, while the window's picture shows one.
TEST_F(FramePipelineTest, OnlyTheWindowsPictureCarriesEditMarks)
{
    OverlayElement* empty = overlays_.Add();
    empty->Type = static_cast<std::uint32_t>(ElementType::Text);
    empty->rect = Rect{10, 10, 40, 30};
    empty->Scale = Rect{0, 0, 64, 48};
    const auto marked = [this] {
        int count = 0;
        for (int x = 10; x < 40; ++x)
            count += PixelAt(pipeline_.Composed(), x, 10) != (qRgb(0, 0, 0) & 0xFFFFFFu);
        return count;
    };
    Capture(Qt::black);
    ASSERT_TRUE(pipeline_.Compose(true));
    EXPECT_GT(marked(), 0) << "the window shows the outline";

    pipeline_.WindowDestroyed();
    pipeline_.SetWindowlessSize(64, 48);
    Capture(Qt::black);
    ASSERT_TRUE(pipeline_.Compose(true));
    EXPECT_EQ(marked(), 0) << "the published picture shows no outline";
}

TEST_F(FramePipelineTest, TheLiveChainChangesTheCapturedFrameBeforeComposing)
{
    ASSERT_NE(pipeline_.LiveChain().AddEffect(kEffectNegative), nullptr);
    Capture(QColor(10, 20, 30));
    pipeline_.OnFrameArrived(0);
    // Each channel becomes 255 minus itself: 10, 20, 30 turn into 245, 235, 225. The effect writes
    // into the captured surface, and the composition then picks up the changed pixels.
    EXPECT_EQ(PixelAt(captured_, 5, 5), qRgb(245, 235, 225) & 0xFFFFFFu);
    EXPECT_EQ(PixelAt(pipeline_.Composed(), 5, 5), qRgb(245, 235, 225) & 0xFFFFFFu);
}

TEST_F(FramePipelineTest, AWorkerAlwaysCopiesAWholeComposition)
{
    // Each composition paints one colour over the whole picture; a copy taken while the next
    // one is drawn must still be of one colour.
    std::atomic<bool> stop{false};
    std::atomic<int> mixed{0};
    std::atomic<int> copies{0};
    std::thread worker([&] {
        while (!stop) {
            const QImage copy = pipeline_.ComposedCopy();
            // The worker may run before the first composition, when there is nothing to copy yet.
            if (copy.isNull())
                continue;
            ++copies;
            // Compares points near opposite corners, which a half-drawn picture would show in two
            // colours. It uses (1, 1) because the overlay keeps (0, 0) magenta.
            if (copy.pixel(63, 47) != copy.pixel(1, 1))
                ++mixed;
        }
    });
    // Composes until the worker has had a fair number of copies (bounded either way).
    for (int i = 0; i < 200 || (copies < 50 && i < 200'000); ++i) {
        // Consecutive frames differ in red and green, so a copy mixing two of them is noticed.
        Capture(QColor(i % 256, 255 - i % 256, 7));
        pipeline_.OnFrameArrived(0);
    }
    stop = true;
    worker.join();
    EXPECT_EQ(mixed, 0);
    // Without any copy, the check for mixed ones would pass having tested nothing.
    EXPECT_GT(copies, 0);
}

TEST(PrintPlacement, FitsThePageKeepingTheShape)
{
    // Full width 4800 gives height 4800 x 240 / 320 = 3600, centred with (6600 - 3600) / 2 = 1500
    // above. On the wide page the height limits: 4800 x 320 / 240 = 6400, leaving 100 on each
    // side. The rectangle holds edges, not sizes.
    EXPECT_EQ(PrintPlacement(4800, 6600, 320, 240), (Rect{0, 1500, 4800, 5100}));
    EXPECT_EQ(PrintPlacement(6600, 4800, 320, 240), (Rect{100, 0, 6500, 4800}));
    EXPECT_TRUE(PrintPlacement(4800, 6600, 0, 240).IsEmpty());
}

}  // namespace
}  // namespace stillwave
