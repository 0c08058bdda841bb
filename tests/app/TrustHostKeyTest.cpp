/*
 * Checks how a server's host key comes to be trusted, against a real sshd started for each test.
 * SetUp saves a profile naming that server, and Trust runs the command in process with a scripted
 * answer. One test goes a level lower to split fetching the key from storing it, and the last
 * drives the real executable through its pipes. The KnownHosts file decides the outcome: whether
 * it names the server, and with which key, settles if a question is asked.
 */
#include "app/SettingsCommands.h"

#include "BuildConfig.h"
#include "app/HostKeyTrust.h"
#include "app/ProfileFiles.h"
#include "config/ConfigTree.h"
#include "publish/SftpDestination.h"
#include "net/SocketProbe.h"
#include "publish/SshServer.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace stillwave {
namespace {

using test::SshServer;

// --trust-host-key's work on a program folder whose "Destination 1" is the test's sshd.
class TrustHostKeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip returns from SetUp before `server_` exists; googletest then leaves out the test
        // body, so no test meets the null pointer.
        if (!SshServer::Available())
            GTEST_SKIP() << "sshd is not installed (scripts/bootstrap installs openssh-server)";
        server_ = std::make_unique<SshServer>();
        ASSERT_TRUE(server_->Started()) << server_->Error();
        sftp_.number = 1;
        sftp_.enabled = true;
        sftp_.kind = "sftp";
        sftp_.url = server_->Url();
        sftp_.userName = SshServer::UserName();
        sftp_.keyFile = server_->ClientKey();
        sftp_.password = SshServer::kClientPassphrase;
        WriteProfile({sftp_});
    }

    // The tree is built afresh on each call, so a caller must pass every destination the profile
    // is to hold, the first one included.
    void WriteProfile(const std::vector<DestinationSettings>& destinations)
    {
        ConfigTree tree;
        tree.SetFileKey(build::kProfileKey);
        tree.SetNumber("Settings", "RunTimes", 2);
        for (const DestinationSettings& destination : destinations)
            ASSERT_TRUE(destination.Write(tree));
        ASSERT_TRUE(ProfileFiles(dir_.Path()).Save(tree));
    }

    // Runs the command, answering `answer` (none: the input ended); counts the questions.
    int Trust(const std::string& destination, std::optional<std::string> answer)
    {
        // Both are cleared first because tests call this in loops, and each round checks its own
        // output and count.
        output_ = {};
        asked_ = 0;
        return SettingsCommands(dir_.Path(), build::kProfileKey, output_)
            .TrustHostKey(destination, [this, answer](const std::string&) {
                ++asked_;
                return answer;
            });
    }

    std::string KnownHostsPath() const { return dir_.File("KnownHosts"); }
    bool KnownHostsExists() const { return std::filesystem::exists(KnownHostsPath()); }
    std::string Fingerprint() const { return SshServer::Fingerprint(server_->HostKeyPublic()); }

    test::TempDir dir_;
    std::unique_ptr<SshServer> server_;
    DestinationSettings sftp_;
    CommandOutput output_;
    int asked_ = 0;
};

TEST_F(TrustHostKeyTest, YesStoresTheShownKeySoALaterPutWorks)
{
    for (const char* answer : {"y", " YES \r"}) {
        // Without this the second round would find the key stored by the first and ask nothing. In
        // the first round there is no file yet, which remove does not treat as an error.
        std::filesystem::remove(KnownHostsPath());
        EXPECT_EQ(Trust("1", answer), kExitDone) << answer << ": " << output_.err;
        EXPECT_EQ(asked_, 1);
        EXPECT_NE(output_.out.find(Fingerprint()), std::string::npos) << output_.out;
        EXPECT_NE(output_.out.find(std::to_string(server_->Port())), std::string::npos);
    }
    CurlOptions options;
    options.knownHostsPath = KnownHostsPath();
    SftpDestination destination(sftp_, options);
    const JobResult put = destination.Put("webcam.jpg", "picture");
    EXPECT_EQ(put.outcome, JobOutcome::Done) << put.reason;
    EXPECT_EQ(test::ReadFile(server_->RemoteFolder() + "/webcam.jpg"), "picture");

    // Asked again, the key is known: nothing to ask, done.
    EXPECT_EQ(Trust("Destination 1", std::nullopt), kExitDone) << output_.err;
    // An ended input counts as a refusal once a question is put, so kExitDone with no question
    // shows that the stored key alone decided.
    EXPECT_EQ(asked_, 0);
    EXPECT_NE(output_.out.find("already trusted"), std::string::npos) << output_.out;
}

TEST_F(TrustHostKeyTest, AnythingButYesStoresNothing)
{
    // A bare Enter, a near miss and an ended input all count as no, and the file is not even
    // created.
    for (const std::optional<std::string> answer :
         {std::optional<std::string>("n"), std::optional<std::string>(""),
          std::optional<std::string>("yess"), std::optional<std::string>()}) {
        EXPECT_EQ(Trust("1", answer), kExitRefused) << answer.value_or("<end of input>");
        EXPECT_EQ(asked_, 1);
        EXPECT_FALSE(KnownHostsExists()) << answer.value_or("<end of input>");
    }
}

TEST_F(TrustHostKeyTest, ChangedKeyIsRefusedWithBothFingerprintsAndTheFileKept)
{
    const std::string other = server_->MakeKey("other_key", "");
    // known_hosts writes an address with its port as [address]:port, followed by the key; the .pub
    // file supplies the key type and the key.
    const std::string line = "[127.0.0.1]:" + std::to_string(server_->Port()) + " " +
                             test::ReadFile(other + ".pub");
    test::WriteFile(KnownHostsPath(), line);
    EXPECT_EQ(Trust("1", "yes"), kExitRefused);
    // A yes is ready, but a key that differs from the stored one must stop the command before it
    // asks.
    EXPECT_EQ(asked_, 0);
    EXPECT_NE(output_.out.find(SshServer::Fingerprint(other + ".pub")), std::string::npos)
        << output_.out;
    EXPECT_NE(output_.out.find(Fingerprint()), std::string::npos) << output_.out;
    EXPECT_NE(output_.err.find("by hand"), std::string::npos) << output_.err;
    EXPECT_EQ(test::ReadFile(KnownHostsPath()), line);
}

// The user may answer long after the key was fetched: a key trusted for the server meanwhile
// (by another copy, or by hand) is kept, not replaced by the one offered.
TEST_F(TrustHostKeyTest, AKeyTrustedWhileTheQuestionWasOpenIsKept)
{
    // HostKeyTrust is used directly here so that the file can change between Examine, which
    // fetches the key, and Trust, which stores it.
    CurlOptions options;
    options.knownHostsPath = KnownHostsPath();
    HostKeyTrust trust(sftp_, options);
    const HostKeyOffer offer = trust.Examine();
    ASSERT_EQ(offer.standing, HostKeyOffer::Standing::Unknown) << offer.problem;

    const std::string other = server_->MakeKey("other_key", "");
    const std::string line = "[127.0.0.1]:" + std::to_string(server_->Port()) + " " +
                             test::ReadFile(other + ".pub");
    test::WriteFile(KnownHostsPath(), line);
    std::string reason;
    // `offer` still says Unknown, so Trust has to look at the file again before it writes, and
    // name the key it found there.
    EXPECT_FALSE(trust.Trust(offer, &reason));
    EXPECT_NE(reason.find(SshServer::Fingerprint(other + ".pub")), std::string::npos) << reason;
    EXPECT_EQ(test::ReadFile(KnownHostsPath()), line);

    // With the file as it was, the same answer stores the key.
    std::filesystem::remove(KnownHostsPath());
    EXPECT_TRUE(trust.Trust(offer, &reason)) << reason;
    EXPECT_EQ(trust.Examine().standing, HostKeyOffer::Standing::Known);
}

TEST_F(TrustHostKeyTest, RefusesWhatIsNoSftpDestinationAndFailsOnAServerNotThere)
{
    DestinationSettings dav = sftp_;
    dav.number = 2;
    dav.kind = "webdav";
    dav.url = "https://127.0.0.1:1/cam/";
    DestinationSettings gone = sftp_;
    gone.number = 3;
    // The address is well formed but nothing listens on the port, so this case must end as a
    // failure, not a refusal.
    gone.url = "sftp://127.0.0.1:" + std::to_string(test::UnusedPort()) + "/remote";
    WriteProfile({sftp_, dav, gone});
    struct Case {
        const char* destination;
        int exitCode;
        const char* complaint;
    };
    // "Settings" is a real group of the profile, written by WriteProfile, and still no
    // destination; "Destination 4" is a proper name whose group is absent.
    const Case cases[] = {
        {"2", kExitRefused, "not an SFTP destination"},
        {"Destination 4", kExitRefused, "no group \"Destination 4\""},
        {"0", kExitRefused, "not a destination"},
        {"Settings", kExitRefused, "not a destination"},
        {"3", kExitFailed, "could not be reached"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Trust(c.destination, "y"), c.exitCode) << c.destination << ": " << output_.err;
        EXPECT_NE(output_.err.find(c.complaint), std::string::npos) << output_.err;
        EXPECT_EQ(asked_, 0) << c.destination;
    }
    EXPECT_FALSE(KnownHostsExists());
}

TEST_F(TrustHostKeyTest, TheProgramShowsTheKeyBeforeItReadsTheAnswer)
{
    test::ChildProcess::Options options;
    options.environment = {{"STILLWAVE_HOME", dir_.Path()}};
    options.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    test::ChildProcess program(STILLWAVE_EXECUTABLE, {"--trust-host-key", "Destination 1"},
                               options);
    ASSERT_TRUE(program.Started()) << program.Error();
    // Only once the fingerprint is on standard output does the user answer.
    constexpr int kPatienceMs = 60000;
    // Input stays open and empty until now. A program that read the answer before showing the key
    // would block there, and this wait would run out.
    ASSERT_TRUE(program.WaitForOutput(Fingerprint(), kPatienceMs)) << program.ErrorOutput();
    EXPECT_FALSE(KnownHostsExists());
    program.WriteInput("yes\n");
    program.CloseInput();
    ASSERT_TRUE(program.WaitForExit(kPatienceMs));
    EXPECT_EQ(program.ExitCode(), kExitDone) << program.ErrorOutput();
    // The question goes to standard error, apart from the fingerprint awaited on standard output.
    EXPECT_NE(program.ErrorOutput().find("Trust this key? [y/N]"), std::string::npos);
    EXPECT_NE(test::ReadFile(KnownHostsPath()).find(std::to_string(server_->Port())),
              std::string::npos);
}

}  // namespace
}  // namespace stillwave
