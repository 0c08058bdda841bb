// The engine with home automation, as the headless service runs it: the Test Pattern's motion,
// the pictures of publishing cycles, and commands from the broker reaching the engine.
#include "app/Engine.h"

#include "MqttPeer.h"
#include "app/FrameFlow.h"
#include "capture/CaptureController.h"
#include "capture/TestPatternDevice.h"
#include "compose/FramePipeline.h"
#include "config/Settings.h"
#include "imaging/Picture.h"
#include "platform/UserStore.h"
#include "support/TempDir.h"
#include "support/TestPatternDevices.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>

namespace stillwave {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 20000;
constexpr char kBase[] = "stillwave/yard";

class EngineAutomationTest : public ::testing::Test {
protected:
    EngineAutomationTest()
    {
        fs::create_directories(dir_.File("program"));
        Engine::Options options;
        options.programFolder = dir_.File("program");
        options.devices = test::TestPatternOnly();
        engine_ = std::make_unique<Engine>(store_, std::move(options));
    }
    ~EngineAutomationTest() override
    {
        engine_->Shutdown();
        engine_->Close();
    }

    bool StartBroker()
    {
        broker_ = test::StartBroker(dir_.Path());
        return broker_->Started();
    }

    // The engine as the headless service starts it, with the Test Pattern and the broker.
    void StartEngine(const std::function<void(Settings&)>& more = {})
    {
        engine_->OpenFiles();
        engine_->CountRun();
        Settings settings(engine_->Tree());
        settings.SetNumber(SettingId::DriverActive, 1);
        settings.SetNumber(SettingId::DriverIndex, 0);
        settings.SetNumber(SettingId::MqttEnabled, 1);
        settings.SetText(SettingId::MqttBroker, "127.0.0.1:" + std::to_string(broker_->Port()));
        settings.SetText(SettingId::MqttBaseTopic, kBase);
        if (more)
            more(settings);
        engine_->StartFrameFlow(true);
        engine_->ConnectCapture();
        ASSERT_TRUE(engine_->Capture().IsConnected());
        engine_->StartWorkers();
    }

    test::TempDir dir_;
    UserStore store_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<test::LocalServer> broker_;
};

std::pair<int, int> JpegSize(const std::string& bytes)
{
    Picture picture;
    if (!picture.Decode(bytes.data(), bytes.size(), ImageType::Jpeg))
        return {0, 0};
    return {picture.Width(), picture.Height()};
}

TEST_F(EngineAutomationTest, TestPatternMotionIsOnWhileTheBallMovesAndOffOnceItStops)
{
    ASSERT_TRUE(StartBroker()) << broker_->Error();
    test::MqttSubscriber peer(broker_->Port(), "stillwave/yard/#");
    ASSERT_TRUE(peer.Started());
    StartEngine([](Settings& settings) {
        settings.SetNumber(SettingId::SenseMotion, 1);
        settings.SetNumber(SettingId::SenseBright, 1);
        settings.SetNumber(SettingId::MqttMotionOffSeconds, 1);
        settings.SetNumber(SettingId::PreviewFrameRate, 10);
    });
    ASSERT_TRUE(peer.WaitFor("stillwave/yard/motion", "OFF", kWaitMs));
    engine_->Flow()->Motion().Switch().SetEnabled(true);  // the grab thread runs for it
    ASSERT_TRUE(peer.WaitFor("stillwave/yard/motion", "ON", kWaitMs));
    // The motion's own picture, of the composed size.
    ASSERT_TRUE(peer.WaitFor("stillwave/yard/image",
                             [](const test::MqttMessage& m) {
                                 return JpegSize(m.payload) == std::make_pair(640, 480);
                             },
                             kWaitMs));
    CaptureSession& session = engine_->Capture().Session();
    ASSERT_TRUE(session.Device()->SetControl(TestPatternDevice::kFreezeControl, 1));
    EXPECT_TRUE(peer.WaitFor("stillwave/yard/motion", "OFF", kWaitMs));
}

// "Upload now" from the broker: one whole publishing cycle to the FTP server; its picture goes
// to the image topic as the JPEG that was uploaded, its result to the event topic.
TEST_F(EngineAutomationTest, PublishNowFromTheBrokerUploadsAndReportsThePictureAndTheEvent)
{
    ASSERT_TRUE(StartBroker()) << broker_->Error();
    const std::string ftpHome = dir_.File("ftp");
    fs::create_directories(ftpHome);
    test::LocalServer ftp(test::NetScript("ftp_server.py"),
                          {"--home", ftpHome, "--user", "cam:secret"}, dir_.File("ftp.err"));
    ASSERT_TRUE(ftp.Started()) << ftp.Error();
    test::MqttSubscriber peer(broker_->Port(), "stillwave/yard/#");
    ASSERT_TRUE(peer.Started());
    StartEngine([&](Settings& settings) {
        settings.SetText(SettingId::Domain, "127.0.0.1:" + std::to_string(ftp.Port()));
        settings.SetText(SettingId::UserName, "cam");
        settings.SetText(SettingId::Password, "secret");
        settings.SetText(SettingId::ImageFileName, "live.jpg");
        settings.SetNumber(SettingId::MqttCommands, 1);
    });
    ASSERT_TRUE(peer.WaitFor("stillwave/yard/publishing", "OFF", kWaitMs));
    // The engine's status report, retained for whoever subscribes later.
    ASSERT_TRUE(peer.WaitFor("stillwave/yard/status",
                             [](const test::MqttMessage& m) { return m.retained; }, kWaitMs));
    const QJsonObject status = QJsonDocument::fromJson(
        QByteArray::fromStdString(peer.On("stillwave/yard/status").back().payload)).object();
    EXPECT_TRUE(status.value(QLatin1String("camera")).toObject().value(QLatin1String("connected"))
                    .toBool());
    EXPECT_FALSE(status.value(QLatin1String("publishing")).toBool(true));
    ASSERT_TRUE(test::MqttPublish(broker_->Port(), "stillwave/yard/command/publish_now", "PRESS"));

    const std::string uploaded = ftpHome + "/webcam/live.jpg";
    ASSERT_TRUE(peer.WaitFor("stillwave/yard/image",
                             [](const test::MqttMessage&) { return true; }, kWaitMs));
    const std::string image = peer.On("stillwave/yard/image").back().payload;
    EXPECT_EQ(JpegSize(image), std::make_pair(640, 480));
    ASSERT_TRUE(peer.WaitFor("stillwave/yard/event",
                             [](const test::MqttMessage&) { return true; }, kWaitMs));
    const QJsonObject event =
        QJsonDocument::fromJson(QByteArray::fromStdString(peer.On("stillwave/yard/event")
                                                              .back()
                                                              .payload))
            .object();
    EXPECT_EQ(event.value(QLatin1String("result")).toString(), QLatin1String("ok"));
    EXPECT_EQ(event.value(QLatin1String("name")).toString(), QLatin1String("live.jpg"));
    ASSERT_TRUE(fs::exists(uploaded));
    EXPECT_EQ(test::ReadFile(uploaded), image);

    // The publishing switch: the setting follows, and so does the switch's state.
    ASSERT_TRUE(test::MqttPublish(broker_->Port(), "stillwave/yard/command/publishing", "ON"));
    ASSERT_TRUE(peer.WaitFor("stillwave/yard/publishing", "ON", kWaitMs));
    EXPECT_TRUE(SettingsReader(engine_->Tree()).Switch(SettingId::Publishing));
}

}  // namespace
}  // namespace stillwave
