#include "publish/SftpDestination.h"

#include <gtest/gtest.h>

#include <set>

#include "publish/DestinationTestSupport.h"
#include "publish/SshServer.h"
#include "support/TempDir.h"

namespace stillwave {
namespace {

using test::SshServer;

using test::NamesIn;

class SftpDestinationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!SshServer::Available())
            GTEST_SKIP() << "sshd is not installed (scripts/bootstrap installs openssh-server)";
        server_ = std::make_unique<SshServer>();
        ASSERT_TRUE(server_->Started()) << server_->Error();
        options_.knownHostsPath = home_.File("KnownHosts");
        settings_.kind = "sftp";
        settings_.url = server_->Url();
        settings_.userName = SshServer::UserName();
        settings_.keyFile = server_->ClientKey();
        settings_.password = SshServer::kClientPassphrase;
    }

    // Trusts the server's key the way the user does: fetched, looked at, stored.
    void TrustServer()
    {
        SftpDestination destination(settings_, options_);
        std::string reason;
        const auto key = destination.FetchHostKey(&reason);
        ASSERT_TRUE(key) << reason;
        ASSERT_EQ(key->Fingerprint(), SshServer::Fingerprint(server_->HostKeyPublic()));
        ASSERT_TRUE(destination.TrustHostKey(*key, &reason)) << reason;
    }

    test::TempDir home_;
    std::unique_ptr<SshServer> server_;
    CurlOptions options_;
    DestinationSettings settings_;
};

TEST_F(SftpDestinationTest, KeyLoginPutsOnlyTheFinalNameInFoldersMadeAsDeepAsNeeded)
{
    TrustServer();
    SftpDestination destination(settings_, options_);
    ASSERT_EQ(destination.Open().outcome, JobOutcome::Done) << destination.Open().reason;
    // The second put of a name replaces the first: SFTP's rename alone would refuse it.
    for (const std::string picture : {"first picture", "second, longer picture"}) {
        const JobResult put = destination.Put("archive/2027/01/03/cam 1200.jpg", picture);
        ASSERT_EQ(put.outcome, JobOutcome::Done) << put.reason;
        const JobResult current = destination.Put("webcam.jpg", picture);
        ASSERT_EQ(current.outcome, JobOutcome::Done) << current.reason;
    }
    destination.Close();
    const std::string deep = server_->RemoteFolder() + "/archive/2027/01/03";
    EXPECT_EQ(test::ReadFile(deep + "/cam 1200.jpg"), "second, longer picture");
    EXPECT_EQ(NamesIn(deep), std::set<std::string>{"cam 1200.jpg"});
    EXPECT_EQ(NamesIn(server_->RemoteFolder()), (std::set<std::string>{"archive", "webcam.jpg"}));
}

TEST_F(SftpDestinationTest, UnknownHostKeyIsRefusedWithItsFingerprintBeforeLoggingIn)
{
    SftpDestination destination(settings_, options_);
    const JobResult put = destination.Put("webcam.jpg", "picture");
    EXPECT_EQ(put.outcome, JobOutcome::Failed);
    EXPECT_NE(put.reason.find("not known"), std::string::npos) << put.reason;
    EXPECT_NE(put.reason.find(SshServer::Fingerprint(server_->HostKeyPublic())), std::string::npos)
        << put.reason;
    EXPECT_TRUE(NamesIn(server_->RemoteFolder()).empty());
}

TEST_F(SftpDestinationTest, ChangedHostKeyIsRefusedWithTheOldAndTheNewFingerprint)
{
    // The known-hosts file holds another key for this server, as after a server was replaced.
    const std::string other = server_->MakeKey("other_key", "");
    const std::string otherLine = test::ReadFile(other + ".pub");
    test::WriteFile(options_.knownHostsPath,
                    "[127.0.0.1]:" + std::to_string(server_->Port()) + " " + otherLine);
    SftpDestination destination(settings_, options_);
    const JobResult put = destination.Put("webcam.jpg", "picture");
    EXPECT_EQ(put.outcome, JobOutcome::Failed);
    EXPECT_NE(put.reason.find("changed"), std::string::npos) << put.reason;
    EXPECT_NE(put.reason.find(SshServer::Fingerprint(other + ".pub")), std::string::npos)
        << put.reason;
    EXPECT_NE(put.reason.find(SshServer::Fingerprint(server_->HostKeyPublic())), std::string::npos)
        << put.reason;
    EXPECT_TRUE(NamesIn(server_->RemoteFolder()).empty());
}

// Password logins, against sshd's own password check (the server also takes keys).
TEST_F(SftpDestinationTest, PasswordLoginPutsAndAWrongPasswordIsRefusedWithoutShowingIt)
{
    server_ = std::make_unique<SshServer>(SshServer::Logins::KeyOrPassword);
    ASSERT_TRUE(server_->Started()) << server_->Error();
    settings_.url = server_->Url();
    settings_.keyFile.clear();
    TrustServer();
    struct Case {
        const char* password;
        JobOutcome outcome;
    };
    const Case cases[] = {
        {SshServer::kPassword, JobOutcome::Done},
        {"not the password", JobOutcome::Failed},
        {"", JobOutcome::Failed},
    };
    for (const Case& c : cases) {
        DestinationSettings settings = settings_;
        settings.password = c.password;
        SftpDestination destination(settings, options_);
        const JobResult put = destination.Put("cam/webcam.jpg", c.password);
        destination.Close();
        EXPECT_EQ(put.outcome, c.outcome) << c.password << ": " << put.reason;
        if (c.outcome == JobOutcome::Failed) {
            EXPECT_FALSE(put.reason.empty());
            if (c.password[0] != '\0') {
                EXPECT_EQ(put.reason.find(c.password), std::string::npos) << put.reason;
            }
        }
    }
    EXPECT_EQ(test::ReadFile(server_->RemoteFolder() + "/cam/webcam.jpg"), SshServer::kPassword);
    EXPECT_EQ(NamesIn(server_->RemoteFolder() + "/cam"), std::set<std::string>{"webcam.jpg"});
}

TEST_F(SftpDestinationTest, RefusedLoginsFail)
{
    TrustServer();
    struct Case {
        const char* what;
        std::string keyFile;
        std::string passphrase;
    };
    const Case cases[] = {
        {"wrong passphrase", server_->ClientKey(), "not the passphrase"},
        {"key the server does not know", server_->MakeKey("stranger", ""), ""},
    };
    for (const Case& c : cases) {
        DestinationSettings settings = settings_;
        settings.keyFile = c.keyFile;
        settings.password = c.passphrase;
        SftpDestination destination(settings, options_);
        const JobResult put = destination.Put("webcam.jpg", "picture");
        EXPECT_EQ(put.outcome, JobOutcome::Failed) << c.what;
        EXPECT_FALSE(put.reason.empty()) << c.what;
        if (!c.passphrase.empty()) {
            EXPECT_EQ(put.reason.find(c.passphrase), std::string::npos) << put.reason;
        }
    }
    EXPECT_TRUE(NamesIn(server_->RemoteFolder()).empty());
}

}  // namespace
}  // namespace stillwave
