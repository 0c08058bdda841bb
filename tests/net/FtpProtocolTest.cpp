#include "net/FtpProtocol.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>

namespace stillwave {
namespace {

// Refusals that end an upload are exactly those after which going on could leave a partial or
// misplaced file; PWD, MKD and the DELEs may fail harmlessly, and a refused rename onto an
// existing file has a way round.
TEST(FtpProtocolTest, WhatARefusalMeansInEachStep)
{
    using R = FtpRefusal;
    using S = FtpStep;
    const std::pair<S, R> cases[] = {
        {S::Greeting, R::EndsLogin},         {S::User, R::EndsLogin},
        {S::Password, R::EndsLogin},         {S::Ready, R::Warning},
        {S::PrintDirectory, R::Harmless},    {S::MakeDirectory, R::Harmless},
        {S::ChangeDirectory, R::EndsUpload}, {S::DeleteTemporary, R::Harmless},
        {S::Type, R::Warning},               {S::DataPort, R::EndsUpload},
        {S::Store, R::EndsUpload},           {S::Transfer, R::EndsUpload},
        {S::RenameFrom, R::EndsUpload},      {S::RenameTo, R::Fallback},
        {S::DeleteFinal, R::Harmless},       {S::RenameFromAgain, R::EndsUpload},
        {S::RenameToAgain, R::EndsUpload},
    };
    for (const auto& [step, meaning] : cases) {
        EXPECT_EQ(RefusalMeaning(step), meaning) << static_cast<int>(step);
        EXPECT_EQ(IsUploadStep(step), step > S::Ready) << static_cast<int>(step);
    }
}

TEST(FtpProtocolTest, CommandLinesRefuseArgumentsThatCouldEndThemEarly)
{
    EXPECT_EQ(FtpCommandLine("DELE", "tmp_live.jpg", 1023), "DELE tmp_live.jpg\r\n");
    EXPECT_EQ(FtpCommandLine("PASS", "", 1023), "PASS \r\n");
    EXPECT_EQ(FtpCommandLine("USER", "cam\r\nDELE index.html", 1023), "");
    EXPECT_EQ(FtpCommandLine("CWD", std::string(1024, 'd'), 1023), "");
    EXPECT_EQ(FtpCommandLine("STOR", std::string("a\0b.jpg", 7), 1023), "");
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

TEST(FtpProtocolTest, FolderRepliesGiveTheFolderWithQuotesUndoubled)
{
    const std::pair<const char*, const char*> cases[] = {
        {"257 \"/\" is the current directory.\r\n", "/"},
        {"257 \"/home/cam\"\r\n", "/home/cam"},
        {"257 \"/say \"\"cheese\"\"\" is current\r\n", "/say \"cheese\""},
        {"257-\"/multi\"\r\n257 is current\r\n", "/multi"},
        {"257 \"\" is nowhere\r\n", ""},
        {"257 /home/cam is current\r\n", ""},          // no quotes
        {"257 \"/home/cam\r\n", ""},                  // no closing quote on the line
        {"250 \"/home/cam\" is current\r\n", ""},     // not a 257
        {"550 \"/home/cam\": no access\r\n", ""},
    };
    for (const auto& [reply, folder] : cases)
        EXPECT_EQ(ParseFolderReply(reply, 1023), folder) << reply;
    EXPECT_EQ(ParseFolderReply("257 \"/home/cam\"", 8), "");  // too long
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
