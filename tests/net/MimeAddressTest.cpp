#include "net/MimeAddress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stillwave {
namespace {

std::string Listed(const std::string& text)
{
    return FormatAddressList(text, ", ");
}

// Only addresses come out of a list: display names, group names and comments are skipped
// whatever they hold, and our own folded header reads back as the same addresses.
TEST(MimeAddressTest, TakesOnlyTheAddressesOfAList)
{
    const std::string local64(64, 'l');
    const std::string domain255 = std::string(251, 'd') + ".org";
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"cam@example.org; ops@example.net", "<cam@example.org>, <ops@example.net>"},
        {"cam@example.org ops@example.net", "<cam@example.org>, <ops@example.net>"},
        {"Front Door <front_door-1@cams.example.org>", "<front_door-1@cams.example.org>"},
        {"\"boss@corp.test via cam\" <me@example.test>", "<me@example.test>"},
        {"Me (copy to other@corp.test) <me@example.test>", "<me@example.test>"},
        {"boss@corp.test via cam <me@example.test>", "<me@example.test>"},
        {"\"Doe, John\" <john@example.org>, ann@example.org",
         "<john@example.org>, <ann@example.org>"},
        {"(a (nested other@corp.test) comment) me@example.test", "<me@example.test>"},
        {"\"He said \\\"hi@corp.test\\\", ok\" <me@example.test>", "<me@example.test>"},
        {"team: a@example.org, b@example.org;", "<a@example.org>, <b@example.org>"},
        {"team: a@example.org; c@example.org", "<a@example.org>, <c@example.org>"},
        {"undisclosed-recipients:;", ""},
        {"<a@example.org> <b@example.org>", "<a@example.org>, <b@example.org>"},
        {"A <a@example.org> b@example.org", "<a@example.org>, <b@example.org>"},
        {"Ann O'Neil <ann.o'neil@example.org>", "<ann.o'neil@example.org>"},
        {"J\xc3\xb6rg M\xc3\xbcller <j@example.org>", "<j@example.org>"},
        {"!#$%&'*+-/=?^_`{|}~.x@a-b.example", "<!#$%&'*+-/=?^_`{|}~.x@a-b.example>"},
        {"ops+cam@example.net", "<ops+cam@example.net>"},
        {"\"john doe\"@example.org", "<\"john doe\"@example.org>"},
        {"\"john\".\"doe\"@example.org", "<john.doe@example.org>"},
        {"me@[192.0.2.1]", "<me@[192.0.2.1]>"},
        {"me @ example.org", "<me@example.org>"},
        {"<me(work)@example.org>", "<me@example.org>"},
        {"<a@x.org>,\r\n\t<b@y.org>", "<a@x.org>, <b@y.org>"},
        {"Mr. Smith", ""},
        {"", ""},
        {local64 + "@x.org", "<" + local64 + "@x.org>"},
        {"a@" + domain255, "<a@" + domain255 + ">"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Listed(c.text), c.expected) << c.text;
        EXPECT_EQ(Listed(FormatAddressList(c.text, ",\r\n\t")), c.expected) << c.text;
    }
    EXPECT_EQ(FormatAddressList("a@x.org;b@y.org", ",\r\n\t"), "<a@x.org>,\r\n\t<b@y.org>");
}

// A list the grammar does not allow gives no address at all, and says why.
TEST(MimeAddressTest, RefusesWhatIsNoAddressList)
{
    const std::string local65(65, 'l');
    const std::string domain256 = std::string(252, 'd') + ".org";
    const struct {
        std::string text;
        std::string problem;
    } cases[] = {
        {"me@example.test\r\nBcc: x@y.test", "a line break"},
        {"me@example.test\nx@y.test", "a line break"},
        {"\"Me\r\nBcc: x@y.test\" <me@example.test>", "a line break"},
        {"me@example.test\x01", "a control character"},
        {"\"unclosed <me@x.org>", "an unclosed quote"},
        {"(open me@x.org", "an unclosed comment"},
        {"Me <me@x.org", "an unclosed \"<\""},
        {"Me <<me@x.org>", "an unclosed \"<\""},
        {"me@x.org>", "a \">\" without \"<\""},
        {"me@x.org)", "a stray \")\""},
        {"a: b: c@d.org;", "a group inside a group"},
        {"me@[192.0.2.1", "an unclosed \"[\""},
        {"@example.org", "\"@example.org\" is not an address"},
        {"good@x.org, user@", "\"user@\" is not an address"},
        {"a@@b.org", "\"a@@b.org\" is not an address"},
        {"a@b@c.org", "\"a@b@c.org\" is not an address"},
        {"a..b@x.org", "\"a..b@x.org\" is not an address"},
        {"a@x..org", "\"a@x..org\" is not an address"},
        {"<>", "\"<>\" is not an address"},
        {"<john smith@x.org>", "\"<john smith@x.org>\" is not an address"},
        {"<@relay.org:me@x.org>", "\"<@relay.org:me@x.org>\" is not an address"},
        {"j\xc3\xb6rg@example.org", "\"j\xc3\xb6rg@example.org\" is not an address"},
        {local65 + "@x.org", "\"" + local65 + "@x.org\" is not an address"},
        {"a@" + domain256, "\"a@" + domain256 + "\" is not an address"},
    };
    for (const auto& c : cases) {
        std::vector<MailAddress> addresses{{"left", "over"}};
        std::string problem;
        EXPECT_FALSE(ParseAddressList(c.text, &addresses, &problem)) << c.text;
        EXPECT_EQ(problem, c.problem) << c.text;
        EXPECT_TRUE(addresses.empty()) << c.text;
        EXPECT_EQ(Listed(c.text), "") << c.text;
    }
}

}  // namespace
}  // namespace stillwave
