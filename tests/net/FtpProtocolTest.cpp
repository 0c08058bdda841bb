#include "net/FtpProtocol.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>

namespace stillwave {
namespace {

TEST(FtpReplyReaderTest, MultiLineReplyReadInPiecesEndsOnlyAtItsFinalLine)
{
    FtpReplyReader reader;
    EXPECT_TRUE(reader.Feed("220-Welcome\r\n").empty());
    EXPECT_TRUE(reader.Feed("220-to the server\r\n220").empty());  // last line not ended yet
    const auto replies = reader.Feed(" Ready\r\n");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].code, 220u);
    EXPECT_EQ(replies[0].text, "220-Welcome\r\n220-to the server\r\n220 Ready\r\n");
}

TEST(FtpReplyReaderTest, SeveralRepliesInOneReadComeOutInOrder)
{
    FtpReplyReader reader;
    const auto replies =
        reader.Feed("150 Opening data connection\r\n226 Transfer complete\r\n250 Del");
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].code, 150u);
    EXPECT_EQ(replies[1].code, 226u);
    const auto rest = reader.Feed("eted\n");
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].text, "250 Deleted\r\n");
}

TEST(FtpReplyReaderTest, EndlessDataKeepsMemoryBounded)
{
    FtpReplyReader reader;
    const std::string junk(64 * 1024, 'x');
    for (int i = 0; i < 32; ++i)  // 2 MB without a line end
        EXPECT_TRUE(reader.Feed(junk).empty());
    auto replies = reader.Feed("\r\n");
    EXPECT_TRUE(replies.empty());  // a line without a number ends nothing
    for (int i = 0; i < 100; ++i)  // a multi-line reply that never ends
        reader.Feed("230-" + std::string(1000, 'y') + "\r\n");
    replies = reader.Feed("230 " + junk + "\r\n");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_LE(replies[0].text.size(),
              FtpReplyReader::kMaxReplyBytes + FtpReplyReader::kMaxLineBytes);
    EXPECT_EQ(replies[0].code, 0u);  // the first line kept is the junk line, which has no code
}

TEST(FtpProtocolTest, FinalReplyLinesAndCodes)
{
    struct Case {
        const char* line;
        bool final;
        unsigned code;
    };
    const Case cases[] = {
        {"220 Ready", true, 220},     {"220", true, 220},        {"  220 Ready", true, 220},
        {"220-Welcome", false, 220},  {"Welcome", false, 0},     {"", false, 0},
        {"\x01" "230 ok", true, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsFinalReplyLine(c.line), c.final) << c.line;
        if (c.code)
            EXPECT_EQ(FtpReplyCode(c.line), c.code) << c.line;
    }
}

TEST(FtpProtocolTest, PassiveRepliesGiveHostTextAndPort)
{
    struct Case {
        const char* reply;
        bool ok;
        const char* host;
        std::uint16_t port;
    };
    const Case cases[] = {
        {"227 Entering Passive Mode (192,168,1,5,19,137)", true, "192.168.1.5", 5001},
        {"227 Entering Passive Mode (127,0,0,1,4,126).\r\n", true, "127.0.0.1", 1150},
        {"227 =10,0,0,2,0,21", true, "10.0.0.2", 21},
        {"227 Entering Passive Mode (192,168,1,5,19)", false, "", 0},
        {"227 Entering Passive Mode (192,168,1,5,300,1)", false, "", 0},
        {"227 Entering Passive Mode", false, "", 0},
    };
    for (const auto& c : cases) {
        std::string host;
        std::uint16_t port = 0;
        EXPECT_EQ(ParsePassiveReply(c.reply, &host, &port), c.ok) << c.reply;
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.reply;
            EXPECT_EQ(port, c.port) << c.reply;
        }
    }
}

TEST(FtpProtocolTest, PortCommandNamesAddressBytesAndPortBytes)
{
    EXPECT_EQ(PortCommand(inet_addr("10.0.0.2"), 1150), "PORT 10,0,0,2,4,126\r\n");
    EXPECT_EQ(PortCommand(inet_addr("127.0.0.1"), 65535), "PORT 127,0,0,1,255,255\r\n");
}

TEST(FtpProtocolTest, RemotePathParts)
{
    struct Case {
        const char* path;
        const char* directory;
        const char* file;
    };
    const Case cases[] = {
        {"cam/live.jpg", "cam", "live.jpg"}, {"/live.jpg", "", "live.jpg"},
        {"live.jpg", "", "live.jpg"},        {"a/live.jpg", "a", "live.jpg"},
        {"/www/cam\\live.jpg", "/www/cam", "live.jpg"}, {"cam/", "cam", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DirectoryPart(c.path), c.directory) << c.path;
        EXPECT_EQ(FileNamePart(c.path), c.file) << c.path;
    }
    EXPECT_TRUE(HasLineBreak("live.jpg\r\nDELE index.html"));
    EXPECT_FALSE(HasLineBreak("live.jpg"));
    EXPECT_EQ(ErrorCodeMessage(10061), "Error Code: 10061\r\nConnection refused");
}

}  // namespace
}  // namespace stillwave
