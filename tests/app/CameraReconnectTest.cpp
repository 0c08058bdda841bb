// A network camera that goes away and comes back, as the headless service lives through it.
#include "app/Engine.h"

#include "app/FrameFlow.h"
#include "app/Publisher.h"
#include "capture/CaptureController.h"
#include "capture/NetworkCameraSettings.h"
#include "compose/FramePipeline.h"
#include "config/Settings.h"
#include "imaging/Picture.h"
#include "log/EventLog.h"
#include "net/LocalServer.h"
#include "platform/UserStore.h"
#include "support/TempDir.h"
#include "support/TestPatternDevices.h"
#include "support/Waiting.h"
#include "../capture/CameraServer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace stillwave {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 60000;  // a retry pause reaches 8 s and more on a busy machine

// The colour at the middle of a picture, as uploaded.
QColor MiddleOf(const std::string& jpeg)
{
    Picture picture;
    if (jpeg.empty() || !picture.Decode(jpeg.data(), jpeg.size(), ImageType::Jpeg))
        return {};
    const QImage& image = picture.Image();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

bool IsWhite(const QColor& colour)
{
    return colour.isValid() && colour.red() > 200 && colour.green() > 200 && colour.blue() > 200;
}

bool IsRed(const QColor& colour)
{
    return colour.isValid() && colour.red() > 180 && colour.green() < 80 && colour.blue() < 80;
}

int Count(const EventLog& log, const std::string& prefix)
{
    int count = 0;
    for (const LogRecord& record : log.Records())
        count += record.message.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

// The camera is switched off and on again with another picture: one "lost", one "back",
// publishing pauses and resumes by itself with the new picture, and motion detection sets off
// nothing, although the picture jumps from red to white.
class CameraReconnectTest : public testing::TestWithParam<bool> {};

TEST_P(CameraReconnectTest, PublishingResumesByItselfWithOneLostOneBackAndNoMotion)
{
    const bool publishWhileLost = GetParam();
    test::TempDir dir;
    const std::string ftpHome = dir.File("ftp");
    fs::create_directories(ftpHome);
    fs::create_directories(dir.File("program"));
    test::LocalServer ftp(test::NetScript("ftp_server.py"),
                          {"--home", ftpHome, "--user", "cam:secret"}, dir.File("ftp.err"));
    ASSERT_TRUE(ftp.Started()) << ftp.Error();
    auto camera = std::make_unique<test::CameraServer>(
        "rtsp", std::vector<std::string>{"--size", "160x120", "--colour", "ff0000"});
    ASSERT_TRUE(camera->Started()) << camera->Error();
    const std::string port = std::to_string(camera->Port());

    UserStore store;
    Engine::Options options;
    options.programFolder = dir.File("program");
    options.devices = test::TestPatternOnly();
    Engine engine(store, std::move(options));
    engine.OpenFiles();
    engine.CountRun();
    Settings settings(engine.Tree());
    NetworkCameraSettings porch;
    porch.name = "Porch";
    porch.url = camera->Url();
    ASSERT_TRUE(NetworkCameraSettings::WriteAll(engine.Tree(), {porch}));
    settings.SetText(SettingId::Domain, "127.0.0.1:" + std::to_string(ftp.Port()));
    settings.SetText(SettingId::UserName, "cam");
    settings.SetText(SettingId::Password, "secret");
    settings.SetText(SettingId::ImageFileName, "live.jpg");
    settings.SetNumber(SettingId::Publishing, 1);
    settings.SetNumber(SettingId::Interval, 1);
    settings.SetNumber(SettingId::DriverActive, 1);
    settings.SetNumber(SettingId::DriverIndex, 1);  // after the Test Pattern
    settings.SetNumber(SettingId::Preview, 1);
    settings.SetNumber(SettingId::PreviewFrameRate, 10);
    settings.SetNumber(SettingId::CameraLostSeconds, 3);
    settings.SetNumber(SettingId::PublishWhileLost, publishWhileLost ? 1 : 0);
    settings.SetNumber(SettingId::MotionEnabled, 1);
    // Sensitive, though not to the coding noise of a compressed stream.
    settings.SetNumber(SettingId::SenseMotion, 100);
    settings.SetNumber(SettingId::SenseBright, 100);
    settings.SetNumber(SettingId::MotionUploadEnabled, 1);
    settings.SetNumber(SettingId::MotionEmailEnabled, 1);

    FrameFlow& flow = engine.StartFrameFlow(true);
    int motions = 0;
    engine.ConnectCapture();
    ASSERT_TRUE(engine.Capture().IsConnected()) << engine.Log().Records().back().message;
    engine.StartWorkers();
    // The motion actions as the workers would get them, counted.
    flow.SetMotionActions([&motions] { ++motions; }, [&motions] { ++motions; });
    EXPECT_EQ(flow.Pipeline().ComposedCopy().size(), QSize(160, 120));

    const std::string uploaded = ftpHome + "/webcam/live.jpg";
    ASSERT_TRUE(test::ProcessEventsUntil(
        [&] { return IsRed(MiddleOf(test::ReadFile(uploaded))); }, kWaitMs));

    camera->Stop();
    ASSERT_TRUE(test::ProcessEventsUntil(
        [&] { return Count(engine.Log(), "Camera lost: Porch") > 0; }, kWaitMs));
    // The last picture stays, marked along its foot.
    const QImage marked = flow.Pipeline().ComposedCopy();
    EXPECT_TRUE(IsRed(marked.pixelColor(80, 60)));
    EXPECT_EQ(marked.pixelColor(1, 118), QColor(160, 0, 0));
    // Published marked, or not at all while the camera is away, as the user chose.
    const auto uploadedMarked = [&] {
        Picture picture;
        const std::string jpeg = test::ReadFile(uploaded);
        if (!picture.Decode(jpeg.data(), jpeg.size(), ImageType::Jpeg))
            return false;
        const QColor foot = picture.Image().pixelColor(2, 117);  // the mark's dark red
        return foot.red() > 120 && foot.red() < 200 && foot.green() < 60 && foot.blue() < 60;
    };
    if (publishWhileLost) {
        EXPECT_TRUE(test::ProcessEventsUntil(uploadedMarked, kWaitMs));
    } else {
        test::ProcessEventsFor(3000);  // cycles fall due every second meanwhile
        EXPECT_FALSE(uploadedMarked());
    }

    camera = std::make_unique<test::CameraServer>(
        "rtsp", std::vector<std::string>{"--port", port, "--size", "160x120", "--colour",
                                         "ffffff"});
    ASSERT_TRUE(camera->Started()) << camera->Error();
    ASSERT_TRUE(test::ProcessEventsUntil(
        [&] { return Count(engine.Log(), "Camera back: Porch after ") > 0; }, kWaitMs));
    ASSERT_TRUE(test::ProcessEventsUntil(
        [&] { return IsWhite(MiddleOf(test::ReadFile(uploaded))); }, kWaitMs));
    // Pictures well past the warm-up.
    const std::uint32_t frames = engine.Capture().Session().FrameCount();
    ASSERT_TRUE(test::ProcessEventsUntil(
        [&] { return engine.Capture().Session().FrameCount() > frames + 30; }, kWaitMs));

    EXPECT_EQ(motions, 0);
    EXPECT_EQ(Count(engine.Log(), "Camera lost: "), 1);
    EXPECT_EQ(Count(engine.Log(), "Camera back: "), 1);
    const QImage live = flow.Pipeline().ComposedCopy();
    EXPECT_TRUE(IsWhite(live.pixelColor(1, 118)));  // the mark is gone
    for (const LogRecord& record : engine.Log().Records())
        EXPECT_EQ(record.message.find("secret"), std::string::npos) << record.message;

    engine.Shutdown();
    engine.Close();
}

INSTANTIATE_TEST_SUITE_P(WhileLost, CameraReconnectTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "PublishMarked" : "Pause";
                         });

}  // namespace
}  // namespace stillwave
