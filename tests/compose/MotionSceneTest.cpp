// Motion detection on the frames of the built-in test pattern, and switching it on and off with
// a connected device.
#include "capture/CaptureController.h"
#include "compose/MotionDetector.h"
#include "compose/MotionSwitch.h"
#include "capture/TestPatternDevice.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "log/EventLog.h"
#include "platform/UserStore.h"
#include "support/TestPatternDevices.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <vector>

namespace stillwave {
namespace {

using test::ProcessEventsFor;
using test::TestPatternOnly;

// Connects a real capture controller on the test pattern device to a detector. Each arriving frame
// is measured in the FrameArrived handler, and the report and the sum of both meters are kept in
// step, one entry per frame, for the tests to read.
class MotionSceneTest : public ::testing::Test {
protected:
    MotionSceneTest()
        : log_(store_),
          settings_(tree_),
          capture_(tree_, log_, TestPatternOnly()),
          detector_(tree_),
          switch_(tree_, capture_, detector_)
    {
        QObject::connect(&capture_, &CaptureController::FrameArrived, [this] {
            ++frames_;
            const FrameSurface& frame = capture_.CapturedFrame();
            reports_.push_back(detector_.DetectMotion(&frame, frame.Rectangle()));
            meters_.push_back(detector_.BrightnessMeter() + detector_.MotionMeter());
        });
    }

    // Returns void because ASSERT_TRUE requires it. A failed grab leaves only this function, so
    // the calling test carries on with fewer entries.
    void Grab(int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(capture_.GrabFrame());
    }

    UserStore store_;
    EventLog log_;
    ConfigTree tree_;
    Settings settings_;
    CaptureController capture_;
    MotionDetector detector_;
    MotionSwitch switch_;
    int frames_ = 0;
    std::vector<bool> reports_;
    std::vector<int> meters_;
};

TEST_F(MotionSceneTest, StillPatternSettlesToNothingWhileTheMovingOneIsReported)
{
    ASSERT_TRUE(capture_.Connect(0));
    ASSERT_TRUE(capture_.Session().Device()->SetControl(TestPatternDevice::kFreezeControl, 1));
    // Set directly, not through the switch: these grabs are made here, not by the grab thread.
    settings_.SetNumber(SettingId::MotionEnabled, 1);
    // With thresholds this low, the frozen picture has to settle completely to go unreported.
    settings_.SetNumber(SettingId::SenseMotion, 1);
    settings_.SetNumber(SettingId::SenseBright, 1);
    reports_.clear();
    meters_.clear();

    Grab(40);
    // The first 25 frames are left for the warm-up and for the running averages to settle; only
    // the last 15 must be silent, with both meters at zero.
    EXPECT_EQ(std::count(reports_.end() - 15, reports_.end(), true), 0);
    EXPECT_EQ(std::count(meters_.end() - 15, meters_.end(), 0), 15);

    ASSERT_TRUE(capture_.Session().Device()->SetControl(TestPatternDevice::kFreezeControl, 0));
    reports_.clear();
    meters_.clear();
    Grab(20);
    // The grid and warm-up carry over from the frozen frames, so reports can start almost at once;
    // five of the 20 frames may still go unreported.
    EXPECT_GE(std::count(reports_.begin(), reports_.end(), true), 15);
    EXPECT_GT(*std::max_element(meters_.begin(), meters_.end()), 0);
}

TEST_F(MotionSceneTest, SwitchKeepsFramesComingWhileOnAndGrabsOneFrameWhenTurnedOff)
{
    settings_.SetNumber(SettingId::PreviewFrameRate, 25);
    ASSERT_TRUE(capture_.Connect(0));
    // Lets frames caused by connecting arrive before the idle count is taken.
    ProcessEventsFor(200);
    const int idle = frames_;
    ProcessEventsFor(200);
    EXPECT_EQ(frames_, idle);  // preview off, detection off: no grab thread

    bool announced = false;
    QObject::connect(&switch_, &MotionSwitch::EnabledChanged, [&](bool on) { announced = on; });
    switch_.SetEnabled(true);
    EXPECT_TRUE(announced);
    EXPECT_EQ(settings_.Number(SettingId::MotionEnabled), 1u);
    ProcessEventsFor(600);
    // At 25 frames a second, 600 ms would give about 15; asking for 4 leaves room for a slow
    // machine.
    EXPECT_GE(frames_ - idle, 4);
    EXPECT_EQ(settings_.Number(SettingId::Preview), 0u);

    settings_.SetNumber(SettingId::Preview, 1);  // as if preview had been on meanwhile
    const int before = frames_;
    switch_.SetEnabled(false);
    // No events are processed between the switch and this check, so the single frame must arrive
    // within SetEnabled itself.
    EXPECT_EQ(frames_, before + 1);
    EXPECT_EQ(settings_.Number(SettingId::MotionEnabled), 0u);
    EXPECT_EQ(settings_.Number(SettingId::Preview), 0u);
    EXPECT_EQ(detector_.WarmUpCount(), 0u);
    EXPECT_EQ(detector_.BrightnessMeter() + detector_.MotionMeter(), 0);
    // Had the grab thread kept running, more frames would arrive in this time.
    ProcessEventsFor(300);
    EXPECT_EQ(frames_, before + 1);
}

TEST_F(MotionSceneTest, SwitchWithoutADeviceOnlyStoresTheSetting)
{
    // Toggle flips the stored setting both ways, and with nothing connected neither direction
    // grabs a frame.
    switch_.Toggle();
    EXPECT_TRUE(switch_.IsEnabled());
    ProcessEventsFor(100);
    EXPECT_EQ(frames_, 0);
    switch_.Toggle();
    EXPECT_FALSE(switch_.IsEnabled());
    EXPECT_EQ(frames_, 0);
}

}  // namespace
}  // namespace stillwave
