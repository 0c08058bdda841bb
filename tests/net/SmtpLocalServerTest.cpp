// Deliveries to a real SMTP server (aiosmtpd) that checks the login and keeps what it received.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "net/LocalServer.h"
#include "net/SmtpTestSupport.h"
#include "support/TempDir.h"

namespace stillwave {
namespace {

using test::MakeMessage;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr const char* kUser = "cam";
constexpr const char* kPassword = "s3cret pass";

class SmtpLocalServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server_ = std::make_unique<test::LocalServer>(
            test::NetScript("smtp_server.py"),
            std::vector<std::string>{"--dir", dir_.Path(), "--user",
                                     std::string(kUser) + ":" + kPassword, "--refuse",
                                     "refused@example.net"},
            dir_.File("server.err"));
        ASSERT_TRUE(server_->Started()) << server_->Error();
    }

    bool Deliver(const MimeMessage& message)
    {
        return bench_.Start(server_->Port(), message) && bench_.progress.WaitForEnd();
    }
    std::string NextEvent()
    {
        std::string line;
        return server_->ReadLine(&line, 10000) ? line : "<no event>";
    }
    // What the server stored for message `n`: the data as sent, the stuffing undone.
    std::string Received(int n) { return test::ReadFile(dir_.File(std::to_string(n) + ".eml")); }

    test::TempDir dir_;
    std::unique_ptr<test::LocalServer> server_;
    test::SmtpTestBench bench_;
};

// No login: the message arrives byte for byte (headers, boundaries, the Base64 of the picture,
// lines that start with a dot) for each of three recipients.
TEST_F(SmtpLocalServerTest, DeliversWithoutLoginToThreeRecipients)
{
    MimeMessage message = MakeMessage("Ann <a@x.org>; b@y.org c@z.org");
    ASSERT_TRUE(message.AddText("Motion seen.\r\n.\r\n..and a dotted line\r\n"));
    std::string picture(4000, '\0');
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<char>(i * 37 + 11);
    ASSERT_TRUE(message.AddAttachment("cam.jpg", picture.data(), picture.size()));

    ASSERT_TRUE(Deliver(message));
    EXPECT_EQ(bench_.progress.Codes().back(), SmtpProgress::Done);
    EXPECT_EQ(NextEvent(), "MESSAGE 1 cam@example.org a@x.org,b@y.org,c@z.org");
    // The data ends with the message's own last line break and the one before the end line.
    EXPECT_EQ(Received(1), message.Write() + "\r\n");
}

TEST_F(SmtpLocalServerTest, LogsInWithLoginAndPlain)
{
    const struct {
        bool autoDetect;
        SmtpAuthMethod method;
        const char* event;
    } cases[] = {
        {true, SmtpAuthMethod::CramMd5, "AUTH LOGIN cam ok"},  // the server offers LOGIN, PLAIN
        {false, SmtpAuthMethod::Plain, "AUTH PLAIN cam ok"},
        {false, SmtpAuthMethod::Login, "AUTH LOGIN cam ok"},
    };
    bench_.client.SetCredentials(kUser, kPassword);
    int n = 0;
    for (const auto& c : cases) {
        bench_.client.SetAuthentication(c.autoDetect, c.method);
        const MimeMessage message = MakeMessage("a@x.org");
        ASSERT_TRUE(Deliver(message)) << c.event;
        EXPECT_EQ(bench_.progress.Codes().back(), SmtpProgress::Done) << bench_.progress.Error();
        EXPECT_EQ(NextEvent(), c.event);
        EXPECT_EQ(NextEvent(), "MESSAGE " + std::to_string(++n) + " cam@example.org a@x.org");
        EXPECT_EQ(Received(n), message.Write() + "\r\n");
    }
}

// A wrong password is refused for every mechanism the server offers; the delivery then ends.
TEST_F(SmtpLocalServerTest, WrongPasswordEndsTheDelivery)
{
    bench_.client.SetCredentials(kUser, "guess");
    ASSERT_TRUE(Deliver(MakeMessage("a@x.org")));
    EXPECT_EQ(NextEvent(), "AUTH LOGIN cam refused");
    EXPECT_EQ(NextEvent(), "AUTH PLAIN cam refused");
    EXPECT_EQ(bench_.progress.Codes().back(), SmtpProgress::Failed);
    EXPECT_THAT(bench_.progress.Error(), StartsWith("Login refused by the e-mail server: 535"));
    for (const std::string& text : bench_.LoggedErrors())
        EXPECT_THAT(text, ::testing::Not(HasSubstr("guess")));
}

TEST_F(SmtpLocalServerTest, RefusedRecipientEndsTheDelivery)
{
    ASSERT_TRUE(Deliver(MakeMessage("a@x.org; refused@example.net; c@z.org")));
    EXPECT_EQ(bench_.progress.Codes().back(), SmtpProgress::Failed);
    EXPECT_THAT(bench_.progress.Error(), StartsWith("550 5.1.1 <refused@example.net>"));
    EXPECT_EQ(bench_.LoggedErrors(), std::vector<std::string>{bench_.progress.Error()});
    EXPECT_FALSE(std::filesystem::exists(dir_.File("1.eml")));
}

TEST_F(SmtpLocalServerTest, DeliversALargeMessage)
{
    MimeMessage message = MakeMessage("a@x.org");
    std::string text;
    while (text.size() < 70000)
        text += ".line " + std::to_string(text.size()) + " of the report\r\n";
    ASSERT_TRUE(message.AddText(text));
    ASSERT_GE(message.Write().size(), 70000u);

    ASSERT_TRUE(Deliver(message));
    EXPECT_EQ(bench_.progress.Codes().back(), SmtpProgress::Done) << bench_.progress.Error();
    EXPECT_EQ(NextEvent(), "MESSAGE 1 cam@example.org a@x.org");
    EXPECT_EQ(Received(1), message.Write() + "\r\n");
}

}  // namespace
}  // namespace stillwave
