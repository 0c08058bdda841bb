#include "publish/S3Destination.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "net/LocalServer.h"
#include "publish/DestinationTestSupport.h"
#include "support/TempDir.h"

namespace stillwave {
namespace {

using test::LocalServer;
using test::PublishScript;

constexpr char kAccessKey[] = "STILLWAVETESTKEY";
constexpr char kSecretKey[] = "stillwave-test-secret-key";
constexpr char kBucket[] = "webcam";
constexpr char kCurl[] = "/usr/bin/curl";

bool GatewayInstalled()
{
    for (const char* program : {"/usr/bin/radosgw", "/usr/bin/ceph-mon", "/usr/bin/ceph-osd",
                                "/usr/bin/monmaptool", "/usr/bin/radosgw-admin", kCurl}) {
        if (::access(program, X_OK) != 0)
            return false;
    }
    return true;
}

// A request of curl's own command line, signed with the test user's keys: a second client to
// make the bucket and read back what the destination stored.
test::RunResult SignedCurl(const std::string& url, std::vector<std::string> arguments)
{
    std::vector<std::string> command{"-sS", "--aws-sigv4", "aws:amz:us-east-1:s3", "-u",
                                     std::string(kAccessKey) + ":" + kSecretKey, "-H",
                                     "x-amz-content-sha256: UNSIGNED-PAYLOAD"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.push_back(url);
    return test::RunProgram(kCurl, command, 30000);
}

// One RADOS Gateway cluster for the whole suite: starting it is the slow part.
class S3DestinationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!GatewayInstalled())
            return;
        folder_ = new test::TempDir();
        gateway_ = new LocalServer(PublishScript("s3_gateway.py"),
                                   {"--dir", folder_->File("cluster"), "--access-key", kAccessKey,
                                    "--secret-key", kSecretKey},
                                   folder_->File("gateway.log"), 120000);
        if (gateway_->Started())
            SignedCurl(Endpoint() + "/" + kBucket, {"-X", "PUT"});
    }

    static void TearDownTestSuite()
    {
        delete gateway_;
        gateway_ = nullptr;
        delete folder_;
        folder_ = nullptr;
    }

    static std::string Endpoint()
    {
        return "http://127.0.0.1:" + std::to_string(gateway_->Port());
    }

    void SetUp() override
    {
        if (!GatewayInstalled())
            GTEST_SKIP() << "Ceph's RADOS Gateway is not installed (scripts/bootstrap installs "
                            "ceph-mon, ceph-osd, radosgw)";
        ASSERT_TRUE(gateway_->Started())
            << gateway_->Error() << "\n" << test::ReadFile(folder_->File("gateway.log"));
        settings_.kind = "s3";
        settings_.url = Endpoint() + "/" + kBucket;
        settings_.userName = kAccessKey;
        settings_.password = kSecretKey;
        settings_.region = "eu-central-1";
        settings_.cacheControl = "max-age=30, public";
    }

    static inline test::TempDir* folder_ = nullptr;
    static inline LocalServer* gateway_ = nullptr;
    CurlOptions options_;
    DestinationSettings settings_;
};

TEST_F(S3DestinationTest, PutObjectReadsBackByteIdenticalWithItsTypeAndCacheControl)
{
    S3Destination destination(settings_, options_);
    ASSERT_EQ(destination.Open().outcome, JobOutcome::Done);
    const std::string picture = test::TestPicture(300000);
    const char* key = "archive/2027/01/03/cam 1200.jpg";
    const JobResult put = destination.Put(key, picture);
    ASSERT_EQ(put.outcome, JobOutcome::Done) << put.reason;
    destination.Close();

    test::TempDir read;
    const test::RunResult get =
        SignedCurl(Endpoint() + "/" + kBucket + "/archive/2027/01/03/cam%201200.jpg",
                   {"-f", "-D", read.File("headers"), "-o", read.File("body")});
    ASSERT_EQ(get.exitCode, 0) << get.errorOutput;
    EXPECT_TRUE(test::ReadFile(read.File("body")) == picture);
    const std::string headers = test::ReadFile(read.File("headers"));
    EXPECT_NE(headers.find("Cache-Control: max-age=30, public"), std::string::npos) << headers;
    EXPECT_NE(headers.find("Content-Type: image/jpeg"), std::string::npos) << headers;
}

TEST_F(S3DestinationTest, WrongSecretKeyIsRefusedWithTheServersCode)
{
    settings_.password = "not-the-secret-key";
    S3Destination destination(settings_, options_);
    const JobResult put = destination.Put("webcam.jpg", "picture");
    EXPECT_EQ(put.outcome, JobOutcome::Failed);
    EXPECT_NE(put.reason.find("403"), std::string::npos) << put.reason;
    EXPECT_NE(put.reason.find("SignatureDoesNotMatch"), std::string::npos) << put.reason;
    EXPECT_EQ(put.reason.find("not-the-secret-key"), std::string::npos) << put.reason;
    const test::RunResult get = SignedCurl(Endpoint() + "/" + kBucket + "/webcam.jpg", {"-f"});
    EXPECT_NE(get.exitCode, 0) << "the refused object exists";
}

// The gateway also takes the older Signature Version 2; what was sent is read at a receiver.
TEST(S3RequestTest, SignsWithSignatureVersion4AndSendsThePayloadsHash)
{
    test::TempDir certificates;
    LocalServer receiver(PublishScript("http_receiver.py"),
                         {"--tls-dir", certificates.Path(), "--status", "200"});
    ASSERT_TRUE(receiver.Started()) << receiver.Error();
    CurlOptions options;
    options.trustedCertificates = certificates.File("trusted.pem");
    DestinationSettings settings;
    settings.kind = "s3";
    settings.url = "https://127.0.0.1:" + std::to_string(receiver.Port()) + "/bucket";
    settings.userName = kAccessKey;
    settings.password = kSecretKey;
    settings.region = "eu-central-1";
    S3Destination destination(settings, options);
    const std::string picture = test::TestPicture();
    const JobResult put = destination.Put("cam.png", picture);
    ASSERT_EQ(put.outcome, JobOutcome::Done) << put.reason;
    std::string line;
    ASSERT_TRUE(receiver.ReadLine(&line, 10000));
    for (const std::string& expected :
         {std::string("\"method\": \"PUT\""), std::string("\"path\": \"/bucket/cam.png\""),
          "\"authorization\": \"AWS4-HMAC-SHA256 Credential=" + std::string(kAccessKey) +
              "/", std::string("/eu-central-1/s3/aws4_request"),
          "\"x-amz-content-sha256\": \"" + test::Sha256Hex(picture) + "\"",
          std::string("\"content-type\": \"image/png\"")}) {
        EXPECT_NE(line.find(expected), std::string::npos) << expected << " in " << line;
    }
    EXPECT_EQ(line.find("cache-control"), std::string::npos) << line;
}

}  // namespace
}  // namespace stillwave
