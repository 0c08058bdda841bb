#include "delivery/DomainHost.h"

#include <gtest/gtest.h>

#include <string>

namespace stillwave {
namespace {

TEST(DomainHostTest, DropsTheFirstMatchingPrefixAndThePath)
{
    struct Case {
        const char* domain;
        const char* host;
    };
    const Case cases[] = {
        {"ftp.example.org", "example.org"},
        {"http://www.example.org/cam", "example.org"},
        {"WWW.Example.org", "Example.org"},
        {"ftp://ftp.example.org\\cam", "example.org"},
        {"example.org", "example.org"},
        // "www." alone would leave nothing: it is no prefix then.
        {"www.", "www."},
        // "http://" is tried after "http://www.", which leaves nothing here.
        {"http://www.", "www."},
        {"/cam", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DomainHost(c.domain), c.host) << c.domain;
}

TEST(DomainHostTest, ReadsNoMoreThanTheFirst1023Characters)
{
    const std::string longName(2000, 'a');
    EXPECT_EQ(DomainHost("ftp." + longName).size(), 1023u - 4u);
}

}  // namespace
}  // namespace stillwave
