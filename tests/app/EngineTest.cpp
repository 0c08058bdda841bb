// The engine on its own, as the headless service runs it: no window, no widget library linked.
#include "app/Engine.h"

#include "BuildConfig.h"
#include "app/FrameFlow.h"
#include "app/HeadlessService.h"
#include "app/ProfileFiles.h"
#include "app/Publisher.h"
#include "capture/CaptureController.h"
#include "compose/FramePipeline.h"
#include "config/Settings.h"
#include "delivery/EmailWorker.h"
#include "imaging/Picture.h"
#include "log/EventLog.h"
#include "net/LocalServer.h"
#include "platform/UserStore.h"
#include "publish/DestinationTestSupport.h"
#include "publish/NginxDavServer.h"
#include "serve/HttpProbe.h"
#include "serve/LiveHttp.h"
#include "serve/LiveServer.h"
#include "support/TempDir.h"
#include "support/TestPatternDevices.h"
#include "support/Waiting.h"
#include "../archive/ArchiveTestSupport.h"
#include "../delivery/MailParts.h"
#include "archive/PictureArchive.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <filesystem>
#include <thread>
#include <set>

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
        options.clock = [this] {
            const std::time_t now = now_.load();
            return now != 0 ? now : std::time(nullptr);
        };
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
    std::atomic<std::time_t> now_{0};  // the archive's clock; 0: the real one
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

// With the archive on, the camera picture lands in the archive folder at each period, under its
// dated name, whether anything is published or not.
TEST_F(EngineTest, TheArchiveKeepsTheCameraPictureEachPeriod)
{
    engine_->OpenFiles();
    engine_->CountRun();
    Settings settings = Stored();
    settings.SetNumber(SettingId::DriverActive, 1);
    settings.SetNumber(SettingId::DriverIndex, 0);
    settings.SetNumber(SettingId::ArchiveEnabled, 1);
    settings.SetNumber(SettingId::ArchivePeriod, 1);
    settings.SetText(SettingId::ArchiveName, "%Y%m%d-%H%M%S.jpg");
    engine_->StartFrameFlow(true);
    engine_->ConnectCapture();
    engine_->StartWorkers();
    const std::string folder = dir_.File("program/Archive");
    const auto pictures = [&] {
        std::vector<std::string> names;
        if (fs::is_directory(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.path().filename().string().front() != '.')  // a write in progress
                    names.push_back(entry.path().filename().string());
        return names;
    };
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return pictures().size() >= 2; }, kWaitMs));
    const std::string name = pictures().front();
    EXPECT_EQ(name.size(), std::string("20270103-120000.jpg").size()) << name;
    EXPECT_EQ(test::JpegSize(test::ReadFile(folder + "/" + name)), std::make_pair(640, 480));
}

// A WebDAV folder added as "Destination 1", beside the FTP server of "Domain" or alone.
class EngineDestinationTest : public EngineTest {
protected:
    void SetUp() override
    {
        if (!test::NginxDavServer::Available())
            GTEST_SKIP() << "nginx is not installed (scripts/bootstrap installs nginx-light)";
        dav_ = std::make_unique<test::NginxDavServer>();
        ASSERT_TRUE(dav_->Started()) << dav_->Error();
        fs::create_directories(DavFile(""));  // the destination's folder is the user's
        engine_->OpenFiles();
        engine_->CountRun();
        Settings settings = Stored();
        settings.SetText(SettingId::ImageFileName, "live.jpg");
        settings.SetText(SettingId::TlsTrustedCertificates, dav_->TrustedCertificates());
        settings.SetNumber(SettingId::DriverActive, 1);
        settings.SetNumber(SettingId::DriverIndex, 0);
        ConfigTree& tree = engine_->Tree();
        tree.SetNumber("Destination 1", "Enabled", 1);
        tree.SetString("Destination 1", "Kind", "webdav");
        tree.SetString("Destination 1", "Url", dav_->Url() + "cam/");
        tree.SetString("Destination 1", "UserName", test::NginxDavServer::kUser);
        tree.SetString("Destination 1", "Password", test::NginxDavServer::kPassword);
        tree.SetString("Destination 1", "ArchiveName", "archive/%Y/cam-%H%M%S.jpg");
    }

    void StartEngine()
    {
        engine_->StartFrameFlow(true);
        engine_->ConnectCapture();
        ASSERT_TRUE(engine_->Capture().IsConnected());
        engine_->StartWorkers();
    }

    // What the event log holds, for a failure's message.
    std::string Logged() const { return test::ReadFile(dir_.File("program/Log.txt")); }

    std::string DavFile(const std::string& name) const { return dav_->Root() + "/cam/" + name; }

    std::unique_ptr<test::NginxDavServer> dav_;
};

// One cycle's camera picture, encoded once, lands byte for byte on the FTP server and on the
// added destination, its archive copy beside it.
TEST_F(EngineDestinationTest, EachCycleHandsTheFtpPictureToTheAddedDestination)
{
    const std::string ftpHome = dir_.File("ftp");
    fs::create_directories(ftpHome);
    test::LocalServer ftp(test::NetScript("ftp_server.py"), {"--home", ftpHome, "--user", "cam:secret"},
                          dir_.File("ftp.err"));
    ASSERT_TRUE(ftp.Started()) << ftp.Error();
    Settings settings = Stored();
    settings.SetText(SettingId::Domain, "127.0.0.1:" + std::to_string(ftp.Port()));
    settings.SetText(SettingId::UserName, "cam");
    settings.SetText(SettingId::Password, "secret");
    StartEngine();

    engine_->Publishing()->UploadOneFrame();
    const std::string uploaded = ftpHome + "/webcam/live.jpg";
    const auto same = [&] {
        const std::string sent = test::ReadFile(uploaded);
        return !sent.empty() && sent == test::ReadFile(DavFile("live.jpg"));
    };
    ASSERT_TRUE(test::ProcessEventsUntil(same, kWaitMs)) << Logged();
    EXPECT_EQ(test::JpegSize(test::ReadFile(uploaded)), std::make_pair(640, 480));
    // The archive copy, once under its final name.
    const auto archived = [&] {
        std::set<std::string> copies;
        for (const std::string& year : test::NamesIn(DavFile("archive")))
            for (const std::string& name : test::NamesIn(DavFile("archive/" + year)))
                if (name.rfind("cam-", 0) == 0 &&
                    test::ReadFile(DavFile("archive/" + year + "/" + name)) == test::ReadFile(uploaded))
                    copies.insert(year + "/" + name);
        return copies;
    };
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return !archived().empty(); }, kWaitMs));
    EXPECT_EQ(archived().size(), 1u);
}

// The morning after, the daily video of the day before is made from the archive and reaches the
// destination that takes timelapses.
TEST_F(EngineDestinationTest, YesterdaysVideoReachesTheDestinationInTheMorning)
{
    const std::time_t yesterday = test::LocalTime(2027, 1, 2);
    {
        EventLog log(store_);
        PictureArchive archive(log, dir_.File("program/Archive"),
                               *ArchiveNamePattern::Make("%Y/%m/%d/%H%M%S.jpg", nullptr), {});
        archive.Open(yesterday);
        for (int hour = 0; hour < 24; ++hour)
            ASSERT_TRUE(archive.Store(test::JpegPicture(160, 120, hour), yesterday + hour * 3600,
                                      nullptr));
    }
    now_ = test::LocalTime(2027, 1, 3, 0, 31);
    Stored().SetNumber(SettingId::TimelapseDaily, 1);
    engine_->Tree().SetNumber("Destination 1", "Timelapse", 1);
    engine_->Tree().SetString("Destination 1", "ArchiveName", "");
    StartEngine();
    const std::string name = "timelapse-2027-01-02.mp4";
    const std::string made = dir_.File("program/Archive/" + name);
    ASSERT_TRUE(test::ProcessEventsUntil(
        [&] {
            const std::string sent = test::ReadFile(DavFile(name));
            return !sent.empty() && sent == test::ReadFile(made);
        },
        kWaitMs))
        << Logged();
}

// An FTP server that refuses every connection holds up no other destination: the picture is
// handed over before the first connect attempt.
TEST_F(EngineDestinationTest, AnFtpServerThatIsDownHoldsUpNoAddedDestination)
{
    engine_->Tree().SetString("Destination 1", "ArchiveName", "");
    Stored().SetText(SettingId::Domain, "127.0.0.1:1");
    StartEngine();
    engine_->Publishing()->UploadOneFrame();
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return fs::exists(DavFile("live.jpg")); }, kWaitMs))
        << Logged();
}

// With no FTP server set, cycles publish to the added destinations alone; a profile read
// again (the settings command line changed it) moves the queue to the new settings.
// The status report names each place with how its last upload went, the camera and the
// picture, and nothing of the settings that could be secret.
TEST_F(EngineDestinationTest, TheStatusReportTellsEachDestinationsLastResultAndNoSecret)
{
    engine_->Tree().SetString("Destination 1", "ArchiveName", "");
    const std::string ftpHome = dir_.File("ftp");
    fs::create_directories(ftpHome);
    test::LocalServer ftp(test::NetScript("ftp_server.py"),
                          {"--home", ftpHome, "--user", "camuser:other-word"}, dir_.File("ftp.err"));
    ASSERT_TRUE(ftp.Started()) << ftp.Error();
    Settings settings = Stored();
    settings.SetText(SettingId::Domain, "127.0.0.1:" + std::to_string(ftp.Port()));
    settings.SetText(SettingId::UserName, "camuser");
    settings.SetText(SettingId::Password, "ftp-secret-word");
    StartEngine();
    engine_->Publishing()->UploadOneFrame();
    const auto settled = [&] {
        const EngineStatus status = engine_->Status();
        return status.targets.size() == 2 &&
               status.targets[0].lastResult == PublishTargetStatus::Result::Failed &&
               status.targets[1].lastResult == PublishTargetStatus::Result::Ok;
    };
    ASSERT_TRUE(test::ProcessEventsUntil(settled, kWaitMs))
        << EngineStatusJson(engine_->Status()) << Logged();

    const EngineStatus status = engine_->Status();
    EXPECT_TRUE(status.cameraConnected);
    EXPECT_EQ(std::make_pair(status.frameWidth, status.frameHeight), std::make_pair(640, 480));
    EXPECT_EQ(status.version, build::kVersion);
    EXPECT_EQ(status.targets[0].kind, "ftp");
    EXPECT_NE(status.targets[0].lastAt, 0);
    EXPECT_FALSE(status.targets[0].lastFailure.empty());
    EXPECT_EQ(status.targets[1].kind, "webdav");
    EXPECT_EQ(status.targets[1].number, 1);
    EXPECT_EQ(status.targets[1].sent, 1u);
    EXPECT_EQ(status.targets[1].waiting, 0u);

    const std::string json = EngineStatusJson(status);
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    ASSERT_FALSE(object.isEmpty()) << json;
    EXPECT_EQ(object[QStringLiteral("camera")][QStringLiteral("width")].toInt(), 640);
    const QJsonArray targets = object[QStringLiteral("destinations")].toArray();
    ASSERT_EQ(targets.size(), 2);
    EXPECT_EQ(targets[0][QStringLiteral("last_result")].toString(), QStringLiteral("failed"));
    EXPECT_EQ(targets[1][QStringLiteral("last_result")].toString(), QStringLiteral("ok"));
    EXPECT_FALSE(targets[1].toObject().contains(QStringLiteral("last_time")));
    for (const std::string& secret :
         {std::string("ftp-secret-word"), std::string("camuser"),
          std::string(test::NginxDavServer::kPassword), std::string(test::NginxDavServer::kUser),
          dav_->Url()})
        EXPECT_EQ(json.find(secret), std::string::npos) << secret << " in " << json;

    // Other threads read the same through the board, refreshed while the engine runs.
    ASSERT_TRUE(test::ProcessEventsUntil(
        [&] { return engine_->StatusBoard().Latest().targets.size() == 2; }, kWaitMs));
}

TEST_F(EngineDestinationTest, WithoutAnFtpServerCyclesPublishToTheAddedDestinationsAlone)
{
    engine_->Tree().SetString("Destination 1", "ArchiveName", "");
    StartEngine();
    engine_->Publishing()->UploadOneFrame();
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return fs::exists(DavFile("live.jpg")); }, kWaitMs)) << Logged();
    EXPECT_EQ(test::JpegSize(test::ReadFile(DavFile("live.jpg"))), std::make_pair(640, 480));

    ASSERT_TRUE(engine_->SaveAll());
    ConfigTree changed;
    changed.SetFileKey(build::kProfileKey);
    ProfileFiles(engine_->ProgramFolder()).Load(changed);
    changed.SetString("Destination 1", "CurrentName", "moved/now.jpg");
    ASSERT_TRUE(ProfileFiles(engine_->ProgramFolder()).Save(changed));
    ASSERT_TRUE(engine_->ReloadFiles().profileChanged);
    engine_->Publishing()->UploadOneFrame();
    ASSERT_TRUE(
        test::ProcessEventsUntil([&] { return fs::exists(DavFile("moved/now.jpg")); }, kWaitMs));
    EXPECT_EQ(engine_->Publishing()->Destinations().Count(), 1u);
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
// The live view server runs on the engine, with no window: its stream moves on while viewed,
// though nothing else grabs frames, and its status is the engine's.
TEST_F(EngineTest, TheLiveViewServesTheComposedPictureWithoutAWindow)
{
    engine_->OpenFiles();
    engine_->CountRun();
    Settings settings = Stored();
    settings.SetNumber(SettingId::DriverActive, 1);
    settings.SetNumber(SettingId::DriverIndex, 0);
    settings.SetNumber(SettingId::Preview, 0);
    settings.SetNumber(SettingId::LiveServer, 1);
    settings.SetNumber(SettingId::LivePort, test::FreeLoopbackPort());
    engine_->StartFrameFlow(true);
    engine_->ConnectCapture();
    engine_->StartWorkers();
    ASSERT_NE(engine_->Live(), nullptr) << test::ReadFile(dir_.File("program/Log.txt"));
    EXPECT_FALSE(engine_->Capture().IsGrabbing());
    const std::uint16_t port = engine_->Live()->Port();

    std::atomic<bool> done{false};
    test::HttpProbe::Reply status;
    std::string problem;
    int parts = 0;
    std::thread viewer([&] {
        status = test::HttpProbe::Get(port, "/status.json");
        test::HttpProbe probe;
        test::HttpProbe::Reply reply;
        if (probe.Connect(port) && probe.Send("GET /stream.mjpg HTTP/1.1\r\nHost: x\r\n\r\n") &&
            probe.ReadHead(reply)) {
            test::MultipartReader reader(probe, reply, live_http::kBoundary);
            std::string jpeg;
            while (parts < 5 && reader.Next(jpeg, &problem))
                ++parts;
        }
        done = true;
    });
    // The engine's thread grabs and composes while the viewer reads.
    EXPECT_TRUE(test::ProcessEventsUntil([&] { return done.load(); }, kWaitMs));
    viewer.join();
    EXPECT_EQ(parts, 5) << problem;
    EXPECT_GE(engine_->Live()->Frames().EncodeCount(), 4u) << "the stream moved on";
    const QJsonObject object =
        QJsonDocument::fromJson(QByteArray::fromStdString(status.body)).object();
    EXPECT_EQ(object[QStringLiteral("camera")][QStringLiteral("width")].toInt(), 640)
        << status.body;

    Stored().SetNumber(SettingId::LiveServer, 0);
    engine_->FollowLiveServer();
    EXPECT_EQ(engine_->Live(), nullptr);
}

// Frames are counted over whole windows; a rate falls to nothing once frames stop.
TEST(FrameRateMeter, CountsWholeWindowsAndFallsWhenFramesStop)
{
    FrameRateMeter meter;
    EXPECT_EQ(meter.Rate(0), 0);
    // Ten frames a second from just below the tick's wrap, across it.
    const std::uint32_t start = 0xFFFFF000u;
    std::uint32_t now = start;
    for (int i = 0; i < 31; ++i, now += 100)
        meter.Frame(now);
    EXPECT_NEAR(meter.Rate(now), 10.0, 0.01);
    EXPECT_NEAR(meter.Rate(now + 1000), 5.0, 0.6) << "a window passing without frames counts";
    EXPECT_LT(meter.Rate(now + 60000), 0.2);
}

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
