#include "app/ui/PublishingCommands.h"

#include "app/FrameFlow.h"
#include "app/Publisher.h"
#include "app/ui/CaptureCommands.h"
#include "app/ui/MainWindow.h"
#include "app/ui/TrayImages.h"
#include "capture/CaptureController.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "imaging/Picture.h"
#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "net/LocalServer.h"
#include "overlay/OverlaySet.h"
#include "platform/UserStore.h"
#include "publish/UploadWorker.h"
#include "support/TempDir.h"
#include "support/TestPatternDevices.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QRegularExpression>
#include <QSystemTrayIcon>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace stillwave {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 20000;  // generous for sanitizer builds

// The main window's publishing commands over the Test Pattern, with the message box replaced by
// a list of what the user was told.
class PublishingCommandsTest : public ::testing::Test {
protected:
    PublishingCommandsTest()
        : log_(store_),
          capture_(tree_, log_, test::TestPatternOnly()),
          flow_(tree_, capture_, overlays_, &log_),
          captureCommands_(window_, capture_),
          publisher_(tree_, log_, capture_, flow_.Pipeline(), dir_.File("program"))
    {
        captureCommands_.AttachPipeline(tree_, flow_);
        publishing_ = std::make_unique<PublishingCommands>(
            window_, tree_, publisher_,
            [this](const QString& text) { told_ << text; });
    }
    ~PublishingCommandsTest() override { publishing_.reset(); }

    // The tool bar's button, or the tray's item.
    QAction* Action(const char* text)
    {
        for (QAction* action : window_.findChildren<QAction*>())
            if (action->toolTip() == QString::fromLatin1(text) ||
                action->text() == QString::fromLatin1(text))
                return action;
        ADD_FAILURE() << "no action " << text;
        return nullptr;
    }
    std::uint32_t StoredPublishing() { return Settings(tree_).Number(SettingId::Publishing); }

    // An FTP server on loopback that takes "cam" with `password`, and the settings to publish
    // the camera image to it as cam/live.jpg.
    void StartServer(const std::string& password = "secret")
    {
        home_ = dir_.File("home");
        fs::create_directories(home_);
        server_ = std::make_unique<test::LocalServer>(
            test::NetScript("ftp_server.py"),
            std::vector<std::string>{"--home", home_, "--user", "cam:" + password},
            dir_.File("server.log"));
        ASSERT_TRUE(server_->Started()) << server_->Error();
        Settings settings(tree_);
        settings.SetText(SettingId::Domain, "127.0.0.1:" + std::to_string(server_->Port()));
        settings.SetText(SettingId::UserName, "cam");
        settings.SetText(SettingId::Password, "secret");
        settings.SetNumber(SettingId::PublishCamera, 1);
        settings.SetText(SettingId::RootDirectory, "cam");
        settings.SetText(SettingId::ImageFileName, "live.jpg");
        settings.SetNumber(SettingId::FtpSecurity, 0);  // the test server speaks no TLS
    }

    // "Upload One Frame", then events until the status pane shows `last`; the texts the pane
    // showed meanwhile (those handed over together show only the last of them).
    QStringList UploadOneFrameUntil(const QString& last)
    {
        window_.SetStatusText(QStringLiteral("(before the cycle)"));
        QStringList shown;
        Action("Upload One Frame")->trigger();
        const bool done = test::ProcessEventsUntil(
            [&] {
                const QString text = window_.StatusText();
                if (shown.isEmpty() || shown.back() != text)
                    shown << text;
                return text == last;
            },
            kWaitMs);
        EXPECT_TRUE(done) << shown.join(QStringLiteral(" | ")).toStdString();
        return shown;
    }

    test::TempDir dir_;
    UserStore store_;
    EventLog log_;
    ConfigTree tree_;
    OverlaySet overlays_;
    MainWindow window_;
    CaptureController capture_;
    FrameFlow flow_;
    CaptureCommands captureCommands_;
    Publisher publisher_;
    std::unique_ptr<PublishingCommands> publishing_;
    QStringList told_;
    std::string home_;
    std::unique_ptr<test::LocalServer> server_;
};

TEST_F(PublishingCommandsTest, SwitchWithoutAnFtpHostIsRefusedAndStoredOff)
{
    window_.SetStatusText(QStringLiteral("Update in 5 seconds"));
    Action("Enable FTP Publishing")->trigger();
    EXPECT_EQ(told_, QStringList{QStringLiteral("You have not provided FTP information.")});
    EXPECT_FALSE(Action("Enable FTP Publishing")->isChecked());
    EXPECT_FALSE(Action("&Enable Publishing")->isChecked());
    EXPECT_FALSE(publishing_->IsPublishing());
    EXPECT_EQ(StoredPublishing(), 0u);
    EXPECT_EQ(window_.StatusText(), QStringLiteral("Idle"));

    // An added destination switched off is no destination; switched on it is one.
    tree_.SetString("Destination 1", "Kind", "webdav");
    tree_.SetNumber("Destination 1", "Enabled", 0);
    Action("Enable FTP Publishing")->trigger();
    EXPECT_EQ(told_.size(), 2);
    EXPECT_EQ(StoredPublishing(), 0u);
    tree_.SetNumber("Destination 1", "Enabled", 1);
    Action("Enable FTP Publishing")->trigger();
    EXPECT_EQ(told_.size(), 2);
    EXPECT_TRUE(publishing_->IsPublishing());
    EXPECT_EQ(StoredPublishing(), 1u);
}

TEST_F(PublishingCommandsTest, TheToolBarButtonAndTheTrayItemShareOneSwitch)
{
    Settings(tree_).SetText(SettingId::Domain, "ftp.example.org");
    Action("&Enable Publishing")->trigger();  // the tray's item
    EXPECT_TRUE(told_.isEmpty());
    EXPECT_TRUE(Action("Enable FTP Publishing")->isChecked());
    EXPECT_TRUE(Action("&Enable Publishing")->isChecked());
    EXPECT_EQ(StoredPublishing(), 1u);

    Action("Enable FTP Publishing")->trigger();
    EXPECT_FALSE(Action("&Enable Publishing")->isChecked());
    EXPECT_EQ(StoredPublishing(), 0u);
    EXPECT_EQ(window_.StatusText(), QStringLiteral("Idle"));
}

// The setup wizard stores "Publishing" itself, without asking for a server; the switch then
// follows what is stored, both ways.
TEST_F(PublishingCommandsTest, SwitchFollowsThePublishingSettingStoredBehindIt)
{
    window_.SetStatusText(QStringLiteral("Update in 5 seconds"));
    for (const bool on : {true, false}) {
        Settings(tree_).SetNumber(SettingId::Publishing, on ? 1 : 0);
        publishing_->FollowSetting();
        EXPECT_EQ(publishing_->IsPublishing(), on);
        EXPECT_EQ(Action("Enable FTP Publishing")->isChecked(), on);
        EXPECT_EQ(Action("&Enable Publishing")->isChecked(), on);
    }
    EXPECT_TRUE(told_.isEmpty());
    EXPECT_EQ(window_.StatusText(), QStringLiteral("Idle"));
}

// The tray shows the switch as stored at start, not only once it was used.
TEST_F(PublishingCommandsTest, TheTrayShowsThePublishingBadgeFromTheStart)
{
    EXPECT_EQ(window_.TrayImageShown(), TrayImage::Application) << "publishing off at start";
    publishing_.reset();
    Settings settings(tree_);
    settings.SetText(SettingId::Domain, "ftp.example.org");
    settings.SetNumber(SettingId::Publishing, 1);
    publishing_ = std::make_unique<PublishingCommands>(window_, tree_, publisher_);
    EXPECT_EQ(window_.TrayImageShown(), TrayImage::PublishingOn);
    EXPECT_TRUE(Action("&Enable Publishing")->isChecked());
    Action("&Enable Publishing")->trigger();
    EXPECT_EQ(window_.TrayImageShown(), TrayImage::PublishingOff);
}

// "Upload One Frame" with publishing off: one whole cycle at once, a fresh Test Pattern frame
// composed and published at its size, the steps shown in the status pane.
TEST_F(PublishingCommandsTest, UploadOneFramePublishesTheComposedPictureOnce)
{
    StartServer();
    ASSERT_TRUE(capture_.Connect(0));
    publishing_->Start();

    const QStringList shown = UploadOneFrameUntil(QStringLiteral("Upload Complete"));
    EXPECT_TRUE(shown.contains(QStringLiteral("Uploading image...")))
        << shown.join(QStringLiteral(" | ")).toStdString();

    Picture picture;
    ASSERT_TRUE(picture.Load(home_ + "/cam/live.jpg", ImageType::Jpeg));
    EXPECT_EQ(picture.Width(), 640);
    EXPECT_EQ(picture.Height(), 480);
    publishing_->Stop();
    EXPECT_FALSE(publishing_->Worker().IsRunning());
}

// A picture an added destination has not taken yet shows as waiting in the status pane.
TEST_F(PublishingCommandsTest, PicturesWaitingForAnAddedDestinationShowInTheStatusPane)
{
    Settings settings(tree_);
    settings.SetNumber(SettingId::PublishCamera, 1);
    settings.SetText(SettingId::ImageFileName, "live.jpg");
    tree_.SetNumber("Destination 1", "Enabled", 1);
    tree_.SetString("Destination 1", "Kind", "post");
    tree_.SetString("Destination 1", "Url", "https://127.0.0.1:1/upload");  // nobody listens
    ASSERT_TRUE(capture_.Connect(0));
    publishing_->Start();
    const QString expected = QStringLiteral(
        "Picture queued for the added destinations; 1 picture waiting for the added destinations");
    const QStringList shown = UploadOneFrameUntil(expected);
    EXPECT_EQ(shown.back(), expected) << shown.join(QStringLiteral(" | ")).toStdString();
    publishing_->Stop();
}

// How the last upload went shows beside the status pane and in the tray's tool tip, with the
// server's own reply when it failed; the tray icon carries the error badge until a cycle works.
TEST_F(PublishingCommandsTest, LastUploadShowsInTheStatusBarAndTheTrayWithTheServersReply)
{
    const auto trayShows = [this](TrayImage image) {
        return window_.Tray()->icon().pixmap(32).toImage() ==
               TrayIconImage(image).pixmap(32).toImage();
    };
    // "HH:MM:SS" after `prefix`, then `suffix`.
    const auto timed = [](const QString& text, const QString& prefix, const QString& suffix) {
        const QRegularExpression pattern(QStringLiteral("^%1\\d\\d:\\d\\d:\\d\\d%2$")
                                             .arg(QRegularExpression::escape(prefix),
                                                  QRegularExpression::escape(suffix)));
        return pattern.match(text).hasMatch();
    };
    StartServer();
    Settings(tree_).SetText(SettingId::Password, "wrong");
    ASSERT_TRUE(capture_.Connect(0));
    EXPECT_TRUE(window_.UploadHealthText().isEmpty());
    publishing_->Start();

    UploadOneFrameUntil(QStringLiteral("Error, Unable to upload image(s)"));
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return !window_.UploadHealthText().isEmpty(); }));
    const QString failed = window_.UploadHealthText();
    EXPECT_TRUE(timed(failed, QStringLiteral("Last upload failed "),
                      QStringLiteral(": 530 Authentication failed.")))
        << failed.toStdString();
    EXPECT_EQ(window_.Tray()->toolTip(), QStringLiteral("Orvello Stillwave\n") + failed);
    EXPECT_TRUE(trayShows(TrayImage::UploadFailed));

    Settings(tree_).SetText(SettingId::Password, "secret");
    UploadOneFrameUntil(QStringLiteral("Upload Complete"));
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return window_.UploadHealthText() != failed; }));
    const QString ok = window_.UploadHealthText();
    EXPECT_TRUE(timed(ok, QStringLiteral("Last upload "), QStringLiteral(" OK"))) << ok.toStdString();
    EXPECT_EQ(window_.Tray()->toolTip(), QStringLiteral("Orvello Stillwave\n") + ok);
    EXPECT_TRUE(trayShows(TrayImage::PublishingOff));  // publishing itself is off
}

// With the device disconnected the view shows a stand-in picture, which is never published: the
// cycles upload nothing, the status pane says why each time, and the log once. Connected again,
// the camera image goes up as before.
TEST_F(PublishingCommandsTest, DisconnectedCameraUploadsNothingAndSaysWhyOnce)
{
    const QString noCamera =
        QStringLiteral("Camera image not uploaded: no video device connected");
    StartServer();
    ASSERT_FALSE(capture_.IsConnected());
    publishing_->Start();
    for (int cycle = 0; cycle < 2; ++cycle)
        UploadOneFrameUntil(noCamera);
    EXPECT_FALSE(fs::exists(home_ + "/cam/live.jpg"));
    const auto records = log_.Records();
    ASSERT_EQ(records.size(), 1u) << records.back().title << ": " << records.back().message;
    EXPECT_EQ(records[0].message, noCamera.toStdString());
    EXPECT_EQ(records[0].severity & kSeverityMask, kSeverityWarning);

    ASSERT_TRUE(capture_.Connect(0));
    UploadOneFrameUntil(QStringLiteral("Upload Complete"));
    EXPECT_TRUE(fs::exists(home_ + "/cam/live.jpg"));
    EXPECT_EQ(log_.Records().size(), 1u);
}

}  // namespace
}  // namespace stillwave
