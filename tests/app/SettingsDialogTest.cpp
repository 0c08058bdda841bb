#include "app/ui/SettingsDialog.h"

#include "app/ui/FoldersPage.h"
#include "app/ui/GeneralPage.h"
#include "app/ui/SoundsPage.h"
#include "app/ui/UploadingPage.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "delivery/EmailWorker.h"
#include "delivery/ui/EmailMessagePage.h"
#include "log/EventLog.h"
#include "net/LocalServer.h"
#include "platform/UserStore.h"
#include "support/DialupStandIns.h"
#include "support/TempDir.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace stillwave {
namespace {

namespace fs = std::filesystem;

template <typename Widget>
Widget* Find(const QWidget& parent, const char* name)
{
    auto* widget = parent.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// A dialog over a tree, with its outside parts replaced: the log-in entry in a temporary
// folder, the frame rate and messages recorded, no browser and no nmcli.
class SettingsDialogTest : public ::testing::Test {
protected:
    static constexpr char kProgram[] = "/opt/stillwave/bin/stillwave";

    SettingsDialogTest() : autostart_(dir_.File("autostart")), settings_(tree_) {}

    SettingsDialogParts Parts()
    {
        SettingsDialogParts parts;
        parts.autostart = autostart_;
        parts.programPath = kProgram;
        parts.frameRate = [this](std::uint32_t rate) { rates_.push_back(rate); };
        parts.dialup = std::make_shared<test::ScriptedDialupService>();
        parts.helpFolder = QString::fromStdString(dir_.File("Help"));
        parts.opener = [this](const QUrl& address) {
            opened_.push_back(address);
            return true;
        };
        parts.messages = [this](QMessageBox::Icon, const QString&, const QString& text) {
            messages_.push_back(text);
        };
        return parts;
    }

    test::TempDir dir_;
    LoginAutostart autostart_;
    ConfigTree tree_;
    Settings settings_;
    std::vector<std::uint32_t> rates_;
    std::vector<QUrl> opened_;
    std::vector<QString> messages_;
};

TEST_F(SettingsDialogTest, OpensAtTheNodeAskedWithItsPageOnly)
{
    fs::create_directories(dir_.File("Help"));
    test::WriteFile(dir_.File("Help/Settings.htm"), "<html></html>");
    const bool hasPage[] = {true, false, true, true, true, true, true, true, true, false, true, true,
                            true, true, true, true};
    for (int node = 0; node < SettingsDialog::kNodeCount; ++node) {
        SCOPED_TRACE(node);
        SettingsDialog dialog(tree_, Parts(), node);
        EXPECT_EQ(dialog.CurrentNode(), node);
        for (int other = 0; other < SettingsDialog::kNodeCount; ++other)
            EXPECT_EQ(dialog.Page(other) != nullptr, other == node && hasPage[node]) << other;
        EXPECT_EQ(dialog.HelpButton()->isVisibleTo(&dialog), hasPage[node]);
        EXPECT_EQ(dialog.HelpButton()->isEnabled(), hasPage[node]);
        EXPECT_FALSE(dialog.ApplyButton()->isEnabled());
    }
    // The commands' pages.
    const std::pair<SettingsPage, int> commands[] = {
        {SettingsPage::General, 0}, {SettingsPage::FtpServer, 2}, {SettingsPage::JpegSettings, 6},
        {SettingsPage::Sounds, 7},  {SettingsPage::DialUp, 8},    {SettingsPage::EmailServer, 10},
    };
    for (const auto& [page, node] : commands)
        EXPECT_EQ(SettingsDialog::NodeOf(page), node);
}

TEST_F(SettingsDialogTest, HelpIsDisabledWithoutItsFileAndOpensItWhenThere)
{
    SettingsDialog missing(tree_, Parts(), SettingsDialog::kGeneral);
    EXPECT_FALSE(missing.HelpButton()->isEnabled());

    fs::create_directories(dir_.File("Help"));
    test::WriteFile(dir_.File("Help/Settings.htm"), "<html></html>");
    SettingsDialog present(tree_, Parts(), SettingsDialog::kSounds);
    present.HelpButton()->click();
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], QUrl::fromLocalFile(QString::fromStdString(dir_.File("Help/Settings.htm"))));
}

// A profile whose values every page would rewrite differently if it applied: a page never shown
// must leave them all alone.
void StoreOddProfile(Settings& settings)
{
    settings.SetNumber(SettingId::OnCloseAction, 5);
    settings.SetNumber(SettingId::PreviewFrameRate, 0);
    settings.SetNumber(SettingId::NoMinimizeToTray, 7);
    settings.SetText(SettingId::RootDirectory, "cam\\pics");
    settings.SetNumber(SettingId::Interval, 0);
    settings.SetNumber(SettingId::JpegQuality, 0);
    settings.SetNumber(SettingId::NonPassiveFtp, 3);
    settings.SetNumber(SettingId::ModemEnable, 2);
    settings.SetNumber(SettingId::EmailLogin, 9);
    settings.SetNumber(SettingId::EnableMotionSound, 4);
    settings.SetText(SettingId::MotionSound, "/sounds/bell.wav");
    // As the Sounds page stores them, so that its apply shows only in the motion switch.
    settings.SetNumber(SettingId::EnableUploadSound, 0);
    settings.SetText(SettingId::UploadSound, "");
}

TEST_F(SettingsDialogTest, OkAppliesOnlyThePagesShownAndCancelNothing)
{
    StoreOddProfile(settings_);
    const std::string before = tree_.Serialize();
    {
        SettingsDialog dialog(tree_, Parts(), SettingsDialog::kGeneral);
        Find<QLineEdit>(*dialog.Page(SettingsDialog::kGeneral), "frameRate")->setText(QStringLiteral("12"));
        dialog.SelectNode(SettingsDialog::kUploading);
        dialog.SelectNode(SettingsDialog::kFolders);
        dialog.SelectNode(SettingsDialog::kEmailServer);
        dialog.reject();
    }
    EXPECT_EQ(tree_.Serialize(), before);
    EXPECT_FALSE(fs::exists(autostart_.EntryPath()));
    EXPECT_TRUE(rates_.empty());

    SettingsDialog dialog(tree_, Parts(), SettingsDialog::kSounds);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The Sounds page stores what it showed: the motion sound switched on by 4 reads as off.
    EXPECT_EQ(settings_.StoredNumber(SettingId::EnableMotionSound), 0u);
    EXPECT_EQ(settings_.Text(SettingId::MotionSound), "/sounds/bell.wav");
    settings_.SetNumber(SettingId::EnableMotionSound, 4);
    EXPECT_EQ(tree_.Serialize(), before);
    EXPECT_FALSE(fs::exists(autostart_.EntryPath()));
}

TEST_F(SettingsDialogTest, ApplyFollowsChangesAndEveryPageMade)
{
    SettingsDialog dialog(tree_, Parts(), SettingsDialog::kFtpServer);
    // A page that reports changes itself, and one watched by the dialog.
    QTest::keyClicks(Find<QLineEdit>(*dialog.Page(SettingsDialog::kFtpServer), "domain"),
                     QStringLiteral("ftp.example.com"));
    EXPECT_TRUE(dialog.ApplyButton()->isEnabled());
    dialog.SelectNode(SettingsDialog::kGeneral);
    dialog.ApplyButton()->click();
    EXPECT_FALSE(dialog.ApplyButton()->isEnabled());
    EXPECT_EQ(settings_.Text(SettingId::Domain), "ftp.example.com");
    EXPECT_EQ(settings_.StoredNumber(SettingId::PreviewFrameRate), 30u);

    QTest::keyClicks(Find<QLineEdit>(*dialog.Page(SettingsDialog::kGeneral), "frameRate"),
                     QStringLiteral("5"));
    EXPECT_TRUE(dialog.ApplyButton()->isEnabled());
}

TEST_F(SettingsDialogTest, FrameRateIsBoundedStoredShownAndGivenToTheGrabber)
{
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"250", 100}, {"0", 30}, {"", 30}, {"abc", 30}, {"45", 45}, {"100", 100},
        {"99999999999", 100},
    };
    for (const auto& [typed, stored] : cases) {
        SCOPED_TRACE(typed);
        rates_.clear();
        GeneralPage page(settings_, autostart_, kProgram, Parts().frameRate);
        Find<QLineEdit>(page, "frameRate")->setText(QString::fromLatin1(typed));
        page.Apply(settings_);
        EXPECT_EQ(settings_.StoredNumber(SettingId::PreviewFrameRate), stored);
        EXPECT_EQ(Find<QLineEdit>(page, "frameRate")->text(), QString::number(stored));
        EXPECT_EQ(rates_, std::vector<std::uint32_t>{stored});
    }
}

TEST_F(SettingsDialogTest, GeneralPageLoadsAndAppliesItsChoices)
{
    struct Case {
        std::optional<std::uint32_t> close;
        const char* shown;
        std::uint32_t applied;
    };
    const Case cases[] = {
        {std::nullopt, "closeAsk", 0}, {1, "closeMinimize", 1}, {2, "closeExit", 2}, {5, "closeAsk", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        ConfigTree tree;
        Settings settings(tree);
        if (c.close)
            settings.SetNumber(SettingId::OnCloseAction, *c.close);
        settings.SetNumber(SettingId::NoMinimizeToTray, 1);
        GeneralPage page(settings, autostart_, kProgram, {});
        EXPECT_TRUE(Find<QRadioButton>(page, c.shown)->isChecked());
        EXPECT_FALSE(Find<QCheckBox>(page, "minimizeToTray")->isChecked());
        EXPECT_EQ(Find<QLineEdit>(page, "frameRate")->text(), QStringLiteral("30"));
        page.Apply(settings);
        EXPECT_EQ(settings.StoredNumber(SettingId::OnCloseAction), c.applied);
        EXPECT_EQ(settings.StoredNumber(SettingId::NoMinimizeToTray), 1u);
    }
}

TEST_F(SettingsDialogTest, StartAtLoginWritesAndRemovesTheEntry)
{
    {
        GeneralPage page(settings_, autostart_, kProgram, {});
        auto* check = Find<QCheckBox>(page, "startAtLogin");
        EXPECT_FALSE(check->isChecked());
        check->setChecked(true);
        page.Apply(settings_);
        EXPECT_TRUE(autostart_.IsEnabled(kProgram));
    }
    {
        GeneralPage page(settings_, autostart_, kProgram, {});
        auto* check = Find<QCheckBox>(page, "startAtLogin");
        EXPECT_TRUE(check->isChecked());
        check->setChecked(false);
        page.Apply(settings_);
        EXPECT_FALSE(fs::exists(autostart_.EntryPath()));
    }
    // Not knowing its own path, the program shows the check ticked and cannot write an entry.
    GeneralPage unknown(settings_, autostart_, "", {});
    EXPECT_TRUE(Find<QCheckBox>(unknown, "startAtLogin")->isChecked());
    unknown.Apply(settings_);
    EXPECT_FALSE(fs::exists(autostart_.EntryPath()));
}

TEST_F(SettingsDialogTest, IntervalBoxesStoreSecondsAndShowThemAgain)
{
    struct Case {
        const char* hours;
        const char* minutes;
        const char* seconds;
        std::uint32_t stored;
        const char* shown[3];
    };
    const Case cases[] = {
        {"1", "2", "5", 3725, {"1", "2", "5"}},
        {"0", "0", "90", 90, {"0", "1", "30"}},
        {"", "x", "7", 7, {"0", "0", "7"}},
        {"0", "0", "0", 0, {"0", "0", "0"}},
        {"1193046", "28", "15", 4294967295u, {"1193046", "28", "15"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        UploadingPage page(settings_, {});
        Find<QLineEdit>(page, "hours")->setText(QString::fromLatin1(c.hours));
        Find<QLineEdit>(page, "minutes")->setText(QString::fromLatin1(c.minutes));
        Find<QLineEdit>(page, "seconds")->setText(QString::fromLatin1(c.seconds));
        EXPECT_TRUE(page.Apply(settings_));
        EXPECT_EQ(settings_.StoredNumber(SettingId::Interval), c.stored);
        EXPECT_EQ(Find<QLineEdit>(page, "hours")->text(), QString::fromLatin1(c.shown[0]));
        EXPECT_EQ(Find<QLineEdit>(page, "minutes")->text(), QString::fromLatin1(c.shown[1]));
        EXPECT_EQ(Find<QLineEdit>(page, "seconds")->text(), QString::fromLatin1(c.shown[2]));
        // What is stored is what a new page shows.
        UploadingPage again(settings_, {});
        EXPECT_EQ(Find<QLineEdit>(again, "minutes")->text(), QString::fromLatin1(c.shown[1]));
    }
}

TEST_F(SettingsDialogTest, AnIntervalPastThirtyTwoBitsIsRefusedNotWrapped)
{
    settings_.SetNumber(SettingId::Interval, 60);
    settings_.SetText(SettingId::RootDirectory, "before");
    for (const auto& boxes : {std::array<const char*, 3>{"1193046", "28", "16"},
                              std::array<const char*, 3>{"0", "0", "4294967296"},
                              std::array<const char*, 3>{"99999999999999999999999", "0", "0"}}) {
        SCOPED_TRACE(boxes[0]);
        messages_.clear();
        SettingsDialog dialog(tree_, Parts(), SettingsDialog::kFolders);
        Find<QLineEdit>(*dialog.Page(SettingsDialog::kFolders), "ftpFolder")->setText(QStringLiteral("after"));
        dialog.SelectNode(SettingsDialog::kUploading);
        QWidget& page = *dialog.Page(SettingsDialog::kUploading);
        Find<QLineEdit>(page, "hours")->setText(QString::fromLatin1(boxes[0]));
        Find<QLineEdit>(page, "minutes")->setText(QString::fromLatin1(boxes[1]));
        Find<QLineEdit>(page, "seconds")->setText(QString::fromLatin1(boxes[2]));
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(messages_.size(), 1u);
        // Nothing was applied, not even the page before it.
        EXPECT_EQ(settings_.StoredNumber(SettingId::Interval), 60u);
        EXPECT_EQ(settings_.Text(SettingId::RootDirectory), "before");
    }
}

TEST_F(SettingsDialogTest, FolderBackslashesBecomeSlashesUnlessDoubled)
{
    const std::pair<const char*, const char*> cases[] = {
        {"cam\\pics", "cam/pics"},
        {"\\\\server\\share", "\\\\server/share"},
        {"a\\\\\\b\\c", "a\\\\\\b/c"},
        {"\\lead", "/lead"},
        {"plain/path", "plain/path"},
    };
    for (const auto& [typed, stored] : cases) {
        SCOPED_TRACE(typed);
        FoldersPage page(settings_, {});
        Find<QLineEdit>(page, "ftpFolder")->setText(QString::fromLatin1(typed));
        Find<QLineEdit>(page, "webFolder")->setText(QString::fromLatin1(typed));
        page.Apply(settings_);
        EXPECT_EQ(settings_.Text(SettingId::RootDirectory), stored);
        EXPECT_EQ(settings_.Text(SettingId::HtmlRootDirectory), stored);
        EXPECT_EQ(Find<QLineEdit>(page, "ftpFolder")->text(), QString::fromLatin1(stored));
    }
}

// The e-mail "Test" sends with what the dialog shows: the server only typed on the server page
// and the recipient only typed on the message page are applied first (as the question says),
// and the page then tells how it went, the server's refusal included.
TEST_F(SettingsDialogTest, EmailTestAppliesThePagesAndTellsTheResult)
{
    constexpr int kWaitMs = 20000;
    test::LocalServer server(test::NetScript("smtp_server.py"),
                             {"--dir", dir_.Path(), "--refuse", "nobody@example.net"},
                             dir_.File("smtp.err"));
    ASSERT_TRUE(server.Started()) << server.Error();
    settings_.SetNumber(SettingId::EmailSecurity, 0);  // the test server speaks no TLS
    settings_.SetText(SettingId::EmailFrom, "cam@example.org");
    UserStore store;
    EventLog log(store);
    EmailWorker worker(tree_, log, {});
    ASSERT_TRUE(worker.StartDefault());
    SettingsDialogParts parts = Parts();
    parts.sendEmailTest = [&worker](EmailWorker::DeliveryDone done) {
        worker.SendNow(std::move(done));
    };
    SettingsDialog dialog(tree_, std::move(parts), SettingsDialog::kEmailServer);
    const QString typedServer = QStringLiteral("127.0.0.1:%1").arg(server.Port());
    Find<QLineEdit>(*dialog.Page(SettingsDialog::kEmailServer), "server")->setText(typedServer);
    dialog.SelectNode(SettingsDialog::kEmailMessage);
    auto* page = qobject_cast<EmailMessagePage*>(dialog.Page(SettingsDialog::kEmailMessage));
    ASSERT_NE(page, nullptr);
    page->SetQuestion([](const QString&, const QString&) { return true; });

    const struct {
        const char* to;
        const char* shown;  // the start of it
        const char* event;  // the server's
    } cases[] = {
        {"ops@example.net", "The test e-mail was sent to ops@example.net.",
         "MESSAGE 1 cam@example.org ops@example.net"},
        {"nobody@example.net", "The test e-mail was not sent: 550", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        Find<QLineEdit>(*page, "to")->setText(QString::fromLatin1(c.to));
        Find<QPushButton>(*page, "test")->click();
        EXPECT_TRUE(test::ProcessEventsUntil(
            [&] { return page->TestResult().startsWith(QString::fromLatin1(c.shown)); }, kWaitMs))
            << page->TestResult().toStdString();
        EXPECT_EQ(settings_.Text(SettingId::EmailServer), typedServer.toStdString());
        if (c.event) {
            std::string line;
            ASSERT_TRUE(server.ReadLine(&line, kWaitMs));
            EXPECT_EQ(line, c.event);
        }
    }
}

TEST_F(SettingsDialogTest, WebSiteAddressIsLoadedAndStoredTrimmed)
{
    settings_.SetText(SettingId::WebSiteUrl, "http://127.0.0.1:8080");
    FoldersPage page(settings_, {});
    auto* webSite = Find<QLineEdit>(page, "webSite");
    EXPECT_EQ(webSite->text(), QStringLiteral("http://127.0.0.1:8080"));
    webSite->setText(QStringLiteral("  https://cam.example.org "));
    page.Apply(settings_);
    EXPECT_EQ(settings_.Text(SettingId::WebSiteUrl), "https://cam.example.org");
}

TEST_F(SettingsDialogTest, WebFolderFollowsTheFtpFolderWhileTheyMatch)
{
    settings_.SetText(SettingId::RootDirectory, "webcam");
    settings_.SetText(SettingId::HtmlRootDirectory, "WebCam");
    FoldersPage page(settings_, {});
    auto* ftp = Find<QLineEdit>(page, "ftpFolder");
    auto* web = Find<QLineEdit>(page, "webFolder");
    QTest::keyClicks(ftp, QStringLiteral("2"));
    EXPECT_EQ(ftp->text(), QStringLiteral("webcam2"));
    EXPECT_EQ(web->text(), QStringLiteral("webcam2"));
    QTest::keyClicks(web, QStringLiteral("x"));
    QTest::keyClicks(ftp, QStringLiteral("3"));
    EXPECT_EQ(ftp->text(), QStringLiteral("webcam23"));
    EXPECT_EQ(web->text(), QStringLiteral("webcam2x"));
}

TEST_F(SettingsDialogTest, SoundRowsWorkOnlyWhileTheirCheckIsSet)
{
    settings_.SetNumber(SettingId::EnableUploadSound, 1);
    settings_.SetText(SettingId::UploadSound, "/sounds/up.wav");
    SoundsPage page(settings_);
    for (const char* name : {"uploadPath", "uploadBrowse", "uploadPlay"})
        EXPECT_TRUE(Find<QWidget>(page, name)->isEnabled()) << name;
    for (const char* name : {"motionPath", "motionBrowse", "motionPlay"})
        EXPECT_FALSE(Find<QWidget>(page, name)->isEnabled()) << name;

    int modified = 0;
    QObject::connect(&page, &SoundsPage::Modified, [&modified] { ++modified; });
    Find<QCheckBox>(page, "uploadEnable")->click();
    Find<QCheckBox>(page, "motionEnable")->click();
    EXPECT_EQ(modified, 2);
    EXPECT_FALSE(Find<QWidget>(page, "uploadPlay")->isEnabled());
    EXPECT_TRUE(Find<QWidget>(page, "motionBrowse")->isEnabled());

    page.Apply(settings_);
    EXPECT_EQ(settings_.StoredNumber(SettingId::EnableUploadSound), 0u);
    EXPECT_EQ(settings_.StoredNumber(SettingId::EnableMotionSound), 1u);
    EXPECT_EQ(settings_.Text(SettingId::UploadSound), "/sounds/up.wav");
}

}  // namespace
}  // namespace stillwave

namespace stillwave {
namespace {

// The Automation page stores what it shows; the stored password stays unless a new one is
// typed; a broker or topic that could not be used is refused, and nothing is stored then.
TEST_F(SettingsDialogTest, AutomationPageStoresTheBrokerTopicsAndWebhookAndRefusesBadOnes)
{
    settings_.SetText(SettingId::MqttPassword, "broker secret");
    SettingsDialog dialog(tree_, Parts(), SettingsDialog::kAutomation);
    QWidget& page = *dialog.Page(SettingsDialog::kAutomation);
    EXPECT_EQ(Find<QLineEdit>(page, "password")->text(), QString());
    EXPECT_EQ(Find<QLineEdit>(page, "discoveryPrefix")->text(), QStringLiteral("homeassistant"));
    EXPECT_EQ(Find<QLineEdit>(page, "motionOffSeconds")->text(), QStringLiteral("30"));
    EXPECT_TRUE(Find<QCheckBox>(page, "discovery")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(page, "commands")->isChecked());

    Find<QCheckBox>(page, "mqttEnabled")->click();
    EXPECT_TRUE(dialog.ApplyButton()->isEnabled());
    const std::string before = tree_.Serialize();
    const std::pair<const char*, const char*> refused[] = {
        {"broker", "broker.lan:99999"}, {"baseTopic", "cams/+/porch"},
        {"motionOffSeconds", "0"},      {"webhookUrl", "ftp://hooks.example.org"},
    };
    for (const auto& [box, typed] : refused) {
        SCOPED_TRACE(box);
        Find<QLineEdit>(page, "broker")->setText(QStringLiteral("broker.lan"));
        Find<QLineEdit>(page, "baseTopic")->setText(QString());
        Find<QLineEdit>(page, "motionOffSeconds")->setText(QStringLiteral("30"));
        Find<QLineEdit>(page, "webhookUrl")->setText(QString());
        Find<QLineEdit>(page, box)->setText(QString::fromLatin1(typed));
        messages_.clear();
        EXPECT_FALSE(dialog.ApplyPages());
        EXPECT_EQ(messages_.size(), 1u);
        EXPECT_EQ(tree_.Serialize(), before);
    }

    Find<QLineEdit>(page, "broker")->setText(QStringLiteral("broker.lan:1884"));
    Find<QLineEdit>(page, "baseTopic")->setText(QStringLiteral("home/porch"));
    Find<QLineEdit>(page, "motionOffSeconds")->setText(QStringLiteral("45"));
    Find<QLineEdit>(page, "webhookUrl")->setText(QStringLiteral("https://hooks.example.org/cam"));
    Find<QCheckBox>(page, "webhookOnUpload")->click();
    Find<QCheckBox>(page, "commands")->click();
    ASSERT_TRUE(dialog.ApplyPages());
    EXPECT_TRUE(settings_.Switch(SettingId::MqttEnabled));
    EXPECT_EQ(settings_.Text(SettingId::MqttBroker), "broker.lan:1884");
    EXPECT_EQ(settings_.Text(SettingId::MqttBaseTopic), "home/porch");
    EXPECT_EQ(settings_.Number(SettingId::MqttMotionOffSeconds), 45u);
    EXPECT_TRUE(settings_.Switch(SettingId::MqttCommands));
    EXPECT_TRUE(settings_.Switch(SettingId::WebhookOnUpload));
    EXPECT_FALSE(settings_.Switch(SettingId::WebhookOnMotion));
    EXPECT_EQ(settings_.Text(SettingId::WebhookUrl), "https://hooks.example.org/cam");
    EXPECT_EQ(settings_.Text(SettingId::MqttPassword), "broker secret");

    Find<QLineEdit>(page, "password")->setText(QStringLiteral(" new secret"));
    ASSERT_TRUE(dialog.ApplyPages());
    EXPECT_EQ(settings_.Text(SettingId::MqttPassword), " new secret");
    EXPECT_EQ(Find<QLineEdit>(page, "password")->text(), QString());
}

}  // namespace
}  // namespace stillwave
