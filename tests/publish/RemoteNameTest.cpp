#include "publish/RemoteName.h"

#include <gtest/gtest.h>

#include <string>

namespace stillwave {
namespace {

std::tm Moment()
{
    std::tm moment{};
    moment.tm_year = 2027 - 1900;
    moment.tm_mon = 0;
    moment.tm_mday = 3;
    moment.tm_hour = 12;
    moment.tm_min = 4;
    moment.tm_sec = 5;
    moment.tm_wday = 0;
    moment.tm_yday = 2;
    return moment;
}

TEST(RemoteNameTest, ExpandsArchivePatternsIntoSafeRelativeNames)
{
    struct Case {
        std::string pattern;
        std::string expected;  // empty: refused
    };
    std::string repeatedYear;
    for (int i = 0; i < 130; ++i)
        repeatedYear += "%Y";  // 260 bytes of pattern, 520 of name
    const Case cases[] = {
        {"archive/%Y/%m/%d/cam-%H%M%S.jpg", "archive/2027/01/03/cam-120405.jpg"},
        {"%Y%m%d.jpg", "20270103.jpg"},
        {"100%%/cam.jpg", "100%/cam.jpg"},
        {"fixed.jpg", "fixed.jpg"},
        {"", ""},
        {"/archive/%Y.jpg", ""},
        {"archive/../%Y.jpg", ""},
        {"../%Y.jpg", ""},
        {"./%Y.jpg", ""},
        {"archive//%Y.jpg", ""},
        {"archive/%Y/", ""},
        {"cam%n.jpg", ""},        // a line feed
        {"cam\t%Y.jpg", ""},
        {"archive\\%Y.jpg", ""},
        {"cam-%", ""},
        {"cam-%%%", ""},
        {std::string(300, 'a') + "/%Y.jpg", ""},  // one folder name past 255
        {repeatedYear, ""},                       // the name past 512 bytes
        {std::string(600, 'a'), ""},
    };
    for (const Case& c : cases) {
        std::string reason;
        const auto name = ExpandArchiveName(c.pattern, Moment(), &reason);
        if (c.expected.empty()) {
            EXPECT_FALSE(name.has_value()) << c.pattern << " gave " << name.value_or("");
            EXPECT_NE(reason.find("\"ArchiveName\""), std::string::npos) << reason;
        } else {
            EXPECT_EQ(name.value_or("(refused: " + reason + ")"), c.expected) << c.pattern;
        }
    }
}

}  // namespace
}  // namespace stillwave
