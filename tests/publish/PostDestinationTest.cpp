#include "publish/PostDestination.h"

#include <gtest/gtest.h>

#include "net/LocalServer.h"
#include "publish/DestinationTestSupport.h"
#include "support/TempDir.h"

namespace stillwave {
namespace {

using test::PublishScript;
using test::Sha256Hex;

class PostDestinationTest : public ::testing::Test {
protected:
    std::unique_ptr<test::LocalServer> StartReceiver(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> args{"--tls-dir", certificates_.Path()};
        args.insert(args.end(), extra.begin(), extra.end());
        auto server = std::make_unique<test::LocalServer>(PublishScript("http_receiver.py"), args);
        if (server->Started()) {
            options_.trustedCertificates = certificates_.File("trusted.pem");
            settings_.kind = "post";
            settings_.url = "https://127.0.0.1:" + std::to_string(server->Port()) + "/upload.php";
            settings_.userName = "webcam";
            settings_.password = "post secret";
        }
        return server;
    }

    test::TempDir certificates_;
    CurlOptions options_;
    DestinationSettings settings_;
};

TEST_F(PostDestinationTest, SendsThePictureAsOneFileFieldNamedAfterTheRemoteName)
{
    const auto server = StartReceiver();
    ASSERT_TRUE(server->Started()) << server->Error();
    PostDestination destination(settings_, options_);
    ASSERT_EQ(destination.Open().outcome, JobOutcome::Done);
    const std::string picture = test::TestPicture();
    for (const char* name : {"webcam.jpg", "archive/2027/cam-1200.jpg"}) {
        const JobResult put = destination.Put(name, picture);
        ASSERT_EQ(put.outcome, JobOutcome::Done) << put.reason;
        std::string line;
        ASSERT_TRUE(server->ReadLine(&line, 10000));
        EXPECT_NE(line.find("\"path\": \"/upload.php\""), std::string::npos) << line;
        EXPECT_NE(line.find("\"authorization\": \"Basic "), std::string::npos) << line;
        EXPECT_NE(line.find("\"method\": \"POST\""), std::string::npos) << line;
        const std::string part = "[{\"name\": \"file\", \"filename\": \"" + std::string(name) +
                                 "\", \"type\": \"image/jpeg\", \"size\": " +
                                 std::to_string(picture.size()) + ", \"sha256\": \"" +
                                 Sha256Hex(picture) + "\"}]";
        EXPECT_NE(line.find(part), std::string::npos) << line;
    }
}

TEST_F(PostDestinationTest, RefusalCarriesTheServersOwnWords)
{
    const auto server = StartReceiver({"--status", "507", "--body", "Quota of webcam exceeded"});
    ASSERT_TRUE(server->Started()) << server->Error();
    PostDestination destination(settings_, options_);
    const JobResult put = destination.Put("webcam.jpg", "picture");
    EXPECT_EQ(put.outcome, JobOutcome::Failed);
    EXPECT_NE(put.reason.find("507"), std::string::npos) << put.reason;
    EXPECT_NE(put.reason.find("Quota of webcam exceeded"), std::string::npos) << put.reason;
    EXPECT_EQ(put.reason.find("post secret"), std::string::npos) << put.reason;
}

}  // namespace
}  // namespace stillwave
