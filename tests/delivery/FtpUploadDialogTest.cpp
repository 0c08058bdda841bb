#include "delivery/ui/FtpUploadDialog.h"

#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "delivery/FtpTestPage.h"
#include "delivery/ui/FtpConnectionTest.h"
#include "delivery/ui/FtpServerPage.h"
#include "log/EventLog.h"
#include "net/LocalServer.h"
#include "net/SocketProbe.h"
#include "platform/UserStore.h"
#include "support/TempDir.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace stillwave {
namespace {

namespace fs = std::filesystem;
using test::LocalServer;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

constexpr int kWaitMs = 20000;

std::set<std::string> FilesUnder(const std::string& folder)
{
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files.insert(fs::relative(entry.path(), folder).string());
    }
    return files;
}

class FtpUploadDialogTest : public ::testing::Test {
protected:
    FtpUploadDialogTest() : home_(dir_.File("home")), record_(dir_.File("commands.txt"))
    {
        fs::create_directories(home_);
        Settings settings(tree_);
        settings.SetText(SettingId::Domain, "127.0.0.1");
        settings.SetText(SettingId::UserName, "cam");
        settings.SetText(SettingId::Password, "secret");
    }

    void StartServer()
    {
        server_ = std::make_unique<LocalServer>(
            test::NetScript("ftp_server.py"),
            std::vector<std::string>{"--home", home_, "--user", "cam:secret", "--readonly",
                                     "viewer:view", "--record", record_},
            dir_.File("server.log"));
        ASSERT_TRUE(server_->Started()) << server_->Error();
    }

    // Shows the dialog and runs events until it closes by itself, or gives up.
    bool RunUntilClosed(FtpUploadDialog& dialog)
    {
        dialog.open();
        return test::ProcessEventsUntil([&] { return !dialog.isVisible(); }, kWaitMs);
    }

    std::vector<std::string> Stores() const
    {
        std::vector<std::string> stores;
        std::ifstream in(record_);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("STOR ", 0) == 0)
                stores.push_back(line);
        }
        return stores;
    }

    TempDir dir_;
    const std::string home_;
    const std::string record_;
    std::unique_ptr<LocalServer> server_;
    ConfigTree tree_;
    UserStore store_;
    EventLog log_{store_};
    std::vector<std::pair<QMessageBox::Icon, QString>> messages_;
};

TEST_F(FtpUploadDialogTest, UploadsTheFilesOfAFolderButNotItsSubfolders)
{
    StartServer();
    Settings(tree_).SetText(SettingId::RootDirectory, "site/cam");
    fs::create_directories(home_ + "/site");  // the client makes the last folder only
    const std::string folder = dir_.File("Sample");
    fs::create_directories(folder + "/images");
    WriteFile(folder + "/webcam.htm", "<p>page</p>");
    WriteFile(folder + "/style.css", std::string(50000, 'c'));
    WriteFile(folder + "/images/inner.jpg", "not sent");

    FtpUploadDialog dialog(tree_, log_);
    dialog.SetServerPort(server_->Port());
    ASSERT_TRUE(dialog.SetFolder(folder));
    EXPECT_EQ(dialog.ItemCount(), 2);
    ASSERT_TRUE(RunUntilClosed(dialog)) << dialog.StatusText().toStdString();
    EXPECT_TRUE(dialog.Completed()) << dialog.StatusText().toStdString();
    EXPECT_EQ(dialog.findChild<QProgressBar*>(QStringLiteral("progress"))->maximum(), 2);

    EXPECT_EQ(FilesUnder(home_), (std::set<std::string>{"site/cam/style.css", "site/cam/webcam.htm"}));
    EXPECT_EQ(ReadFile(home_ + "/site/cam/style.css"), std::string(50000, 'c'));
    EXPECT_EQ(Stores().size(), 2u);
}

TEST_F(FtpUploadDialogTest, UploadsMemoryBlocksUnderTheirNames)
{
    StartServer();
    const std::string first = "first block";
    const std::string second(3000, 's');
    FtpUploadDialog dialog(tree_, log_);
    dialog.SetServerPort(server_->Port());
    EXPECT_FALSE(dialog.SetBlocks({}));
    ASSERT_TRUE(dialog.SetBlocks({{first.data(), static_cast<std::uint32_t>(first.size()), "web/a.htm"},
                                  {second.data(), static_cast<std::uint32_t>(second.size()), "web/b.htm"}}));
    ASSERT_TRUE(RunUntilClosed(dialog)) << dialog.StatusText().toStdString();
    EXPECT_TRUE(dialog.Completed());
    EXPECT_EQ(ReadFile(home_ + "/web/a.htm"), first);
    EXPECT_EQ(ReadFile(home_ + "/web/b.htm"), second);
    EXPECT_EQ(dialog.ItemText(), QStringLiteral("web/b.htm"));
}

TEST_F(FtpUploadDialogTest, CancelWhileConnectingDisconnectsAtOnce)
{
    test::PlainListener silent;  // accepts and never greets
    FtpUploadDialog dialog(tree_, log_);
    dialog.SetServerPort(silent.Port());
    const std::string block = "x";
    ASSERT_TRUE(dialog.SetBlocks({{block.data(), 1, "x.htm"}}));
    dialog.open();
    ASSERT_TRUE(test::ProcessEventsUntil(
        [&] { return dialog.StatusText() == QStringLiteral("Connecting ..."); }, kWaitMs));
    EXPECT_TRUE(dialog.Ftp().IsConnecting());
    dialog.findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.Ftp().IsConnecting());
    EXPECT_FALSE(dialog.Completed());
}

TEST_F(FtpUploadDialogTest, FailuresShowTheirReasonInsteadOfHanging)
{
    StartServer();
    const std::string block = "x";
    struct Case {
        const char* user;
        const char* password;
        const char* status;
    };
    const Case cases[] = {
        {"cam", "wrong", "Unable to connect: 530 "},  // the server's own refusal
        {"viewer", "view", "Upload failed: 550 "},  // may read but not write
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        Settings settings(tree_);
        settings.SetText(SettingId::UserName, c.user);
        settings.SetText(SettingId::Password, c.password);
        FtpUploadDialog dialog(tree_, log_);
        dialog.SetServerPort(server_->Port());
        ASSERT_TRUE(dialog.SetBlocks({{block.data(), 1, "x.htm"}}));
        dialog.open();
        EXPECT_TRUE(test::ProcessEventsUntil(
            [&] { return dialog.StatusText().startsWith(QString::fromLatin1(c.status)); }, kWaitMs))
            << dialog.StatusText().toStdString();
        EXPECT_TRUE(dialog.isVisible());  // until the user has read it
        dialog.reject();
        EXPECT_FALSE(dialog.Completed());
    }
}

TEST_F(FtpUploadDialogTest, WithoutADomainItSaysSoAndCloses)
{
    tree_.DeleteGroup(kSettingsGroup);
    FtpUploadDialog dialog(tree_, log_);
    dialog.SetMessageSink([&](QMessageBox::Icon icon, const QString&, const QString& text) {
        messages_.emplace_back(icon, text);
    });
    const std::string block = "x";
    ASSERT_TRUE(dialog.SetBlocks({{block.data(), 1, "x.htm"}}));
    ASSERT_TRUE(RunUntilClosed(dialog));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].second, QStringLiteral("No FTP information"));
    EXPECT_FALSE(dialog.Completed());
}

TEST(FtpTestPageTest, SingleBackslashesBecomeSlashesAndLongerRunsStay)
{
    const std::pair<const char*, const char*> cases[] = {
        {"\\cam\\live", "/cam/live"},
        {"\\\\server\\path", "\\\\server/path"},
        {"a\\\\\\b", "a\\\\\\b"},
        {"web/cam", "web/cam"},
        {"", ""},
    };
    for (const auto& [typed, tidied] : cases)
        EXPECT_EQ(SlashSingleBackslashes(typed), tidied) << typed;
}

// The folders page's "Test" against a server on 127.0.0.1: the page goes up, the program says
// so, and only then the browser opens it, at an address with no "www." before the IP address.
// A failed upload is told with the server's reply and opens no browser.
TEST_F(FtpUploadDialogTest, TheTestReportsTheUploadThenOpensItsAddress)
{
    StartServer();
    fs::create_directories(home_ + "/cam");  // the client makes the last folder only
    const struct {
        const char* password;
        const char* webSite;
        const char* told;    // the start of what the program says
        const char* opened;  // empty: no browser
    } cases[] = {
        {"secret", "", "The test page was uploaded to the FTP server as \"/cam/live/",
         "http://127.0.0.1/web/live/OrvelloFtpTestFile_SafeToDelete.htm"},
        {"secret", "http://127.0.0.1:8080", "The test page was uploaded",
         "http://127.0.0.1:8080/web/live/OrvelloFtpTestFile_SafeToDelete.htm"},
        {"wrong", "", "The test page could not be uploaded.\n\nUnable to connect: 530 ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.password) + " " + c.webSite);
        fs::remove_all(home_ + "/cam/live");
        Settings(tree_).SetText(SettingId::Password, c.password);
        std::vector<std::string> events;
        FtpConnectionTest connectionTest(tree_, log_, [&](const QUrl& address) {
            events.push_back("open " + address.toString().toStdString());
            return true;
        });
        connectionTest.SetServerPort(server_->Port());
        connectionTest.SetMessageSink([&](QMessageBox::Icon, const QString&, const QString& text) {
            events.push_back("told " + text.toStdString());
        });
        QLineEdit ftpFolder(QStringLiteral("\\cam\\live"));
        QLineEdit webFolder(QStringLiteral("\\\\web\\live"));
        // A dialog left open (a failure waits for the user) is closed as the user would.
        connectionTest.SetDialogHook([](FtpUploadDialog& dialog) {
            auto* poll = new QTimer(&dialog);
            QObject::connect(poll, &QTimer::timeout, &dialog, [&dialog] {
                if (!dialog.FailureText().isEmpty())
                    dialog.reject();
            });
            poll->start(10);
            QTimer::singleShot(kWaitMs, &dialog, &QDialog::reject);
        });
        connectionTest.Run(ftpFolder, webFolder, QString::fromLatin1(c.webSite), nullptr);

        EXPECT_EQ(ftpFolder.text(), QStringLiteral("/cam/live"));
        EXPECT_EQ(webFolder.text(), QStringLiteral("\\\\web/live"));
        ASSERT_GE(events.size(), 1u);
        EXPECT_EQ(events[0].rfind(std::string("told ") + c.told, 0), 0u) << events[0];
        if (*c.opened) {
            EXPECT_EQ(ReadFile(home_ + "/cam/live/" + kFtpTestFileName),
                      std::string(FtpTestPageContent()));
            ASSERT_EQ(events.size(), 2u);
            EXPECT_EQ(events[1], std::string("open ") + c.opened);
        } else {
            EXPECT_EQ(events.size(), 1u);
            EXPECT_FALSE(fs::exists(home_ + "/cam/live/" + kFtpTestFileName));
        }
    }
}

TEST(FtpServerPageTest, LoadsAndAppliesTheServerSettingsWithPassiveModeInverted)
{
    ConfigTree tree;
    Settings settings(tree);
    settings.SetText(SettingId::Domain, "ftp.example.org");
    settings.SetText(SettingId::UserName, "cam");
    settings.SetText(SettingId::Password, "secret");
    settings.SetNumber(SettingId::NonPassiveFtp, 1);
    FtpServerPage page;
    page.Load(settings);
    auto* passive = page.findChild<QCheckBox*>(QStringLiteral("passive"));
    auto* password = page.findChild<QLineEdit*>(QStringLiteral("password"));
    EXPECT_FALSE(passive->isChecked());
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(page.findChild<QLineEdit*>(QStringLiteral("domain"))->text(),
              QStringLiteral("ftp.example.org"));

    passive->setChecked(true);
    page.findChild<QLineEdit*>(QStringLiteral("userName"))->setText(QStringLiteral("other"));
    page.Apply(settings);
    EXPECT_EQ(settings.Number(SettingId::NonPassiveFtp), 0u);
    EXPECT_EQ(settings.Text(SettingId::UserName), "other");
    EXPECT_EQ(settings.Text(SettingId::Password), "secret");
}

}  // namespace
}  // namespace stillwave
