#include "capture/NetworkCameraDevice.h"

#include "capture/CaptureController.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "log/EventLog.h"
#include "platform/UserStore.h"

#include "CameraServer.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stillwave {
namespace {

using test::CameraServer;

NetworkCameraDevice::Timing QuickTiming()
{
    NetworkCameraDevice::Timing timing;
    timing.openTimeoutMs = 2000;
    timing.readTimeoutMs = 2000;
    // Far longer than any deadline: a failed Open proves the reason came before the wait ended.
    timing.firstFrameWaitMs = 60000;
    timing.snapshotIntervalMs = 100;
    return timing;
}

NetworkCameraSettings Camera(const std::string& url, const std::string& user = {},
                             const std::string& password = {})
{
    NetworkCameraSettings camera;
    camera.number = 1;
    camera.name = "Porch";
    camera.url = url;
    camera.userName = user;
    camera.password = password;
    return camera;
}

// The next picture the device hands out, waiting for the reader.
bool NextFrame(NetworkCameraDevice& device, QImage& frame)
{
    return test::WaitUntil([&] { return device.GrabFrame(frame); }, 20000, 5);
}

struct StreamCase {
    const char* kind;
    std::vector<std::string> args;
    std::string user;
    std::string password;
    QSize size;
};

class NetworkCameraStreams : public testing::TestWithParam<StreamCase> {};

TEST_P(NetworkCameraStreams, DeliverPicturesOfTheStreamsOwnSize)
{
    const StreamCase& param = GetParam();
    CameraServer server(param.kind, param.args);
    ASSERT_TRUE(server.Started()) << server.Error();
    NetworkCameraDevice device(Camera(server.Url(), param.user, param.password), QuickTiming());
    ASSERT_TRUE(device.Open()) << device.LastError();

    QImage first;
    QImage second;
    ASSERT_TRUE(NextFrame(device, first)) << device.LastError();
    ASSERT_TRUE(NextFrame(device, second)) << device.LastError();  // pictures keep coming, snapshots polled again
    EXPECT_EQ(second.size(), param.size);
    EXPECT_EQ(device.FormatBlock().substr(0, 8),
              EncodeVideoFormat({static_cast<std::uint32_t>(param.size.width()),
                                 static_cast<std::uint32_t>(param.size.height()),
                                 NetworkCameraDevice::kFourcc})
                  .substr(0, 8));
    QImage again;
    device.Close();
    EXPECT_FALSE(device.GrabFrame(again));  // a closed device hands out nothing
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NetworkCameraStreams,
    testing::Values(StreamCase{"rtsp", {"--size", "320x240"}, {}, {}, QSize(320, 240)},
                    StreamCase{"mjpeg", {"--size", "352x288"}, {}, {}, QSize(352, 288)},
                    StreamCase{"snapshot", {"--size", "176x144"}, {}, {}, QSize(176, 144)},
                    StreamCase{"snapshot",
                               {"--size", "176x144", "--user", "cam", "--password", "p@ss:w/rd"},
                               "cam",
                               "p@ss:w/rd",
                               QSize(176, 144)}),
    [](const testing::TestParamInfo<StreamCase>& info) {
        return std::string(info.param.kind) + (info.param.user.empty() ? "" : "WithLogin");
    });

TEST(NetworkCameraTest, ScalesToAChosenSizeAndKeepsTheChoiceInItsBlock)
{
    CameraServer server("mjpeg", {"--size", "352x288"});
    ASSERT_TRUE(server.Started()) << server.Error();
    NetworkCameraDevice device(Camera(server.Url()), QuickTiming());
    ASSERT_TRUE(device.SetFormat(DeviceFormat{160, 120, NetworkCameraDevice::kFourcc, "RGB32"}));
    ASSERT_TRUE(device.Open()) << device.LastError();
    QImage frame;
    ASSERT_TRUE(NextFrame(device, frame));
    EXPECT_EQ(frame.size(), QSize(160, 120));

    const std::string block = device.FormatBlock();
    NetworkCameraDevice other(Camera(server.Url()), QuickTiming());
    ASSERT_TRUE(other.SetFormatBlock(block));
    VideoFormat format;
    ASSERT_TRUE(DecodeVideoFormat(other.FormatBlock(), format));
    EXPECT_EQ(format.width, 160u);
    // Another device's block says nothing about this camera's size.
    EXPECT_FALSE(other.SetFormatBlock(EncodeVideoFormat({640, 480, MakeFourcc('R', 'G', 'B', '3')})));
}

struct FailureCase {
    const char* name;
    const char* kind;
    std::vector<std::string> args;
    std::string url;  // "HOST" stands for 127.0.0.1 and the server's port
    std::string user;
    std::string password;
    std::string reason;
};

class NetworkCameraFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(NetworkCameraFailures, EndWithTheirReason)
{
    const FailureCase& param = GetParam();
    CameraServer server(param.kind, param.args);
    ASSERT_TRUE(server.Started()) << server.Error();
    std::string url = param.url;
    url.replace(url.find("HOST"), 4, "127.0.0.1:" + std::to_string(server.Port()));
    NetworkCameraDevice device(Camera(url, param.user, param.password), QuickTiming());

    EXPECT_FALSE(device.Open());
    EXPECT_NE(device.LastError().find(param.reason), std::string::npos) << device.LastError();
    EXPECT_EQ(device.LastError().find("secret"), std::string::npos);
    EXPECT_FALSE(device.IsOpen());
}

const std::vector<std::string> kLogin{"--user", "cam", "--password", "right"};

INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkCameraFailures,
    testing::Values(
        FailureCase{"WrongRtspPath", "rtsp", {}, "rtsp://HOST/nothing", {}, {}, "404"},
        FailureCase{"RefusedLogin", "snapshot", kLogin, "http://HOST/a.jpg", "cam", "secret",
                    "401"},
        FailureCase{"NoLoginGiven", "snapshot", kLogin, "http://HOST/a.jpg", {}, {}, "401"},
        FailureCase{"SilentRtsp", "silent", {}, "rtsp://HOST/cam", {}, {}, "no answer within 2 s"},
        FailureCase{"SilentHttp", "silent", {}, "http://HOST/cam.mjpg", {}, {},
                    "no answer within 2 s"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(NetworkCameraTest, NothingListeningIsRefused)
{
    CameraServer probe("silent");
    ASSERT_TRUE(probe.Started()) << probe.Error();
    const std::string url = "rtsp://127.0.0.1:" + std::to_string(probe.Port()) + "/cam";
    probe.Stop();
    NetworkCameraDevice device(Camera(url), QuickTiming());
    EXPECT_FALSE(device.Open());
    EXPECT_NE(device.LastError().find("refused"), std::string::npos) << device.LastError();
}

TEST(NetworkCameraTest, AStreamThatStopsIsReportedOnceThroughTheErrorSink)
{
    CameraServer server("rtsp");
    ASSERT_TRUE(server.Started()) << server.Error();
    NetworkCameraDevice device(Camera(server.Url()), QuickTiming());
    std::vector<std::string> reported;
    device.SetErrorSink([&](int id, const std::string& text) {
        EXPECT_EQ(id, kCaptureErrorIo);
        reported.push_back(text);
    });
    ASSERT_TRUE(device.Open()) << device.LastError();
    server.Stop();
    QImage frame;
    ASSERT_TRUE(test::WaitUntil(
        [&] {
            device.GrabFrame(frame);
            return !reported.empty();
        },
        20000, 5));
    EXPECT_FALSE(device.GrabFrame(frame));
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_TRUE(device.IsOpen());  // still the session's device: Reopen tries again
}

TEST(NetworkCameraTest, CloseEndsAReaderWaitingOnASilentCamera)
{
    CameraServer server("silent");
    ASSERT_TRUE(server.Started()) << server.Error();
    NetworkCameraDevice::Timing slow = QuickTiming();
    slow.openTimeoutMs = 600000;
    NetworkCameraDevice device(Camera("rtsp://127.0.0.1:" + std::to_string(server.Port()) + "/"),
                               slow);
    test::Watchdog watchdog(30000, "closing a device whose camera never answers");
    ASSERT_TRUE(device.Reopen());  // does not wait
    device.Close();
    EXPECT_FALSE(device.IsOpen());
}

TEST(NetworkCameraTest, NamesAndListsWithoutThePassword)
{
    NetworkCameraDevice named(Camera("rtsp://admin:hunter2@cam.local/live"));
    EXPECT_EQ(named.Name(), "Porch");
    EXPECT_EQ(named.Version(), "rtsp://admin@cam.local/live");
    NetworkCameraSettings unnamed = Camera("http://u:hunter2@cam.local/jpg");
    unnamed.name.clear();
    EXPECT_EQ(NetworkCameraDevice(unnamed).Name(), "http://u@cam.local/jpg");
}

}  // namespace
}  // namespace stillwave

namespace stillwave {
namespace {

// A camera that is off when the program starts is waited for: connected, lost at once with its
// reason, and there with its own picture size as soon as it is switched on.
TEST(NetworkCameraTest, ACameraOffAtTheStartIsWaitedForAndTakenInAtItsOwnSize)
{
    CameraServer probe("silent");
    ASSERT_TRUE(probe.Started()) << probe.Error();
    const std::string port = std::to_string(probe.Port());
    probe.Stop();

    ConfigTree tree;
    UserStore store;
    EventLog log(store);
    NetworkCameraSettings camera = Camera("rtsp://127.0.0.1:" + port + "/cam");
    NetworkCameraSettings::WriteAll(tree, {camera});
    Settings(tree).SetNumber(SettingId::PreviewFrameRate, 10);
    CaptureController capture(tree, log, std::make_unique<DeviceList>([](int) {
                                  return std::unique_ptr<CaptureDevice>();
                              }));
    ASSERT_TRUE(capture.Connect(1));
    EXPECT_EQ(Settings(tree).Number(SettingId::DriverActive), 1u);
    EXPECT_TRUE(capture.SignalLost());
    ASSERT_FALSE(log.Records().empty());
    EXPECT_EQ(log.Records().back().message, "Camera lost: Porch (Connection refused)");

    CameraServer server("rtsp", {"--port", port, "--size", "160x120"});
    ASSERT_TRUE(server.Started()) << server.Error();
    capture.SetPreviewMode(1);
    ASSERT_TRUE(test::ProcessEventsUntil(
        [&] { return !capture.SignalLost() && capture.CapturedFrame().Width() == 160; }, 60000));
    EXPECT_EQ(capture.CapturedFrame().Height(), 120);
    EXPECT_EQ(log.Records().back().message.rfind("Camera back: Porch after ", 0), 0u);
    capture.StopGrabbing();
}

}  // namespace
}  // namespace stillwave
