/*
 * Checks how the capture controller connects to a device, what it leaves in the settings and the
 * event log, and when frames keep coming. The fixture's controller and settings_ work on the same
 * tree, so a test can store a value before a call and read back what the call wrote; frames_
 * counts every FrameArrived. One test leaves the controller out and drives a CaptureSession with a
 * camera whose every grab fails.
 */
#include "capture/CaptureController.h"

#include "capture/TestPatternDevice.h"
#include "capture/VideoFormatBlock.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "log/EventLog.h"
#include "platform/UserStore.h"
#include "support/TestPatternDevices.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace stillwave {
namespace {

using test::ProcessEventsFor;
using test::ProcessEventsUntil;
using test::TestPatternOnly;

// A camera that is unplugged at its first grab.
class UnpluggedCamera final : public CaptureDevice {
public:
    std::string Name() const override { return "Camera"; }
    std::string Version() const override { return "1.0.0"; }
    bool Open() override { return open_ = true; }
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    std::string FormatBlock() const override { return EncodeVideoFormat({320, 240, 0}); }
    bool SetFormatBlock(std::string_view) override { return false; }
    bool GrabFrame(QImage&) override
    {
        // The report carries the reason that ends up in the event log; the false result says only
        // that there is no picture.
        ReportError(kCaptureErrorRemoved, "Capture device removed");
        return false;
    }
    std::vector<DeviceControl> Controls() const override { return {}; }
    bool SetControl(std::uint32_t, std::int32_t) override { return false; }
    std::vector<DeviceFormat> Formats() const override { return {}; }
    bool SetFormat(const DeviceFormat&) override { return false; }

private:
    bool open_ = false;
};

class CaptureControllerTest : public ::testing::Test {
protected:
    CaptureControllerTest() : log_(store_), settings_(tree_)
    {
        capture_ = std::make_unique<CaptureController>(tree_, log_, TestPatternOnly());
        QObject::connect(capture_.get(), &CaptureController::FrameArrived, [this] { ++frames_; });
    }

    // The order matters: store_ and tree_ are built before the members that use them, and capture_
    // is destroyed before the log and the tree it was given.
    UserStore store_;
    EventLog log_;
    ConfigTree tree_;
    Settings settings_;
    std::unique_ptr<CaptureController> capture_;
    int frames_ = 0;
};

TEST_F(CaptureControllerTest, ConnectingRemembersTheDeviceAndRestoresItsFormatBeforeTheFirstFrame)
{
    // Stored before the connect, so the size of the first picture shows whether the format was
    // restored in time.
    settings_.SetBinary(SettingId::VideoFormat, EncodeVideoFormat({320, 240, TestPatternDevice::kFourcc}));
    ASSERT_TRUE(capture_->Connect(0));
    EXPECT_EQ(settings_.Number(SettingId::DriverActive), 1u);
    EXPECT_EQ(settings_.Number(SettingId::DriverIndex), 0u);
    EXPECT_EQ(frames_, 2);  // the attach grab and the one that preview mode 0 takes
    EXPECT_EQ(capture_->CapturedFrame().Image().size(), QSize(320, 240));

    // The device's format changes; disconnecting stores the one in force.
    ASSERT_TRUE(capture_->Session().Device()->SetFormatBlock(
        EncodeVideoFormat({640, 480, TestPatternDevice::kFourcc})));
    capture_->Disconnect();
    EXPECT_EQ(settings_.Number(SettingId::DriverActive), 0u);
    VideoFormat stored;
    ASSERT_TRUE(DecodeVideoFormat(settings_.Binary(SettingId::VideoFormat).value_or(""), stored));
    EXPECT_EQ(stored.width, 640u);
    EXPECT_FALSE(capture_->CapturedFrame().IsValid());
}

// What the user set in the Test Pattern's source dialog is there again at the next connect
// (the next run), and a connect offers the device last connected.
TEST_F(CaptureControllerTest, TheTestPatternsChoicesAreKeptWithTheFormat)
{
    EXPECT_EQ(capture_->PreferredDevice(), std::nullopt);
    ASSERT_TRUE(capture_->Connect(0));
    CaptureDevice* device = capture_->Session().Device();
    ASSERT_TRUE(device->SetControl(TestPatternDevice::kPatternControl, TestPatternDevice::kGradient));
    ASSERT_TRUE(device->SetControl(TestPatternDevice::kFreezeControl, 1));
    capture_->Disconnect();
    EXPECT_EQ(capture_->PreferredDevice(), 0);

    // A second controller on the same tree stands for the next run: the choices can reach its
    // device only through what Disconnect() stored.
    CaptureController nextRun(tree_, log_, TestPatternOnly());
    ASSERT_TRUE(nextRun.Connect(0));
    std::vector<std::int32_t> values;
    for (const DeviceControl& control : nextRun.Session().Device()->Controls())
        values.push_back(control.current);
    // Compared in the order in which Controls() lists them, freeze before pattern, not the order
    // in which they were set.
    EXPECT_EQ(values, (std::vector<std::int32_t>{1, TestPatternDevice::kGradient}));
}

TEST_F(CaptureControllerTest, AFailedConnectIsLoggedAndLeavesTheProgramDisconnected)
{
    // Starts at 1, so that the 0 below proves the failed connect cleared it.
    settings_.SetNumber(SettingId::DriverActive, 1);
    EXPECT_FALSE(capture_->Connect(7));
    EXPECT_FALSE(capture_->IsConnected());
    EXPECT_EQ(settings_.Number(SettingId::DriverActive), 0u);
    const auto records = log_.Records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().title, "Capture Driver");
    EXPECT_EQ(records.back().message, "Unable to connect to capture device");
}

TEST(CaptureSession, AGrabsErrorGoesToTheEventLogOnceAsTheLossOfTheCamera)
{
    UserStore store;
    EventLog log(store);
    DeviceList devices([](int index) {
        return index == 0 ? std::unique_ptr<CaptureDevice>(new UnpluggedCamera) : nullptr;
    });
    CaptureSession session(devices, log);
    ASSERT_TRUE(session.ConnectDriver(0));
    EXPECT_FALSE(session.GrabFrame());
    EXPECT_FALSE(session.GrabFrame());
    // Both failed grabs are counted, but the log has a single record, so a lost camera does not
    // fill it with one record per grab.
    EXPECT_EQ(session.ErrorCount(), 2u);
    const auto records = log.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].title, "Capture Driver");
    // Made of the device's name and, in brackets, the text it passed to ReportError().
    EXPECT_EQ(records[0].message, "Camera lost: Camera (Capture device removed)");
    EXPECT_EQ(records[0].severity, kSeverityError);
}

TEST_F(CaptureControllerTest, StartUpReconnectsOnlyWhenTheDriverWasActive)
{
    capture_->ConnectAtStartUp();
    EXPECT_FALSE(capture_->IsConnected());
    settings_.SetNumber(SettingId::DriverActive, 1);
    capture_->ConnectAtStartUp();  // no "DriverIndex": stays disconnected
    EXPECT_FALSE(capture_->IsConnected());
    // Index 0 is a real device, so a missing "DriverIndex" must not be taken for 0. Only with the
    // 0 stored does the same call connect.
    settings_.SetNumber(SettingId::DriverIndex, 0);
    capture_->ConnectAtStartUp();
    EXPECT_TRUE(capture_->IsConnected());
}

TEST_F(CaptureControllerTest, PreviewRunsTheGrabThreadUnlessMotionDetectionIsAlsoOff)
{
    ASSERT_TRUE(capture_->Connect(0));
    settings_.SetNumber(SettingId::PreviewFrameRate, 60);

    capture_->SetPreviewMode(1);
    // Connecting has already counted frames, so the count starts again here.
    frames_ = 0;
    EXPECT_TRUE(ProcessEventsUntil([this] { return frames_ > 5; }, 10000)) << frames_;
    EXPECT_EQ(settings_.Number(SettingId::Preview), 1u);

    // Reset before the call this time, because the single frame that mode 0 takes has to be
    // counted.
    frames_ = 0;
    capture_->SetPreviewMode(0);  // motion detection off: one frame, then nothing
    // At 60 frames per second, 200 ms would bring about 12 more frames if the grab thread were
    // still running.
    ProcessEventsFor(200);
    EXPECT_EQ(frames_, 1);
    EXPECT_EQ(capture_->PreviewMode(), 0);

    settings_.SetNumber(SettingId::MotionEnabled, 1);
    capture_->SetPreviewMode(0);  // motion detection on: grabbing goes on
    // Reset after the call, so a frame taken during it does not count; more than 3 frames then
    // show that grabbing goes on.
    frames_ = 0;
    EXPECT_TRUE(ProcessEventsUntil([this] { return frames_ > 3; }, 10000)) << frames_;
}

TEST_F(CaptureControllerTest, StoppingWhileGrabbingAt60PerSecondNeverHangs)
{
    ASSERT_TRUE(capture_->Connect(0));
    settings_.SetNumber(SettingId::PreviewFrameRate, 60);
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < 50; ++round) {
        capture_->SetPreviewMode(1);
        // 20 ms is a little more than one frame at 60 per second (16.7 ms), so the stop comes
        // while grabbing is under way.
        ProcessEventsFor(20);
        capture_->StopGrabbing();
    }
    capture_->SetPreviewMode(1);
    ProcessEventsFor(20);
    // Nobody called StopGrabbing() this time, so the destructor has to end the grabbing itself.
    capture_.reset();  // destroyed while grabbing
    // Far below one stop time-out per round: no stop waited for a grab in vain.
    EXPECT_LT(timer.elapsed(), 20000);
    for (const LogRecord& record : log_.Records())
        EXPECT_NE(record.severity & 0xF0, 0x30u) << record.message;  // no worker was abandoned
}

}  // namespace
}  // namespace stillwave
