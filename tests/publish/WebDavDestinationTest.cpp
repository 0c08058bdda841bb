/*
 * Puts pictures through WebDavDestination to a real nginx and checks the outcome in the server's
 * own folders, so a success that is only reported cannot pass. The fixture starts a server for
 * each test and fills in the settings and certificates a destination is built from. The tests then
 * spoil those values or disturb the folders between puts, and compare file contents and whole
 * listings.
 */
#include "publish/WebDavDestination.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "publish/NginxDavServer.h"
#include "publish/DestinationTestSupport.h"
#include "support/TempDir.h"

namespace stillwave {
namespace {

using test::NamesIn;
using test::NginxDavServer;

// A skip or a failed assertion in SetUp keeps the test body from running, so the bodies use
// server_ without a null check.
class WebDavDestinationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!NginxDavServer::Available())
            GTEST_SKIP() << "nginx is not installed (scripts/bootstrap installs nginx-light)";
        server_ = std::make_unique<NginxDavServer>();
        ASSERT_TRUE(server_->Started()) << server_->Error();
        options_.trustedCertificates = server_->TrustedCertificates();
        settings_.kind = "webdav";
        settings_.url = server_->Url() + "webcam";
        settings_.userName = NginxDavServer::kUser;
        settings_.password = NginxDavServer::kPassword;
        ::mkdir((server_->Root() + "/webcam").c_str(), 0755);
        test::WriteFile(server_->Root() + "/webcam/.keep", "");
    }

    std::unique_ptr<NginxDavServer> server_;
    CurlOptions options_;
    DestinationSettings settings_;
};

TEST_F(WebDavDestinationTest, PutThenMoveReplacesTheFinalNameInFoldersMadeAsDeepAsNeeded)
{
    WebDavDestination destination(settings_, options_);
    ASSERT_EQ(destination.Open().outcome, JobOutcome::Done);
    // The second round finds both names taken, so reading back its text proves replacement, not
    // just creation.
    for (const std::string picture : {"first picture", "second, longer picture"}) {
        // The first name needs four folders that do not exist yet, and its space must survive the
        // trip through a URL.
        for (const char* name : {"archive/2027/01/03/cam 1200.jpg", "webcam.jpg"}) {
            const JobResult put = destination.Put(name, picture);
            ASSERT_EQ(put.outcome, JobOutcome::Done) << name << ": " << put.reason;
        }
    }
    destination.Close();
    const std::string folder = server_->Root() + "/webcam";
    EXPECT_EQ(test::ReadFile(folder + "/archive/2027/01/03/cam 1200.jpg"), "second, longer picture");
    EXPECT_EQ(test::ReadFile(folder + "/webcam.jpg"), "second, longer picture");
    // Comparing the whole set catches a temporary upload name left beside the final one.
    EXPECT_EQ(NamesIn(folder + "/archive/2027/01/03"), std::set<std::string>{"cam 1200.jpg"});
    EXPECT_EQ(NamesIn(folder), (std::set<std::string>{".keep", "archive", "webcam.jpg"}));
}

TEST_F(WebDavDestinationTest, FolderRemovedOnTheServerMeanwhileIsMadeAgain)
{
    WebDavDestination destination(settings_, options_);
    ASSERT_EQ(destination.Put("archive/day/cam.jpg", "first").outcome, JobOutcome::Done);
    const std::string day = server_->Root() + "/webcam/archive/day";
    ASSERT_EQ(::unlink((day + "/cam.jpg").c_str()), 0);
    // rmdir takes only an empty folder, so this also shows that the first put left nothing but the
    // picture.
    ASSERT_EQ(::rmdir(day.c_str()), 0);
    // The same object puts again, so anything it remembers of the folder is now out of date.
    const JobResult put = destination.Put("archive/day/cam.jpg", "second");
    ASSERT_EQ(put.outcome, JobOutcome::Done) << put.reason;
    EXPECT_EQ(test::ReadFile(day + "/cam.jpg"), "second");
}

TEST_F(WebDavDestinationTest, RefusalsGiveTheReasonAndLeaveNothing)
{
    struct Case {
        const char* what;
        std::string password;
        std::string trusted;
        const char* said;  // part of the reason
    };
    const Case cases[] = {
        {"wrong password", "not the password", server_->TrustedCertificates(), "401"},
        {"certificate not trusted", NginxDavServer::kPassword, "", "certificate"},
    };
    for (const Case& c : cases) {
        DestinationSettings settings = settings_;
        settings.password = c.password;
        CurlOptions options = options_;
        options.trustedCertificates = c.trusted;
        WebDavDestination destination(settings, options);
        const JobResult put = destination.Put("archive/cam.jpg", "picture");
        EXPECT_EQ(put.outcome, JobOutcome::Failed) << c.what;
        EXPECT_NE(put.reason.find(c.said), std::string::npos) << c.what << ": " << put.reason;
    }
    // Not even the archive folder may appear after a refused put.
    EXPECT_EQ(NamesIn(server_->Root() + "/webcam"), std::set<std::string>{".keep"});
}

}  // namespace
}  // namespace stillwave
