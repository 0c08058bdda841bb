#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/Base64.h"
#include "net/SmtpAuth.h"
#include "net/SmtpData.h"
#include "net/SmtpReply.h"

namespace stillwave {
namespace {

std::string Hex(const std::array<std::uint8_t, 16>& digest)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : digest) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 15]);
    }
    return text;
}

TEST(SmtpReplyTest, CodeAndText)
{
    const struct {
        const char* reply;
        int code;
        const char* text;
    } cases[] = {
        {"354 End data with <CR><LF>.<CR><LF>\r\n", 354, "End data with <CR><LF>.<CR><LF>"},
        {"334 VXNlcm5hbWU6\r\n", 334, "VXNlcm5hbWU6"},
        {"334 \r\n", 334, ""},
        {"250-first\r\n250 last words\r\n", 250, "last words"},
        {"hello\r\n", 0, "hello"},
        {"25", 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReplyCode(c.reply), c.code) << c.reply;
        EXPECT_EQ(ReplyText(c.reply), c.text) << c.reply;
    }
}

TEST(SmtpReplyTest, CapabilitiesComeFromAuthLinesOnly)
{
    using M = SmtpAuthMethod;
    const struct {
        const char* reply;
        bool authSeen;
        std::vector<M> offered;
        M strongest;
        bool pipelining = false;
    } cases[] = {
        {"250-mail.example.org\r\n250-AUTH LOGIN PLAIN\r\n250 HELP\r\n", true,
         {M::Plain, M::Login}, M::Login},
        {"250-mail.example.org\r\n250 auth cram-md5 login\r\n", true, {M::Login, M::CramMd5},
         M::CramMd5},
        {"250-x\r\n250-AUTH=PLAIN\r\n250 OK\r\n", true, {M::Plain}, M::Plain},
        {"250-x\r\n250 AUTH DIGEST-MD5\r\n", true, {M::DigestMd5}, M::None},
        {"250-x\r\n250 AUTH XOAUTH2\r\n", true, {}, M::None},
        {"250-login.plain.example Hello\r\n250-AUTHORITY\r\n250 PIPELINING\r\n", false, {},
         M::None, true},
        {"250-x\r\n250-pipelining\r\n250 AUTH PLAIN\r\n", true, {M::Plain}, M::Plain, true},
        {"250-x PIPELINING\r\n250 PIPELININGX\r\n", false, {}, M::None, false},
    };
    for (const auto& c : cases) {
        const SmtpCapabilities capabilities = ParseEhloReply(c.reply);
        EXPECT_EQ(capabilities.authSeen, c.authSeen) << c.reply;
        EXPECT_EQ(capabilities.pipelining, c.pipelining) << c.reply;
        std::vector<M> offered;
        for (int m = 0; m < 5; ++m) {
            if (capabilities.methods[m])
                offered.push_back(static_cast<M>(m));
        }
        EXPECT_EQ(offered, c.offered) << c.reply;
        EXPECT_EQ(StrongestOffered(capabilities, M::CramMd5), c.strongest) << c.reply;
    }
}

// RFC 2202 test cases 1, 2 and 6 (the last with a key longer than one block).
TEST(SmtpAuthTest, HmacMd5MatchesPublishedVectors)
{
    EXPECT_EQ(Hex(HmacMd5(std::string(16, '\x0b'), "Hi There")),
              "9294727a3638bb1c13f48ef8158bfc9d");
    EXPECT_EQ(Hex(HmacMd5("Jefe", "what do ya want for nothing?")),
              "750c783e6ab0b503eaa86e310a5db738");
    EXPECT_EQ(Hex(HmacMd5(std::string(80, '\xaa'),
                          "Test Using Larger Than Block-Size Key - Hash Key First")),
              "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd");
}

TEST(SmtpAuthTest, CredentialLines)
{
    // RFC 2195's example exchange: the challenge is <1896.697170952@postoffice.reston.mci.net>.
    const std::string challenge = "PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+";
    EXPECT_EQ(Base64::Decode(CramMd5Response(challenge, "tim", "tanstaaftanstaaf")),
              "tim b913a602c7eda7a495b4e6e7334d3890");

    EXPECT_EQ(Base64::Decode(PlainCredentials("tim", "tanstaaftanstaaf")),
              std::string("\0tim\0tanstaaftanstaaf", 21));
    // Long credentials stay on one line.
    const std::string line = PlainCredentials(std::string(100, 'u'), std::string(100, 'p'));
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(line.size(), 272u);
}

TEST(SmtpDataTest, DotStuffing)
{
    const std::pair<std::string, std::string> cases[] = {
        {"a\r\nb", "a\r\nb\r\n.\r\n"},
        {".first", "..first\r\n.\r\n"},
        {"x\r\n.y\r\n..z\r\n.", "x\r\n..y\r\n...z\r\n..\r\n.\r\n"},
        {"x\n.y", "x\r\n..y\r\n.\r\n"},                // a bare LF ends a line too
        {"x\r.y\n\n.", "x\r\n..y\r\n\r\n..\r\n.\r\n"},   // and so does a lone CR
        {"x\r\xe9\n.y\xff", "x\r\n..y\r\n.\r\n"},      // 8-bit bytes are dropped first
        {std::string("a\0.b", 4), "a\r\n.\r\n"},        // the text ends at a zero byte
        {"", "\r\n.\r\n"},
    };
    for (const auto& [message, data] : cases)
        EXPECT_EQ(DotStuffMessage(message), data) << message;
}

}  // namespace
}  // namespace stillwave
