#include "publish/UploadWorker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "frame/FrameSurface.h"
#include "imaging/Picture.h"
#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "net/LocalServer.h"
#include "net/SocketProbe.h"
#include "platform/UserStore.h"
#include "support/DialupStandIns.h"
#include "support/TempDir.h"
#include "support/Waiting.h"

namespace stillwave {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

constexpr int kWaitMs = 20000;  // bound of every wait: generous for sanitizer builds
constexpr char kComplete[] = "Upload Complete";
constexpr char kFailed[] = "Error, Unable to upload image(s)";

// The worker against the FTP test server (StartServer also sets "Domain", port included), with a
// clock that moves on by step_ at every reading (the worker reads it once per active pass, so a
// pass stands for step_ milliseconds) and stops at the first "Upload Complete", so what follows
// a cycle stays still while the test looks. The clock starts just before the tick counter wraps.
class UploadWorkerTest : public ::testing::Test {
protected:
    UploadWorkerTest() : home_(dir_.File("home")), record_(dir_.File("commands.txt"))
    {
        fs::create_directories(home_);
        settings_.SetText(SettingId::UserName, "cam");
        settings_.SetText(SettingId::Password, "secret");
        settings_.SetNumber(SettingId::PublishCamera, 1);
        settings_.SetText(SettingId::RootDirectory, "webcam");
        settings_.SetText(SettingId::ImageFileName, "webcam.jpg");
        // The test servers speak no TLS, and these tests pin the log and commands in the clear.
        settings_.SetNumber(SettingId::FtpSecurity, 0);
    }
    ~UploadWorkerTest() override { worker_.reset(); }

    void StartServer(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> args{"--home", home_, "--user", "cam:secret"};
        args.insert(args.end(), extra.begin(), extra.end());
        Launch("ftp_server.py", args);
    }
    void Launch(const std::string& script, std::vector<std::string> args)
    {
        args.insert(args.end(), {"--record", record_});
        server_ = std::make_unique<test::LocalServer>(test::NetScript(script), args,
                                                      dir_.File("server.log"));
        ASSERT_TRUE(server_->Started()) << server_->Error();
        UseServerAt(server_->Port());
    }
    void UseServerAt(std::uint16_t port)
    {
        domain_ = "127.0.0.1:" + std::to_string(port);
        settings_.SetText(SettingId::Domain, domain_);
    }
    std::string Connecting(int attempt) const
    {
        return "Connecting to: " + domain_ + " (" + std::to_string(attempt) + ")";
    }

    // `more` adds to the hooks (added destinations, the picture observer).
    void StartWorker(const std::function<void(UploadWorker::Hooks&)>& more = {})
    {
        UploadWorker::Hooks hooks;
        hooks.status = [this](UploadStatus status) {
            std::lock_guard lock(mutex_);
            if (status.kind == UploadStatus::Kind::Text && status.text == kComplete)
                step_ = 0;
            const std::string text = status.kind == UploadStatus::Kind::Countdown
                                         ? CountdownText(status.seconds)
                                         : status.text;
            if (texts_.empty() || texts_.back() != text) {  // repeats collapsed
                texts_.push_back(text);
                if (onNewText_)
                    onNewText_(text);
            }
        };
        hooks.outcome = [this](UploadOutcome outcome) {
            std::lock_guard lock(mutex_);
            outcomes_.push_back(std::move(outcome));
        };
        hooks.freshPicture = [this] {
            ++pictures_;
            QImage picture(160, 120, QImage::Format_RGB32);
            picture.fill(QColor(200, 40, 90));
            return picture;
        };
        hooks.screenShot = [](FrameSurface& surface) {
            if (!surface.EnsureSize(nullptr, 0, 0, 64, 48))
                return false;
            surface.Image().fill(QColor(10, 120, 250));
            return true;
        };
        hooks.tick = [this] { return now_ += step_; };
        hooks.dialupService = dialup_;
        if (more)
            more(hooks);
        worker_ = std::make_unique<UploadWorker>(tree_, log_, std::move(hooks),
                                                 UploadPauses{1, 1});
        worker_->Ftp().SetConnectTimeoutMs(kWaitMs);
        ASSERT_TRUE(worker_->StartDefault());
    }

    void UploadOneFrame()
    {
        worker_->ResetConnection();
        worker_->RequestPublishNow();
    }

    // The cycles' outcomes so far: "OK", or "failed: " and the reason.
    Texts Outcomes()
    {
        std::lock_guard lock(mutex_);
        Texts texts;
        for (const UploadOutcome& outcome : outcomes_)
            texts.push_back(outcome.result == UploadOutcome::Result::Ok ? "OK"
                                                                        : "failed: " + outcome.reason);
        return texts;
    }
    Texts StatusTexts()
    {
        std::lock_guard lock(mutex_);
        return texts_;
    }
    bool Shown(const std::string& text)
    {
        const Texts texts = StatusTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // The texts up to and including the first "Upload Complete".
    Texts FirstCycleTexts()
    {
        Texts texts = StatusTexts();
        const auto complete = std::find(texts.begin(), texts.end(), kComplete);
        if (complete != texts.end())
            texts.erase(complete + 1, texts.end());
        return texts;
    }
    std::size_t Received(const std::string& command) const
    {
        std::ifstream in(record_);
        std::size_t count = 0;
        for (std::string line; std::getline(in, line);)
            count += line == command;
        return count;
    }
    // The size of the JPEG picture stored at `path` under the server's home; (0, 0) when there
    // is none or it does not decode.
    std::pair<int, int> JpegSizeAt(const std::string& path) const
    {
        if (!fs::exists(home_ + "/" + path))
            return {0, 0};
        const std::string bytes = test::ReadFile(home_ + "/" + path);
        Picture picture;
        if (!picture.Decode(bytes.data(), bytes.size(), ImageType::Jpeg))
            return {0, 0};
        return {picture.Width(), picture.Height()};
    }
    std::string LogText() const
    {
        std::string text;
        for (const auto& record : log_.Records())
            text += record.title + ": " + record.message + "\n";
        return text;
    }

    test::TempDir dir_;
    std::string domain_;
    const std::string home_;
    const std::string record_;
    ConfigTree tree_;
    Settings settings_{tree_};
    UserStore store_;
    mutable EventLog log_{store_};
    std::unique_ptr<test::LocalServer> server_;
    std::shared_ptr<test::ScriptedDialupService> dialup_ =
        std::make_shared<test::ScriptedDialupService>();

    std::mutex mutex_;
    Texts texts_;
    std::vector<UploadOutcome> outcomes_;
    std::function<void(const std::string&)> onNewText_;  // on the worker thread, as it posts
    std::atomic<std::uint32_t> now_{UINT32_MAX - 4000};
    std::atomic<std::uint32_t> step_{250};
    std::atomic<int> pictures_{0};
    std::unique_ptr<UploadWorker> worker_;
};

Texts CountdownFrom(std::uint32_t seconds)
{
    Texts texts;
    for (std::uint32_t s = seconds; s >= 1; --s)
        texts.push_back(CountdownText(s));
    return texts;
}

// Turning publishing on waits one whole interval, counting down in whole seconds (across the
// tick counter's wrap), then runs the cycle; "Interval" 0 is taken as 30.
TEST_F(UploadWorkerTest, TimedCycleCountsDownOneIntervalThenUploadsTheComposedPicture)
{
    StartServer();
    for (const std::uint32_t interval : {30u, 0u}) {
        SCOPED_TRACE(interval);
        fs::remove_all(home_ + "/webcam");
        {
            std::lock_guard lock(mutex_);
            texts_.clear();
        }
        step_ = 250;
        settings_.SetNumber(SettingId::Interval, interval);
        settings_.SetNumber(SettingId::Publishing, 1);
        StartWorker();
        ASSERT_TRUE(test::WaitUntil([&] { return Shown(kComplete); }, kWaitMs)) << LogText();

        Texts expected = CountdownFrom(30);
        expected.insert(expected.end(), {Connecting(1), "Uploading image...", kComplete});
        EXPECT_EQ(FirstCycleTexts(), expected);
        EXPECT_EQ(JpegSizeAt("webcam/webcam.jpg"), std::make_pair(160, 120));
        EXPECT_TRUE(worker_->Ftp().IsConnected());  // 30 s: the connection is kept
        worker_.reset();
    }
    EXPECT_EQ(LogText(), "");
}

// The observer of each cycle's camera picture gets it once, as the bytes that were uploaded,
// whether the cycle encodes it for the FTP server alone or for the added destinations too.
TEST_F(UploadWorkerTest, EachCycleShowsItsCameraPictureOnceAsUploaded)
{
    StartServer();
    for (const bool added : {false, true}) {
        SCOPED_TRACE(added);
        std::vector<std::string> observed;
        std::vector<std::string> shared;
        {
            std::lock_guard lock(mutex_);
            texts_.clear();
        }
        StartWorker([&](UploadWorker::Hooks& hooks) {
            hooks.cameraPicture = [&](const std::string& encoded) {
                std::lock_guard lock(mutex_);
                observed.push_back(encoded);
            };
            if (added) {
                hooks.addedDestinations = [] { return true; };
                hooks.shareCameraPicture = [&](const std::string& encoded) {
                    std::lock_guard lock(mutex_);
                    shared.push_back(encoded);
                };
            }
        });
        UploadOneFrame();
        ASSERT_TRUE(test::WaitUntil([&] { return Shown(kComplete); }, kWaitMs)) << LogText();
        worker_.reset();
        ASSERT_EQ(observed.size(), 1u);
        EXPECT_EQ(observed[0], test::ReadFile(home_ + "/webcam/webcam.jpg"));
        EXPECT_EQ(shared, added ? observed : std::vector<std::string>{});
    }
}

// "Upload One Frame" with publishing off: one whole cycle at once, then idle again.
TEST_F(UploadWorkerTest, PublishNowWithPublishingOffRunsExactlyOneCycle)
{
    StartServer();
    StartWorker();
    UploadOneFrame();
    ASSERT_TRUE(test::WaitUntil([&] { return Shown(kComplete); }, kWaitMs)) << LogText();
    ASSERT_TRUE(test::WaitUntil([&] { return !worker_->Ftp().IsConnected(); }, kWaitMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // idle passes: nothing more

    EXPECT_EQ(StatusTexts(),
              (Texts{"Connection Reset", Connecting(1), "Uploading image...", kComplete}));
    EXPECT_FALSE(worker_->PublishNowRequested());
    EXPECT_EQ(Received("STOR tmp_webcam.jpg"), 1u);
    EXPECT_EQ(Received("USER cam"), 1u);
    EXPECT_EQ(JpegSizeAt("webcam/webcam.jpg"), std::make_pair(160, 120));
    EXPECT_EQ(Outcomes(), Texts{"OK"});
}

TEST_F(UploadWorkerTest, MissingDomainGivesThreeAttemptsThenTheErrorAndTheLogEntry)
{
    // No server started, so no "Domain" either.
    StartWorker();
    UploadOneFrame();
    ASSERT_TRUE(test::WaitUntil([&] { return Shown(kFailed); }, kWaitMs));

    EXPECT_EQ(StatusTexts(), (Texts{"Connection Reset", "Connecting to:  (1)", "Connecting to:  (2)",
                                    "Connecting to:  (3)", kFailed}));
    EXPECT_FALSE(worker_->PublishNowRequested());
    // The status text and the log entry are told one after the other from the worker thread.
    ASSERT_TRUE(test::WaitUntil([&] { return !log_.Records().empty(); }, kWaitMs));
    const auto records = log_.Records();
    ASSERT_EQ(records.size(), 1u) << LogText();
    EXPECT_EQ(records[0].title, "FTP");
    EXPECT_EQ(records[0].message, "Unable to connect to server: no FTP server is set");
    EXPECT_EQ(records[0].severity & kSeverityMask, kSeverityError);
    // The cycle's outcome is told after its log entry.
    ASSERT_TRUE(test::WaitUntil([&] { return !Outcomes().empty(); }, kWaitMs));
    EXPECT_EQ(Outcomes(), Texts{"failed: no FTP server is set"});
}

// A camera name of an unknown type skips the camera image (no frame is even asked for); the
// screen shot still goes.
TEST_F(UploadWorkerTest, GifCameraNameIsSkippedAndTheScreenShotStillSent)
{
    settings_.SetText(SettingId::ImageFileName, "webcam.gif");
    settings_.SetNumber(SettingId::PublishScreenShot, 1);
    settings_.SetText(SettingId::ScreenShotFileName, "sshot.jpg");
    StartServer();
    StartWorker();
    UploadOneFrame();
    ASSERT_TRUE(test::WaitUntil([&] { return Shown(kComplete); }, kWaitMs)) << LogText();

    EXPECT_EQ(FirstCycleTexts(), (Texts{"Connection Reset", Connecting(1), "Uploading image...",
                                        "Uploading Screen Shot...", kComplete}));
    EXPECT_EQ(pictures_, 0);
    EXPECT_EQ(Received("STOR tmp_webcam.gif"), 0u);
    EXPECT_FALSE(fs::exists(home_ + "/webcam/webcam.gif"));
    EXPECT_EQ(JpegSizeAt("webcam/sshot.jpg"), std::make_pair(64, 48));
    EXPECT_EQ(LogText(), "");
}

TEST_F(UploadWorkerTest, ChangedIntervalRestartsTheCountdown)
{
    step_ = 1000;
    settings_.SetNumber(SettingId::Interval, 30);
    settings_.SetNumber(SettingId::Publishing, 1);
    onNewText_ = [this](const std::string& text) {
        if (text == CountdownText(20))
            settings_.SetNumber(SettingId::Interval, 60);
    };
    StartWorker();
    ASSERT_TRUE(test::WaitUntil([&] { return Shown(CountdownText(58)); }, kWaitMs));
    worker_.reset();

    Texts expected = CountdownFrom(30);
    expected.resize(11);  // 30..20
    expected.insert(expected.end(), {CountdownText(60), CountdownText(59), CountdownText(58)});
    Texts texts = StatusTexts();
    texts.resize(std::min(texts.size(), expected.size()));
    EXPECT_EQ(texts, expected);
}

// A cycle abandoned after its camera image went out (publishing turned off meanwhile) starts
// again with the camera image: every cycle that completes has published a fresh one.
TEST_F(UploadWorkerTest, AbandonedCycleStartsAgainWithTheCameraImage)
{
    settings_.SetNumber(SettingId::PublishScreenShot, 1);
    settings_.SetText(SettingId::ScreenShotFileName, "sshot.jpg");
    settings_.SetNumber(SettingId::Publishing, 1);
    step_ = 10000;
    onNewText_ = [this, once = true](const std::string& text) mutable {
        if (once && text == "Uploading image...") {
            settings_.SetNumber(SettingId::Publishing, 0);
            once = false;
        }
    };
    StartServer();
    StartWorker();
    ASSERT_TRUE(test::WaitUntil([&] { return Shown("Uploading image..."); }, kWaitMs));
    ASSERT_TRUE(test::WaitUntil([&] { return !worker_->Ftp().IsConnected(); }, kWaitMs));
    settings_.SetNumber(SettingId::Publishing, 1);
    ASSERT_TRUE(test::WaitUntil([&] { return Shown(kComplete); }, kWaitMs)) << LogText();

    const Texts texts = StatusTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Uploading image..."), 2);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Uploading Screen Shot..."), 1);
    EXPECT_EQ(texts.back(), kComplete);
    EXPECT_EQ(JpegSizeAt("webcam/webcam.jpg"), std::make_pair(160, 120));
    EXPECT_EQ(JpegSizeAt("webcam/sshot.jpg"), std::make_pair(64, 48));
}

// Intervals over a minute close the connection after each cycle; a minute or less keeps it.
TEST_F(UploadWorkerTest, ConnectionIsKeptBetweenCyclesOnlyForAMinuteOrLess)
{
    StartServer();
    for (const std::uint32_t interval : {3600u, 60u}) {
        SCOPED_TRACE(interval);
        {
            std::lock_guard lock(mutex_);
            texts_.clear();
        }
        step_ = interval * 1000 / 4;
        settings_.SetNumber(SettingId::Interval, interval);
        settings_.SetNumber(SettingId::Publishing, 1);
        StartWorker();
        ASSERT_TRUE(test::WaitUntil([&] { return Shown(kComplete); }, kWaitMs)) << LogText();

        const Texts texts = FirstCycleTexts();
        ASSERT_GE(texts.size(), 3u);
        const bool closes = interval > 60;
        EXPECT_EQ(texts[texts.size() - 2], closes ? "Disconnecting..." : "Uploading image...");
        EXPECT_EQ(worker_->Ftp().IsConnected(), !closes);
        worker_.reset();
    }
}

// With "ModemEnable" 1 the cycle brings the dial-up link up before it connects; a cycle of a
// longer interval hangs it up after the FTP connection, a minute or less keeps it.
TEST_F(UploadWorkerTest, DialUpLinkComesFirstAndIsKeptOnlyForAMinuteOrLess)
{
    settings_.SetNumber(SettingId::ModemEnable, 1);
    settings_.SetText(SettingId::ModemDevice, "Mobile");
    StartServer();
    for (const std::uint32_t interval : {3600u, 60u}) {
        SCOPED_TRACE(interval);
        {
            std::lock_guard lock(mutex_);
            texts_.clear();
        }
        dialup_ = std::make_shared<test::ScriptedDialupService>();
        step_ = interval * 1000 / 4;
        settings_.SetNumber(SettingId::Interval, interval);
        settings_.SetNumber(SettingId::Publishing, 1);
        StartWorker();
        ASSERT_TRUE(test::WaitUntil([&] { return Shown(kComplete); }, kWaitMs)) << LogText();

        const bool closes = interval > 60;
        Texts texts = FirstCycleTexts();
        texts.erase(texts.begin(), std::find(texts.begin(), texts.end(), Connecting(1)));
        Texts expected{Connecting(1), "Uploading image...", kComplete};
        if (closes)
            expected.insert(expected.begin() + 2, "Disconnecting...");
        EXPECT_EQ(texts, expected);
        EXPECT_EQ(JpegSizeAt("webcam/webcam.jpg"), std::make_pair(160, 120));
        ASSERT_EQ(dialup_->Dials().size(), 1u);
        EXPECT_EQ(dialup_->Dials()[0].connection, "Mobile");
        EXPECT_EQ(worker_->Dialup().IsConnected(), !closes);
        EXPECT_EQ(dialup_->HangUps(), closes ? 1 : 0);
        worker_.reset();
    }
    EXPECT_EQ(LogText(), "");
}

// One dial per cycle: when it fails the cycle is dropped before any FTP connect attempt.
TEST_F(UploadWorkerTest, DialUpLinkThatCannotBeMadeDropsTheCycleWithTheError)
{
    const std::string refused = "NetworkManager has no dial-up connection named \"Mobile\"";
    const std::string error = "Error, Unable to establish dial-up link";
    settings_.SetNumber(SettingId::ModemEnable, 1);
    settings_.SetText(SettingId::ModemDevice, "Mobile");
    dialup_ = std::make_shared<test::ScriptedDialupService>(
        test::ScriptedDialupService::Script::FailingAtOnce(refused));
    StartWorker();
    UploadOneFrame();
    ASSERT_TRUE(test::WaitUntil([&] { return Shown(error); }, kWaitMs));

    EXPECT_EQ(StatusTexts(), (Texts{"Connection Reset", error}));
    EXPECT_FALSE(worker_->PublishNowRequested());
    EXPECT_EQ(dialup_->Dials().size(), 1u);
    const auto records = log_.Records();
    ASSERT_EQ(records.size(), 1u) << LogText();
    EXPECT_EQ(records[0].title, "Dialup");
    EXPECT_EQ(records[0].message, refused);
}

// A refused login is no upload: three attempts, each logged with the server's own words, then
// the error text and the entry that connecting failed, which names the server's reply, as the
// cycle's outcome does.
TEST_F(UploadWorkerTest, RefusedLoginEndsInTheErrorAndNothingIsReportedDone)
{
    settings_.SetText(SettingId::Password, "wrong");
    StartServer();
    StartWorker();
    UploadOneFrame();
    ASSERT_TRUE(test::WaitUntil([&] { return Shown(kFailed); }, kWaitMs)) << LogText();
    ASSERT_TRUE(test::WaitUntil([&] { return log_.Records().size() == 4; }, kWaitMs)) << LogText();

    EXPECT_EQ(StatusTexts(), (Texts{"Connection Reset", Connecting(1), Connecting(2),
                                    Connecting(3), kFailed}));
    EXPECT_EQ(LogText(), "FTP: 530 Authentication failed.\n"
                         "FTP: 530 Authentication failed.\n"
                         "FTP: 530 Authentication failed.\n"
                         "FTP: Unable to connect to server: 530 Authentication failed.\n");
    for (const auto& record : log_.Records())
        EXPECT_EQ(record.severity & kSeverityMask, kSeverityError) << record.message;
    ASSERT_TRUE(test::WaitUntil([&] { return !Outcomes().empty(); }, kWaitMs));
    EXPECT_EQ(Outcomes(), Texts{"failed: 530 Authentication failed."});
    EXPECT_EQ(Received("PASS wrong"), 3u);
    EXPECT_EQ(Received("STOR tmp_webcam.jpg"), 0u);
    EXPECT_FALSE(worker_->PublishNowRequested());
    EXPECT_EQ(pictures_, 0);
}

// A setting that cannot go into an FTP command as it is fails the cycle with one entry that names
// it and why, however many cycles meet it; nothing of it is sent, and no socket text stands in
// for the reason.
TEST_F(UploadWorkerTest, UnusableSettingsFailTheCycleWithOneEntryNamingThem)
{
    const struct {
        SettingId id;
        std::string value;
        const char* entry;
    } cases[] = {
        {SettingId::ImageFileName, "web\r\ncam.jpg",
         "The setting \"ImageFileName\" cannot be used: it holds a line break"},
        {SettingId::RootDirectory, "webcam\nDELE index.html",
         "The setting \"RootDirectory\" cannot be used: it holds a line break"},
        {SettingId::RootDirectory, std::string(1010, 'd'),
         "The settings \"RootDirectory\" and \"ImageFileName\" cannot be used together: the "
         "path they name is longer than 1019 bytes"},
        {SettingId::UserName, "cam\r\nDELE index.html",
         "The setting \"UserName\" cannot be used: it holds a line break"},
        {SettingId::Password, "sec\nret",
         "The setting \"Password\" cannot be used: it holds a line break"},
    };
    StartServer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const std::string kept = SettingsReader(tree_).Text(c.id);
        ASSERT_TRUE(settings_.SetText(c.id, c.value));
        ASSERT_EQ(SettingsReader(tree_).Text(c.id), c.value);
        StartWorker();
        for (int cycle = 1; cycle <= 2; ++cycle) {
            UploadOneFrame();
            ASSERT_TRUE(test::WaitUntil(
                [&] {
                    const Texts texts = StatusTexts();
                    return std::count(texts.begin(), texts.end(), kFailed) == cycle;
                },
                kWaitMs))
                << LogText();
        }
        EXPECT_EQ(LogText(), std::string("FTP: ") + c.entry + "\n");
        EXPECT_EQ(Received("STOR tmp_webcam.jpg"), 0u);
        // The status bar names what stood in the way; the entry says which setting.
        const bool login = c.id == SettingId::UserName || c.id == SettingId::Password;
        const std::string reason =
            login ? "failed: the FTP user name or password cannot be sent"
                  : "failed: a remote file name cannot be sent (the event log says why)";
        EXPECT_EQ(Outcomes(), (Texts{reason, reason}));
        worker_.reset();
        log_.Clear();
        texts_.clear();
        outcomes_.clear();
        ASSERT_TRUE(settings_.SetText(c.id, kept));
    }
}

// The server hangs up in the middle of the camera image: that cycle ends in the error text, not
// "Upload Complete"; the next pass connects again and the next cycle publishes the picture.
TEST_F(UploadWorkerTest, ConnectionLostMidImageFailsThatCycleAndTheNextOneSucceeds)
{
    settings_.SetNumber(SettingId::Interval, 30);
    settings_.SetNumber(SettingId::Publishing, 1);
    StartServer({"--drop-after", "1", "--drop-once"});
    StartWorker();
    ASSERT_TRUE(test::WaitUntil([&] { return Shown(kComplete); }, kWaitMs)) << LogText();

    Texts expected = CountdownFrom(30);
    expected.insert(expected.end(), {Connecting(1), "Uploading image...", Connecting(1), kFailed});
    const Texts second = CountdownFrom(30);
    expected.insert(expected.end(), second.begin(), second.end());
    expected.insert(expected.end(), {"Uploading image...", kComplete});
    EXPECT_EQ(StatusTexts(), expected);
    EXPECT_EQ(Received("USER cam"), 2u);
    EXPECT_EQ(Received("STOR tmp_webcam.jpg"), 2u);
    EXPECT_EQ(Received("RNTO webcam.jpg"), 1u);
    EXPECT_EQ(JpegSizeAt("webcam/webcam.jpg"), std::make_pair(160, 120));
    EXPECT_EQ(LogText(), "FTP: The server closed the connection\n");
    EXPECT_EQ(Outcomes(), (Texts{"failed: The server closed the connection", "OK"}));
}

// A server that goes quiet (never greets, or stops answering in the middle of an upload) holds
// nothing up: the worker, its FTP worker included, ends when asked within the bound of the
// stop, so no thread is abandoned (which the log would tell).
TEST_F(UploadWorkerTest, SilentServerDoesNotHoldUpTheStop)
{
    for (const bool greets : {false, true}) {
        SCOPED_TRACE(greets ? "silent in the upload" : "silent from the start");
        std::unique_ptr<test::PlainListener> listener;  // accepts and says nothing
        if (greets) {
            Launch("scripted_ftp_server.py", {"--reply", "TYPE=<silence>"});
        } else {
            listener = std::make_unique<test::PlainListener>();
            UseServerAt(listener->Port());
        }
        StartWorker();
        UploadOneFrame();
        ASSERT_TRUE(test::WaitUntil(
            [&] { return greets ? Received("TYPE I") == 1 : Shown(Connecting(1)); },
            kWaitMs));
        EXPECT_TRUE(worker_->Stop(true, WorkerThread::kDefaultStopTimeoutMs));
        EXPECT_FALSE(worker_->IsRunning());
        EXPECT_FALSE(Shown(kComplete));
        worker_.reset();
        server_.reset();
    }
    for (const auto& record : log_.Records())
        EXPECT_NE(record.title, "MainThread") << record.message;
}

}  // namespace
}  // namespace stillwave
