#include "serve/LiveHttp.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace stillwave {
namespace {

using namespace live_http;

TEST(LiveHttp, OnlyLoopbackAddressesCountAsThisMachine)
{
    const struct {
        const char* address;
        bool loopback;
    } cases[] = {
        {"127.0.0.1", true}, {"127.1.2.3", true}, {"::1", true}, {"[::1]", true},
        {"localhost", true}, {"LocalHost", true}, {"0.0.0.0", false}, {"::", false},
        {"192.168.1.10", false}, {"128.0.0.1", false}, {"::ffff:127.0.0.1", false},
        {"", false}, {"127.0.0.1 ", false}, {"example.org", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsLoopbackAddress(c.address), c.loopback) << c.address;
}

TEST(LiveHttp, BearerTokensAreTakenFromTheirSchemeOnly)
{
    const struct {
        const char* header;
        std::optional<std::string> token;
    } cases[] = {
        {"Bearer abc", "abc"},
        {"bearer  abc ", "abc"},
        {"BEARER\tabc", "abc"},
        {"Bearer", std::nullopt},
        {"Bearer ", std::nullopt},
        {"Bearerabc", std::nullopt},
        {"Basic YWJjOmRlZg==", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BearerToken(c.header), c.token) << c.header;
}

TEST(LiveHttp, IfNoneMatchListsAndWildcardsMatch)
{
    const std::string etag = "\"ab-7\"";
    const struct {
        const char* header;
        bool matches;
    } cases[] = {
        {"\"ab-7\"", true}, {"\"x\", \"ab-7\"", true}, {"W/\"ab-7\"", true}, {"*", true},
        {"\"ab-8\"", false}, {"ab-7", false}, {"", false}, {"\"ab-7", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EtagMatches(c.header, etag), c.matches) << c.header;
}

TEST(LiveHttp, DatesAndPartHeaders)
{
    EXPECT_EQ(HttpDate(1798985100), "Sun, 03 Jan 2027 14:05:00 GMT");
    EXPECT_EQ(PartHeader(1234, true),
              "--stillwaveframe\r\nContent-Type: image/jpeg\r\nContent-Length: 1234\r\n\r\n");
    EXPECT_EQ(PartHeader(5, false).substr(0, 4), "\r\n--");
    EXPECT_EQ(HtmlEscaped("<a href=\"x\">&'"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;");
}

}  // namespace
}  // namespace stillwave
