#include "capture/CameraWatchdog.h"

#include "capture/CaptureSession.h"
#include "capture/DeviceList.h"
#include "capture/V4l2Catalog.h"
#include "capture/V4l2Device.h"
#include "capture/VideoFormatBlock.h"
#include "frame/FrameSurface.h"
#include "log/EventLog.h"
#include "platform/UserStore.h"
#include "FakeV4l2Io.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace stillwave {
namespace {

using Event = CameraWatchdog::Event;

// Starts just before the tick counter wraps, so every span is measured across the wrap.
constexpr std::uint32_t kStart = 0xFFFFF000u;

TEST(CameraWatchdogTest, LosesASilentCameraOnlyAfterItsSpanAndAFailingOneAtOnce)
{
    CameraWatchdog silent;
    silent.Start(kStart);
    EXPECT_EQ(silent.GrabFailed(kStart + 9999, "", 10000), Event::None);
    EXPECT_EQ(silent.GrabFailed(kStart + 10001, "", 10000), Event::Lost);
    EXPECT_EQ(silent.Reason(), "no picture for 10 s");
    EXPECT_EQ(silent.GrabFailed(kStart + 20000, "", 10000), Event::None);  // said once

    CameraWatchdog failing;
    failing.Start(kStart);
    EXPECT_EQ(failing.PictureCame(kStart + 5000), Event::None);
    EXPECT_EQ(failing.GrabFailed(kStart + 5001, "end of stream", 10000), Event::Lost);
    EXPECT_EQ(failing.SecondsAway(kStart + 17000), 12u);
    EXPECT_EQ(failing.PictureCame(kStart + 17000), Event::Back);
    EXPECT_FALSE(failing.IsLost());
    EXPECT_EQ(failing.GrabFailed(kStart + 17001, "", 10000), Event::None);  // a fresh span
}

TEST(CameraWatchdogTest, RetriesAfterAPauseThatDoublesUpToAMinuteAndStartsOverWhenBack)
{
    CameraWatchdog watchdog;
    watchdog.Start(kStart);
    ASSERT_EQ(watchdog.GrabFailed(kStart, "Capture device removed", 10000), Event::Lost);
    std::vector<std::uint32_t> pauses;
    std::uint32_t last = kStart;
    // Grabs every 100 ms for ten minutes.
    for (std::uint32_t now = kStart; now - kStart < 700000; now += 100) {
        if (watchdog.RetryDue(now)) {
            pauses.push_back(now - last);
            last = now;
        }
    }
    const std::vector<std::uint32_t> expected{1000,  2000,  4000,  8000,  16000, 32000,
                                              60000, 60000, 60000, 60000, 60000, 60000,
                                              60000, 60000, 60000};
    ASSERT_GE(pauses.size(), expected.size());
    pauses.resize(expected.size());
    EXPECT_EQ(pauses, expected);

    watchdog.PictureCame(last + 1);
    EXPECT_FALSE(watchdog.RetryDue(last + 100000));  // not lost: nothing to retry
    ASSERT_EQ(watchdog.GrabFailed(last + 2, "gone", 10000), Event::Lost);
    EXPECT_FALSE(watchdog.RetryDue(last + 2 + 999));
    EXPECT_TRUE(watchdog.RetryDue(last + 2 + 1000));
}

// A camera that does what its script says at each grab: a picture, nothing, or a failure.
class ScriptedCamera final : public CaptureDevice {
public:
    enum class Step { Picture, Nothing, Fail };
    struct Script {
        std::deque<Step> steps;
        int reopened = 0;
    };
    explicit ScriptedCamera(std::shared_ptr<Script> script) : script_(std::move(script)) {}

    std::string Name() const override { return "Porch"; }
    std::string Version() const override { return "1"; }
    bool Open() override { return open_ = true; }
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    bool Reopen() override
    {
        ++script_->reopened;
        return open_ = true;
    }
    std::string FormatBlock() const override { return EncodeVideoFormat({8, 6, 0}); }
    bool SetFormatBlock(std::string_view) override { return false; }
    bool GrabFrame(QImage& out) override
    {
        const Step step = script_->steps.empty() ? Step::Nothing : script_->steps.front();
        if (!script_->steps.empty())
            script_->steps.pop_front();
        if (step == Step::Fail)
            ReportError(kCaptureErrorIo, "Connection reset by peer");
        if (step != Step::Picture)
            return false;
        out = QImage(8, 6, QImage::Format_RGB32);
        out.fill(Qt::green);
        return true;
    }
    std::vector<DeviceControl> Controls() const override { return {}; }
    bool SetControl(std::uint32_t, std::int32_t) override { return false; }
    std::vector<DeviceFormat> Formats() const override { return {}; }
    bool SetFormat(const DeviceFormat&) override { return false; }

private:
    std::shared_ptr<Script> script_;
    bool open_ = false;
};

class SessionReconnectTest : public ::testing::Test {
protected:
    SessionReconnectTest() : log_(store_)
    {
        devices_ = std::make_unique<DeviceList>([this](int index) {
            return index == 0 ? std::make_unique<ScriptedCamera>(script_) : nullptr;
        });
        session_ = std::make_unique<CaptureSession>(*devices_, log_);
        session_->SetClocks({[this] { return now_; }, [this] { return wall_; },
                             [] { return 10000u; }});
        session_->SetSignalListener([this](bool lost) { signals_.push_back(lost); });
    }

    std::vector<std::string> Messages() const
    {
        std::vector<std::string> messages;
        for (const LogRecord& record : log_.Records())
            messages.push_back(record.message);
        return messages;
    }
    // Grabs every 100 ms for `ms`.
    void GrabFor(std::uint32_t ms)
    {
        for (std::uint32_t end = now_ + ms; now_ != end; now_ += 100)
            session_->GrabFrame();
    }

    UserStore store_;
    EventLog log_;
    std::shared_ptr<ScriptedCamera::Script> script_ = std::make_shared<ScriptedCamera::Script>();
    std::unique_ptr<DeviceList> devices_;
    std::unique_ptr<CaptureSession> session_;
    std::uint32_t now_ = kStart;
    std::time_t wall_ = 1700000000;
    std::vector<bool> signals_;
};

TEST_F(SessionReconnectTest, ASilentCameraIsLostOnceMarkedRetriedAndBackOnce)
{
    using Step = ScriptedCamera::Step;
    FrameSurface surface;
    const Rect rect = Rect::FromOriginAndSize(0, 0, 8, 6);
    surface.EnsureSize(nullptr, rect);
    session_->SetFrameTarget(&surface, rect, {});
    script_->steps = {Step::Picture};
    ASSERT_TRUE(session_->ConnectDriver(0));
    ASSERT_TRUE(session_->GrabFrame());
    EXPECT_EQ(session_->NoSignalMark(), "");
    const std::time_t lastPicture = wall_;

    wall_ += 60;
    GrabFor(10200);  // nothing comes
    ASSERT_TRUE(session_->SignalLost());
    EXPECT_EQ(Messages(), std::vector<std::string>{"Camera lost: Porch (no picture for 10 s)"});
    std::tm local{};
    localtime_r(&lastPicture, &local);
    char expected[64];
    std::snprintf(expected, sizeof expected, "No signal since %02d:%02d:%02d", local.tm_hour,
                  local.tm_min, local.tm_sec);
    EXPECT_EQ(session_->NoSignalMark(), expected);
    EXPECT_EQ(surface.Image().pixelColor(4, 3), QColor(Qt::green));  // the last picture stays

    GrabFor(7000);  // retries at 1, 2 and 4 s after the loss
    EXPECT_EQ(script_->reopened, 3);
    script_->steps = {Step::Picture};
    GrabFor(100);
    EXPECT_FALSE(session_->SignalLost());
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Camera lost: Porch (no picture for 10 s)",
                                                    "Camera back: Porch after 17 s"}));
    EXPECT_EQ(signals_, (std::vector<bool>{true, false}));
    EXPECT_EQ(session_->NoSignalMark(), "");
}

TEST_F(SessionReconnectTest, AFailingReadLosesTheCameraAtOnceWithItsReason)
{
    using Step = ScriptedCamera::Step;
    script_->steps = {Step::Picture, Step::Fail, Step::Fail, Step::Fail};
    ASSERT_TRUE(session_->ConnectDriver(0));
    GrabFor(400);
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"Camera lost: Porch (Connection reset by peer)"});
    EXPECT_EQ(session_->ErrorCount(), 3u);
}

TEST(V4l2ReconnectTest, AnUnpluggedCameraIsFoundAgainByItsStableNameNotItsOldNumber)
{
    auto io = std::make_shared<test::FakeV4l2Io>();
    io->freshOnPoll = true;
    const std::string front = "/dev/v4l/by-id/usb-Acme_Front_1234-video-index0";
    const std::string other = "/dev/v4l/by-id/usb-Acme_Other_5678-video-index0";
    io->nodes = {{"/dev/video0", {"Front Cam"}}};
    io->links = {{front, "/dev/video0"}};
    UserStore store;
    EventLog log(store);
    DeviceList devices(V4l2DeviceFactory(io));
    CaptureSession session(devices, log);
    std::uint32_t now = kStart;
    session.SetClocks({[&now] { return now; }, {}, [] { return 10000u; }});
    ASSERT_TRUE(session.ConnectDriver(0));
    ASSERT_TRUE(session.GrabFrame());
    auto* device = static_cast<V4l2Device*>(session.Device());
    EXPECT_EQ(device->StableName(), front);

    io->unplugged = true;
    io->links.clear();  // udev takes the link away with the camera
    EXPECT_FALSE(session.GrabFrame());
    ASSERT_TRUE(session.SignalLost());
    now += 1000;
    EXPECT_FALSE(session.GrabFrame());  // tried: the name leads nowhere yet, nothing is opened
    EXPECT_EQ(io->lastOpened, "/dev/video0");
    const int opens = io->openCount;

    // Back in, as /dev/video2; another camera took /dev/video0 meanwhile.
    io->unplugged = false;
    io->nodes = {{"/dev/video0", {"Other Cam"}}, {"/dev/video2", {"Front Cam"}}};
    io->links = {{front, "/dev/video2"}, {other, "/dev/video0"}};
    now += 1000;
    EXPECT_FALSE(session.GrabFrame());  // the pause doubled: 2 s now
    EXPECT_EQ(io->openCount, opens);
    now += 1000;
    EXPECT_TRUE(session.GrabFrame());
    EXPECT_EQ(io->lastOpened, "/dev/video2");
    EXPECT_EQ(device->Path(), "/dev/video2");
    EXPECT_FALSE(session.SignalLost());
    const auto records = log.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].message, "Camera lost: Front Cam (Capture device removed)");
    EXPECT_EQ(records[1].message, "Camera back: Front Cam after 3 s");
}

}  // namespace
}  // namespace stillwave
