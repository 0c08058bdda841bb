/*
 * Shows a CStillwaveView on top of a real FramePipeline and checks where the video window lands,
 * how large it is and what the pipeline then composes. A settable format stands for the connected
 * device: the view asks for it through a callback, so a test changes the format, rebuilds or
 * refits the window, and reads the geometry back. Resizing the shown view drives centring,
 * scrolling and zooming, while the composed frame is checked separately, because zooming must not
 * change its size.
 */
#include "compose/FramePipeline.h"
#include "compose/MotionDetector.h"
#include "compose/ui/CStillwaveView.h"
#include "compose/ui/VideoWindow.h"
#include "config/ConfigTree.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QScrollBar>

#include <optional>

namespace stillwave {
namespace {

TEST(FitVideoRect, CentresThePictureAndCutsItInASmallView)
{
    // The four numbers are left, top, right and bottom. A view smaller than the picture gives
    // negative edges, the same cut on both sides: (400 - 640) / 2 = -120, and -120 + 640 = 520.
    EXPECT_EQ(FitVideoRect(400, 300, QSize(640, 480)), (Rect{-120, -90, 520, 390}));
    EXPECT_EQ(FitVideoRect(1000, 800, QSize(640, 480)), (Rect{180, 160, 820, 640}));
    // Without a format the size falls back to 320 x 240: (1000 - 320) / 2 = 340 and (800 - 240) /
    // 2 = 280.
    EXPECT_EQ(FitVideoRect(1000, 800, std::nullopt), (Rect{340, 280, 660, 520}));
}

class VideoViewTest : public ::testing::Test {
protected:
    VideoViewTest()
        : motion_(tree_),
          pipeline_(tree_, captured_, motion_, {}),
          view_(pipeline_, tree_, [this] { return format_; })
    {
        FramePipeline::Hooks hooks;
        hooks.repaint = [this] { ++composed_; };
        pipeline_.SetHooks(hooks);
        view_.resize(800, 600);
        view_.show();  // a hidden view hears of its size only when shown
    }

    ConfigTree tree_;
    FrameSurface captured_;
    MotionDetector motion_;
    FramePipeline pipeline_;
    // Read by the callback given to the view, so it is declared before view_ and is already
    // constructed when the view could first ask.
    std::optional<QSize> format_;
    CStillwaveView view_;
    int composed_ = 0;
};

TEST_F(VideoViewTest, WithoutADeviceAGrey320By240WindowIsMadeAndComposedAtOnce)
{
    view_.FitVideo();
    ASSERT_NE(view_.Window(), nullptr);
    // Centred in the 800 x 600 view: (800 - 320) / 2 = 240 and (600 - 240) / 2 = 180.
    EXPECT_EQ(view_.Container()->geometry(), QRect(240, 180, 320, 240));
    EXPECT_EQ(view_.Window()->geometry(), QRect(0, 0, 320, 240));
    EXPECT_EQ(composed_, 1);
    ASSERT_TRUE(pipeline_.Composed().IsValid());
    EXPECT_EQ(pipeline_.Composed().Width(), 320);

    FrameSurface shown;
    ASSERT_TRUE(view_.Window()->RenderInto(shown));
    // The mask drops the alpha byte, so only the grey is compared.
    EXPECT_EQ(shown.Image().pixel(100, 100) & 0xFFFFFFu, 0x404040u);
}

// The picture stays centred while the view is larger, and the view scrolls once it is smaller.
TEST_F(VideoViewTest, AConnectedFormatSizesTheWindowCentredOrScrolled)
{
    view_.FitVideo();
    format_ = QSize(640, 480);
    view_.RecreateVideoWindow();
    view_.FitVideo();
    EXPECT_EQ(view_.Container()->geometry(), QRect(80, 60, 640, 480));
    EXPECT_EQ(view_.Window()->size(), QSize(640, 480));
    EXPECT_EQ(view_.PictureSize(), QSize(640, 480));
    view_.resize(400, 300);
    // The container is pinned at the top left here, not at the negative offsets FitVideoRect gives
    // for these sizes; the scroll bars reach the rest.
    EXPECT_EQ(view_.Container()->geometry(), QRect(0, 0, 640, 480));
    EXPECT_GT(view_.horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(view_.verticalScrollBar()->maximum(), 0);
    view_.resize(1000, 700);
    EXPECT_EQ(view_.Container()->geometry(), QRect(180, 110, 640, 480));
    EXPECT_EQ(view_.horizontalScrollBar()->maximum(), 0);

    view_.DestroyVideoWindow();
    EXPECT_EQ(view_.Window(), nullptr);
    EXPECT_FALSE(pipeline_.HasWindow());
    EXPECT_FALSE(pipeline_.Composed().IsValid());
}

// Zoomed to fit, the window follows the view with the picture's shape kept, while the picture
// (and what the pipeline composes) stays at the format's size; back at actual size the view
// scrolls again.
TEST_F(VideoViewTest, ZoomToFitScalesTheWindowNotThePicture)
{
    format_ = QSize(640, 480);
    view_.RecreateVideoWindow();
    view_.SetZoomToFit(true);
    const struct {
        // The smaller of the two ratios sets the scale. For 400 x 400 they are 400 / 640 = 0.625
        // and 400 / 480 = 0.83, so the height becomes 300 and 50 is left above.
        QSize view;
        QRect container;
    } steps[] = {
        {QSize(800, 600), QRect(0, 0, 800, 600)},    // 1.25
        {QSize(400, 400), QRect(0, 50, 400, 300)},   // 0.625, centred
        {QSize(1000, 480), QRect(180, 0, 640, 480)}, // the height decides: 1
    };
    for (const auto& step : steps) {
        view_.resize(step.view);
        EXPECT_EQ(view_.Container()->geometry(), step.container);
        EXPECT_EQ(view_.Window()->size(), step.container.size());
        EXPECT_EQ(view_.Window()->PictureSize(), QSize(640, 480));
        EXPECT_EQ(view_.horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(view_.verticalScrollBar()->maximum(), 0);
        pipeline_.Compose(true);
        EXPECT_EQ(pipeline_.Composed().Width(), 640);
        FrameSurface shown;
        ASSERT_TRUE(view_.Window()->RenderInto(shown));
        EXPECT_EQ(shown.Width(), 640);
    }
    // At 0.625 a point of the window is 1.6 picture pixels.
    view_.resize(400, 400);
    EXPECT_EQ(view_.Window()->ToPicture(QPointF(100, 50)), QPoint(160, 80));
    // 399.5 x 1.6 = 639.2 and 299.5 x 1.6 = 479.2, so the window's far corner still maps to the
    // last pixel inside the picture.
    EXPECT_EQ(view_.Window()->ToPicture(QPointF(399.5, 299.5)), QPoint(639, 479));

    view_.SetZoomToFit(false);
    // The view is still 400 x 400, so the picture at actual size overflows it.
    EXPECT_EQ(view_.Container()->geometry(), QRect(0, 0, 640, 480));
    EXPECT_EQ(view_.Window()->size(), QSize(640, 480));
    EXPECT_EQ(view_.Window()->ToPicture(QPointF(100, 50)), QPoint(100, 50));
    EXPECT_GT(view_.horizontalScrollBar()->maximum(), 0);
}

}  // namespace
}  // namespace stillwave
