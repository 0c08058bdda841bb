#include "net/ServerAddress.h"

#include <gtest/gtest.h>

namespace stillwave {
namespace {

TEST(ServerAddressTest, TakesThePortWrittenAfterTheHostElseTheDefault)
{
    struct Case {
        const char* text;
        const char* host;
        std::uint16_t port;
    };
    const Case cases[] = {
        {"ftp.example.org", "ftp.example.org", 21},
        {"ftp.example.org:2121", "ftp.example.org", 2121},
        {"  127.0.0.1:65535 ", "127.0.0.1", 65535},
        {"[::1]:2121", "::1", 2121},
        {"[fe80::1]", "fe80::1", 21},
        {"fe80::1", "fe80::1", 21},  // bare IPv6: no port can be told apart
    };
    for (const auto& c : cases) {
        const auto address = ParseServerAddress(c.text, 21);
        ASSERT_TRUE(address) << c.text;
        EXPECT_EQ(address->host, c.host) << c.text;
        EXPECT_EQ(address->port, c.port) << c.text;
    }
}

TEST(ServerAddressTest, RefusesWhatWouldReachAWrongServerOrPort)
{
    for (const char* text : {"", "  ", ":21", "host:", "host:0", "host:65536", "host:21x",
                             "host:123456", "[::1", "[::1]x", "[]:21", "[::1]:"})
        EXPECT_FALSE(ParseServerAddress(text, 21)) << text;
}

}  // namespace
}  // namespace stillwave
