#include "platform/UrlText.h"

#include <gtest/gtest.h>

namespace stillwave {
namespace {

TEST(UrlTextTest, CredentialsGoInFrontOfTheHostEncodedAndComeOutAgainForTheLog)
{
    const struct {
        const char* url;
        const char* user;
        const char* password;
        const char* expected;
        const char* logged;
    } cases[] = {
        {"rtsp://cam:554/live", "admin", "p@ss:w/rd", "rtsp://admin:p%40ss%3Aw%2Frd@cam:554/live",
         "rtsp://admin@cam:554/live"},
        {"http://cam/jpg?x=1@2", "me", "", "http://me@cam/jpg?x=1@2", "http://me@cam/jpg?x=1@2"},
        {"http://cam", "a b", "c", "http://a%20b:c@cam", "http://a%20b@cam"},
        // No user, or one in the URL already: left as it is.
        {"http://cam/a", "", "secret", "http://cam/a", "http://cam/a"},
        {"http://own:pw@cam/a", "me", "secret", "http://own:pw@cam/a", "http://own@cam/a"},
    };
    for (const auto& c : cases) {
        const std::string full = UrlWithCredentials(c.url, c.user, c.password);
        EXPECT_EQ(full, c.expected) << c.url;
        EXPECT_EQ(UrlWithoutPassword(full), c.logged) << c.url;
    }
}

}  // namespace
}  // namespace stillwave
