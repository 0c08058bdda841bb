// The engine on its own, as the headless service runs it: no window, no widget library linked.
#include "app/Engine.h"

#include "app/FrameFlow.h"
#include "app/HeadlessService.h"
#include "app/Publisher.h"
#include "capture/CaptureController.h"
#include "compose/FramePipeline.h"
#include "config/Settings.h"
#include "delivery/EmailWorker.h"
#include "imaging/Picture.h"
#include "log/EventLog.h"
#include "net/LocalServer.h"
#include "platform/UserStore.h"
#include "support/TempDir.h"
#include "support/TestPatternDevices.h"
#include "support/Waiting.h"
#include "../delivery/MailParts.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace stillwave {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 20000;  // generous for sanitizer builds

class EngineTest : public ::testing::Test {
protected:
    EngineTest()
    {
        fs::create_directories(dir_.File("program"));
        Engine::Options options;
        options.programFolder = dir_.File("program");
        options.devices = test::TestPatternOnly();
        engine_ = std::make_unique<Engine>(store_, std::move(options));
    }
    ~EngineTest() override
    {
        engine_->Shutdown();
        engine_->Close();
    }

    Settings Stored() { return Settings(engine_->Tree()); }

    test::TempDir dir_;
    UserStore store_;
    std::unique_ptr<Engine> engine_;
};

// The Test Pattern, composed with no window at the picture's own size, goes to an FTP server
// on "Upload One Frame" and by e-mail on a send request.
TEST_F(EngineTest, TheComposedPictureIsPublishedAndMailedWithoutAWindow)
{
    const std::string ftpHome = dir_.File("ftp");
    const std::string mailbox = dir_.File("mail");
    fs::create_directories(ftpHome);
    fs::create_directories(mailbox);
    test::LocalServer ftp(test::NetScript("ftp_server.py"), {"--home", ftpHome, "--user", "cam:secret"},
                          dir_.File("ftp.err"));
    ASSERT_TRUE(ftp.Started()) << ftp.Error();
    test::LocalServer smtp(test::NetScript("smtp_server.py"), {"--dir", mailbox},
                           dir_.File("smtp.err"));
    ASSERT_TRUE(smtp.Started()) << smtp.Error();

    engine_->OpenFiles();
    engine_->CountRun();
    Settings settings = Stored();
    settings.SetText(SettingId::Domain, "127.0.0.1:" + std::to_string(ftp.Port()));
    settings.SetText(SettingId::UserName, "cam");
    settings.SetText(SettingId::Password, "secret");
    settings.SetText(SettingId::ImageFileName, "live.jpg");
    settings.SetText(SettingId::EmailServer, "127.0.0.1:" + std::to_string(smtp.Port()));
    settings.SetText(SettingId::EmailFrom, "cam@example.org");
    settings.SetText(SettingId::EmailTo, "ops@example.net");
    settings.SetNumber(SettingId::EmailSecurity, 0);
    settings.SetNumber(SettingId::DriverActive, 1);
    settings.SetNumber(SettingId::DriverIndex, 0);

    FrameFlow& flow = engine_->StartFrameFlow(true);
    EXPECT_EQ(flow.Pipeline().Composed().Width(), 320) << "no device yet: 320 x 240";
    engine_->ConnectCapture();
    ASSERT_TRUE(engine_->Capture().IsConnected());
    engine_->StartWorkers();
    EXPECT_EQ(flow.Pipeline().ComposedCopy().size(), QSize(640, 480));

    engine_->Publishing()->UploadOneFrame();
    engine_->Email()->SendNow();
    const std::string uploaded = ftpHome + "/webcam/live.jpg";
    ASSERT_TRUE(test::ProcessEventsUntil(
        [&] { return fs::exists(uploaded) && fs::exists(mailbox + "/1.eml"); }, kWaitMs));

    Picture picture;
    ASSERT_TRUE(picture.Load(uploaded, ImageType::Jpeg));
    EXPECT_EQ(picture.Width(), 640);
    EXPECT_EQ(picture.Height(), 480);
    const test::MailParts mail = test::ReadMailParts(mailbox + "/1.eml");
    ASSERT_EQ(mail.error, "");
    ASSERT_EQ(mail.parts.size(), 2u);
    EXPECT_EQ(test::JpegSize(mail.parts[1].data), std::make_pair(640, 480));
}

// Shutdown saves both files (backup first) and the run is counted in the profile; a profile that
// was never set up is told apart from one that was.
TEST_F(EngineTest, ARunIsCountedAndSavedAtShutdown)
{
    engine_->OpenFiles();
    EXPECT_FALSE(engine_->IsSetUp());
    engine_->CountRun();
    EXPECT_TRUE(engine_->IsSetUp());
    engine_->StartFrameFlow(true);
    engine_->StartWorkers();
    Stored().SetNumber(SettingId::Interval, 77);
    EXPECT_TRUE(engine_->Shutdown());
    for (const char* name : {"Default.orp", "Default.bkp", "Default.oro", "Default.bko"})
        EXPECT_TRUE(fs::exists(dir_.File("program/") + name)) << name;

    UserStore store;
    Engine::Options options;
    options.programFolder = dir_.File("program");
    options.devices = test::TestPatternOnly();
    Engine again(store, std::move(options));
    again.OpenFiles();
    EXPECT_TRUE(again.IsSetUp());
    const SettingsReader reread(again.Tree());
    EXPECT_EQ(reread.Number(SettingId::RunTimes), 1u);
    EXPECT_EQ(reread.Number(SettingId::Interval), 77u);
    again.Close();
}

// Each event-log entry is one line on standard error, whatever its texts hold: a line break
// inside a message would split it over two journal entries.
TEST(HeadlessService, EachLogEntryIsOneLineOnStandardError)
{
    const struct {
        LogRecord record;
        std::string line;
    } cases[] = {
        {MakeLogRecord(1, "FTP", "Unable to connect", "ftp.example.org:21", kSeverityError, 0),
         " FTP: Unable to connect (ftp.example.org:21)\n"},
        {MakeLogRecord(2, "SMTP (E-mail)", "554 refused\r\nby policy", "", kSeverityWarning, 0),
         " SMTP (E-mail): 554 refused  by policy\n"},
    };
    for (const auto& c : cases) {
        const std::string line = HeadlessService::StandardErrorLine(c.record);
        EXPECT_EQ(line, c.record.time + c.line);
        EXPECT_EQ(line.find('\n'), line.size() - 1);
    }
}

}  // namespace
}  // namespace stillwave
