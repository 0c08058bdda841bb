#include "app/ui/DestinationsPage.h"

#include "app/ui/DestinationEditDialog.h"
#include "app/ui/SettingsDialog.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "platform/UserStore.h"
#include "publish/DestinationTestSupport.h"
#include "publish/NginxDavServer.h"
#include "publish/SshServer.h"
#include "net/SocketProbe.h"
#include "support/TempDir.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace stillwave {
namespace {

using test::NginxDavServer;
using test::SshServer;

template <typename Widget>
Widget* Find(const QWidget& parent, const char* name)
{
    auto* widget = parent.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

QLineEdit& Box(QDialog& dialog, const char* name)
{
    return *dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
}

// The Settings dialog at its Destinations page, with what its edit dialogs do given in turn.
class DestinationsPageTest : public ::testing::Test {
protected:
    using Filler = std::function<void(QDialog&)>;

    DestinationsPage& Open(SettingsDialog& dialog)
    {
        auto* page = qobject_cast<DestinationsPage*>(dialog.Page(SettingsDialog::kDestinations));
        EXPECT_NE(page, nullptr);
        page->SetDialogHook([this](QDialog& edit) {
            ASSERT_FALSE(fillers_.empty());
            Filler fill = std::move(fillers_.front());
            fillers_.erase(fillers_.begin());
            fill(edit);
            // Once its loop runs, as a click on OK would.
            QTimer::singleShot(0, &edit, &QDialog::accept);
        });
        return *page;
    }

    SettingsDialogParts Parts()
    {
        SettingsDialogParts parts;
        parts.programFolder = dir_.Path();
        parts.messages = [this](QMessageBox::Icon, const QString&, const QString& text) {
            messages_.push_back(text);
        };
        parts.applied = [this] { ++applied_; };
        return parts;
    }

    static void Store(ConfigTree& tree, int number, const std::string& url,
                      const std::string& password)
    {
        DestinationSettings settings;
        settings.number = number;
        settings.enabled = true;
        settings.kind = "webdav";
        settings.url = url;
        settings.userName = NginxDavServer::kUser;
        settings.password = password;
        ASSERT_TRUE(settings.Write(tree));
    }

    test::TempDir dir_;
    ConfigTree tree_;
    std::vector<Filler> fillers_;
    std::vector<QString> messages_;
    int applied_ = 0;
};

TEST_F(DestinationsPageTest, RemovingTheFirstRenumbersTheRestWithoutAGap)
{
    SettingsDialog dialog(tree_, Parts(), SettingsDialog::kDestinations);
    DestinationsPage& page = Open(dialog);
    const auto fill = [](const char* kind, const char* url, const char* password,
                         bool timelapse) {
        return [=](QDialog& edit) {
            auto* kinds = edit.findChild<QComboBox*>(QStringLiteral("kind"));
            kinds->setCurrentIndex(kinds->findText(QLatin1String(kind)));
            Box(edit, "url").setText(QLatin1String(url));
            Box(edit, "password").setText(QLatin1String(password));
            Box(edit, "archiveName").setText(QStringLiteral("a/%Y/cam.jpg"));
            edit.findChild<QCheckBox*>(QStringLiteral("timelapse"))->setChecked(timelapse);
        };
    };
    fillers_ = {fill("sftp", "sftp://one.example:2222/cam", "first secret", false),
                fill("s3", "https://two.example/bucket", "second secret", true)};
    Find<QPushButton>(page, "add")->click();
    Find<QPushButton>(page, "add")->click();
    ASSERT_EQ(page.Destinations().size(), 2u);
    EXPECT_TRUE(dialog.ApplyButton()->isEnabled());

    auto* list = Find<QTreeWidget>(page, "destinations");
    list->setCurrentItem(list->topLevelItem(0));
    Find<QPushButton>(page, "remove")->click();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("1"));
    ASSERT_TRUE(dialog.ApplyPages());
    EXPECT_EQ(applied_, 1);

    const auto first = DestinationSettings::Read(tree_, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, "s3");
    EXPECT_EQ(first->url, "https://two.example/bucket");
    EXPECT_EQ(first->password, "second secret");
    EXPECT_EQ(first->archiveName, "a/%Y/cam.jpg");
    EXPECT_TRUE(first->enabled);
    EXPECT_TRUE(first->timelapse);
    EXPECT_FALSE(tree_.FindGroup(DestinationSettings::GroupName(2)));
}

TEST_F(DestinationsPageTest, StoredPasswordIsNeverShownAndAnEmptyBoxKeepsIt)
{
    Store(tree_, 1, "https://webcam:url%20secret@dav.example/cam/", "stored secret");
    Store(tree_, 2, "https://dav.example/other/", "other secret");
    SettingsDialog dialog(tree_, Parts(), SettingsDialog::kDestinations);
    DestinationsPage& page = Open(dialog);
    auto* list = Find<QTreeWidget>(page, "destinations");
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("https://webcam@dav.example/cam/"));

    std::vector<QString> shown;
    const auto look = [&](const char* typed) {
        return [&shown, typed](QDialog& edit) {
            QLineEdit& password = Box(edit, "password");
            EXPECT_EQ(password.echoMode(), QLineEdit::Password);
            shown.push_back(password.text());
            Box(edit, "region").setText(QStringLiteral("eu-west-1"));
            password.setText(QLatin1String(typed));
        };
    };
    fillers_ = {look(""), look("typed secret")};
    list->setCurrentItem(list->topLevelItem(0));
    Find<QPushButton>(page, "edit")->click();
    list->setCurrentItem(list->topLevelItem(1));
    Find<QPushButton>(page, "edit")->click();
    EXPECT_EQ(shown, (std::vector<QString>{QString(), QString()}));
    ASSERT_TRUE(dialog.ApplyPages());

    EXPECT_EQ(DestinationSettings::Read(tree_, 1)->password, "stored secret");
    EXPECT_EQ(DestinationSettings::Read(tree_, 1)->region, "eu-west-1");
    EXPECT_EQ(DestinationSettings::Read(tree_, 2)->password, "typed secret");
}

// Every labelled box of the edit dialog is reached by its shortcut, and the URL box shows what
// an address of the chosen kind looks like.
TEST(DestinationEditDialog, ShortcutsReachEveryBoxAndTheUrlExampleFollowsTheKind)
{
    DestinationEditDialog dialog(DestinationSettings{});
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->text().contains(QLatin1Char('&'))) {
            EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
        }
    }
    auto* kinds = dialog.findChild<QComboBox*>(QStringLiteral("kind"));
    const std::pair<const char*, const char*> examples[] = {
        {"sftp", "sftp://host:port/folder"},
        {"webdav", "https://host/folder/"},
        {"post", "https://host/upload"},
        {"s3", "https://endpoint/bucket"},
        {"sftp", "sftp://host:port/folder"},
    };
    for (const auto& [kind, example] : examples) {
        kinds->setCurrentIndex(kinds->findText(QLatin1String(kind)));
        EXPECT_EQ(Box(dialog, "url").placeholderText().toStdString(), example) << kind;
    }
}

// "Test" against nginx: the small file lands on success; a refusal shows the server's answer.
TEST_F(DestinationsPageTest, TestUploadsASmallFileAndShowsTheServersRefusal)
{
    if (!NginxDavServer::Available())
        GTEST_SKIP() << "nginx is not installed (scripts/bootstrap installs nginx-light)";
    NginxDavServer server;
    ASSERT_TRUE(server.Started()) << server.Error();
    ASSERT_EQ(::mkdir((server.Root() + "/webcam").c_str(), 0755), 0);
    Settings(tree_).SetText(SettingId::TlsTrustedCertificates, server.TrustedCertificates());
    Store(tree_, 1, server.Url() + "webcam", NginxDavServer::kPassword);
    Store(tree_, 2, server.Url() + "webcam", "not the password");

    SettingsDialog dialog(tree_, Parts(), SettingsDialog::kDestinations);
    DestinationsPage& page = Open(dialog);
    auto* list = Find<QTreeWidget>(page, "destinations");
    for (int row : {0, 1}) {
        list->setCurrentItem(list->topLevelItem(row));
        Find<QPushButton>(page, "test")->click();
        ASSERT_TRUE(test::ProcessEventsUntil([&] { return !page.Testing(); }, 30000));
    }
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[0], QStringLiteral("OK"));
    EXPECT_TRUE(messages_[1].contains(QStringLiteral("401"))) << messages_[1].toStdString();
    EXPECT_TRUE(std::filesystem::exists(server.Root() + "/webcam/" + DestinationsPage::kTestFileName));
}

}  // namespace
}  // namespace stillwave

namespace stillwave {
namespace {

// "Test" on an SFTP destination against the test's sshd, the program folder's KnownHosts empty.
class DestinationsPageSftpTest : public DestinationsPageTest {
protected:
    void SetUp() override
    {
        if (!SshServer::Available())
            GTEST_SKIP() << "sshd is not installed (scripts/bootstrap installs openssh-server)";
        server_ = std::make_unique<SshServer>();
        ASSERT_TRUE(server_->Started()) << server_->Error();
        DestinationSettings settings;
        settings.number = 1;
        settings.kind = "sftp";
        settings.url = server_->Url();
        settings.userName = SshServer::UserName();
        settings.keyFile = server_->ClientKey();
        settings.password = SshServer::kClientPassphrase;
        ASSERT_TRUE(settings.Write(tree_));
    }

    // Presses Test, answering the questions it asks with `answers` in turn, until it has
    // shown its message.
    void PressTest(SettingsDialog& dialog, std::vector<bool> answers)
    {
        DestinationsPage& page = Open(dialog);
        page.SetQuestion([this, answers](const QString&, const QString& text) mutable {
            questions_.push_back(text.toStdString());
            EXPECT_FALSE(answers.empty()) << text.toStdString();
            const bool yes = !answers.empty() && answers.front();
            if (!answers.empty())
                answers.erase(answers.begin());
            return yes;
        });
        const std::size_t shown = messages_.size();
        Find<QPushButton>(page, "test")->click();
        ASSERT_TRUE(test::ProcessEventsUntil([&] { return messages_.size() > shown; }, 60000));
        EXPECT_FALSE(page.Testing());
    }

    std::string KnownHostsPath() const { return dir_.File("KnownHosts"); }
    std::string LastMessage() const { return messages_.back().toStdString(); }

    std::unique_ptr<SshServer> server_;
    std::vector<std::string> questions_;
};

TEST_F(DestinationsPageSftpTest, UnknownHostKeyIsOfferedAndTrustedOnlyAfterYesThenTestedAgain)
{
    SettingsDialog dialog(tree_, Parts(), SettingsDialog::kDestinations);
    const std::string fingerprint = SshServer::Fingerprint(server_->HostKeyPublic());
    const std::string testFile = server_->RemoteFolder() + "/" + DestinationsPage::kTestFileName;

    PressTest(dialog, {false});
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_NE(questions_[0].find(fingerprint), std::string::npos) << questions_[0];
    EXPECT_NE(questions_[0].find(std::to_string(server_->Port())), std::string::npos);
    EXPECT_NE(LastMessage().find("not trusted"), std::string::npos) << LastMessage();
    EXPECT_FALSE(std::filesystem::exists(KnownHostsPath()));
    EXPECT_FALSE(std::filesystem::exists(testFile));

    // Yes stores the key, and the test run again uploads.
    PressTest(dialog, {true});
    ASSERT_EQ(questions_.size(), 2u);
    EXPECT_EQ(LastMessage(), "OK");
    EXPECT_NE(test::ReadFile(KnownHostsPath()).find(std::to_string(server_->Port())),
              std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(testFile));

    // Trusted now: no question.
    PressTest(dialog, {});
    EXPECT_EQ(questions_.size(), 2u);
    EXPECT_EQ(LastMessage(), "OK");
}

TEST_F(DestinationsPageSftpTest, ChangedHostKeyIsRefusedWithBothFingerprintsAndNeverOffered)
{
    const std::string other = server_->MakeKey("other_key", "");
    const std::string line = "[127.0.0.1]:" + std::to_string(server_->Port()) + " " +
                             test::ReadFile(other + ".pub");
    test::WriteFile(KnownHostsPath(), line);
    SettingsDialog dialog(tree_, Parts(), SettingsDialog::kDestinations);

    PressTest(dialog, {});
    EXPECT_TRUE(questions_.empty());
    EXPECT_NE(LastMessage().find(SshServer::Fingerprint(other + ".pub")), std::string::npos)
        << LastMessage();
    EXPECT_NE(LastMessage().find(SshServer::Fingerprint(server_->HostKeyPublic())),
              std::string::npos) << LastMessage();
    EXPECT_NE(LastMessage().find("by hand"), std::string::npos) << LastMessage();
    EXPECT_EQ(test::ReadFile(KnownHostsPath()), line);
    EXPECT_TRUE(test::NamesIn(server_->RemoteFolder()).empty());
}

}  // namespace
}  // namespace stillwave

namespace stillwave {
namespace {

// A server that takes each connection and closes it at once: the test fails without a host key
// shown, and ends after that one connection, not another to look at the key.
TEST_F(DestinationsPageTest, FailedSftpTestWithoutAHostKeyConnectsOnce)
{
    test::PlainListener server;
    std::atomic<bool> done{false};
    std::atomic<int> connections{0};
    std::thread closer([&] {
        while (!done) {
            const int peer = server.AcceptPeer(50);
            if (peer >= 0) {
                ++connections;
                ::close(peer);
            }
        }
    });
    DestinationSettings settings;
    settings.number = 1;
    settings.kind = "sftp";
    settings.url = "sftp://127.0.0.1:" + std::to_string(server.Port()) + "/cam";
    settings.userName = "cam";
    settings.password = "secret";
    ASSERT_TRUE(settings.Write(tree_));
    SettingsDialog dialog(tree_, Parts(), SettingsDialog::kDestinations);
    DestinationsPage& page = Open(dialog);
    page.SetQuestion([](const QString& title, const QString&) {
        ADD_FAILURE() << "asked: " << title.toStdString();
        return false;
    });
    Find<QPushButton>(page, "test")->click();
    const bool ended = test::ProcessEventsUntil([&] { return !messages_.empty(); }, 60000);
    done = true;
    closer.join();
    ASSERT_TRUE(ended);
    EXPECT_FALSE(messages_[0].isEmpty());
    EXPECT_EQ(connections, 1);
}

}  // namespace
}  // namespace stillwave
