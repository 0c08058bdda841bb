#include "net/ServerReply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/Dialogue.h"

namespace stillwave {
namespace {

struct Expected {
    unsigned code;
    std::string text;
};

// Each case feeds its pieces one read at a time; `after` is how many replies every piece
// completed, so a reply that came out early (or late) shows.
TEST(ServerReplyReaderTest, WholeRepliesComeOutOnceTheirLastLineEnds)
{
    const struct {
        const char* name;
        std::vector<std::string> pieces;
        std::vector<std::size_t> after;
        std::vector<Expected> replies;
    } cases[] = {
        {"multi-line greeting in pieces",
         {"220-Welcome\r\n", "220-to the server\r\n220", " Ready\r\n"},
         {0, 0, 1},
         {{220, "220-Welcome\r\n220-to the server\r\n220 Ready\r\n"}}},
        {"several in one read, the last cut mid-line",
         {"150 Opening data connection\r\n226 Transfer complete\r\n250 Del", "eted\n"},
         {2, 3},
         {{150, "150 Opening data connection\r\n"},
          {226, "226 Transfer complete\r\n"},
          {250, "250 Deleted\r\n"}}},
        {"EHLO reply split inside a line, then two more",
         {"250-mail.example.org first line\r\n250-sec", "ond\r\n250 ready\r\n334 go\r\n354 go",
          "\n"},
         {0, 2, 3},
         {{250, "250-mail.example.org first line\r\n250-second\r\n250 ready\r\n"},
          {334, "334 go\r\n"},
          {354, "354 go\r\n"}}},
        // Only the opening code without a hyphen ends a multi-line reply: lines between may
        // start with a number of their own, or with none.
        {"numbers inside a multi-line reply",
         {"220-Welcome\r\n 150 users online\r\n230 is not our code\r\nno code\r\n220 Ready\r\n"},
         {1},
         {{220,
           "220-Welcome\r\n 150 users online\r\n230 is not our code\r\nno code\r\n220 Ready\r\n"}}},
        {"bare CR ends a line, blank lines vanish", {"200 OK\r\r\n\n221 Bye\r"}, {2},
         {{200, "200 OK\r\n"}, {221, "221 Bye\r\n"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServerReplyReader reader;
        std::vector<ServerReply> replies;
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            for (auto& reply : reader.Feed(c.pieces[i]))
                replies.push_back(std::move(reply));
            EXPECT_EQ(replies.size(), c.after[i]) << "after piece " << i;
        }
        ASSERT_EQ(replies.size(), c.replies.size());
        for (std::size_t i = 0; i < replies.size(); ++i) {
            EXPECT_EQ(replies[i].code, c.replies[i].code);
            EXPECT_EQ(replies[i].text, c.replies[i].text);
            EXPECT_FALSE(replies[i].truncated);
        }
        EXPECT_EQ(reader.Pending(), 0u);
    }
}

TEST(ServerReplyReaderTest, EndlessDataKeepsMemoryBounded)
{
    ServerReplyReader reader;
    const std::string junk(64 * 1024, 'x');
    for (int i = 0; i < 32; ++i)  // 2 MB without a line end
        EXPECT_TRUE(reader.Feed(junk).empty());
    EXPECT_LE(reader.Pending(), ServerReplyReader::kMaxLineBytes);
    auto replies = reader.Feed("\r\n");
    EXPECT_TRUE(replies.empty());  // a line without a number ends nothing
    for (int i = 0; i < 100; ++i)  // a multi-line reply that never ends
        EXPECT_TRUE(reader.Feed("230-" + std::string(1000, 'y') + "\r\n").empty());
    EXPECT_LE(reader.Pending(), ServerReplyReader::kMaxReplyBytes);
    replies = reader.Feed("230 " + junk + "\r\n");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_LE(replies[0].text.size(), ServerReplyReader::kMaxReplyBytes);
    EXPECT_TRUE(replies[0].truncated);
    EXPECT_EQ(replies[0].code, 0u);  // the first line kept is the junk line, which has no code

    // What follows is read afresh.
    replies = reader.Feed("250 OK\r\n");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].text, "250 OK\r\n");
    EXPECT_FALSE(replies[0].truncated);
}

TEST(ServerReplyTest, FinalReplyLinesAndCodes)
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
        if (c.code) {
            EXPECT_EQ(ReplyCodeOf(c.line), c.code) << c.line;
        }
    }
}

TEST(ServerReplyTest, NoAnswerTextNamesTheWaitInSeconds)
{
    EXPECT_EQ(NoAnswerText("server", 60000), "The server did not answer within 60 seconds");
    EXPECT_EQ(NoAnswerText("e-mail server", 200),
              "The e-mail server did not answer within 0.2 seconds");
    EXPECT_EQ(NoAnswerText("server", 1000), "The server did not answer within 1 second");
    EXPECT_EQ(NoAnswerText("server", 1250), "The server did not answer within 1.25 seconds");
}

}  // namespace
}  // namespace stillwave
