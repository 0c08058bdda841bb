#include "delivery/DomainHost.h"

#include <gtest/gtest.h>

#include <string>

namespace stillwave {
namespace {

TEST(DomainHostTest, DropsTheFirstMatchingPrefixThePathAndThePort)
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
        // The FTP port is no part of the host.
        {"ftp.example.org:2121", "example.org"},
        {"127.0.0.1:2221", "127.0.0.1"},
        {"ftp://192.0.2.7:21/cam", "192.0.2.7"},
        {"[::1]:2221", "[::1]"},
        {"[2001:db8::7]", "[2001:db8::7]"},
        {"2001:db8::7", "2001:db8::7"},  // bare: every colon belongs to the address
    };
    for (const auto& c : cases)
        EXPECT_EQ(DomainHost(c.domain), c.host) << c.domain;
}

TEST(DomainHostTest, ReadsNoMoreThanTheFirst1023Characters)
{
    const std::string longName(2000, 'a');
    EXPECT_EQ(DomainHost("ftp." + longName).size(), 1023u - 4u);
}

// "www." goes only before a domain name, never before an IP address; the FTP port never goes
// into the web address; the user's own web address wins when it is set.
TEST(DomainHostTest, WebAddressesPutWwwOnlyBeforeADomainNameAndTakeTheUsersOwnFirst)
{
    struct Case {
        const char* domain;
        const char* webSite;
        const char* address;  // of cam/index.htm
    };
    const Case cases[] = {
        {"ftp.example.org", "", "http://www.example.org/cam/index.htm"},
        {"ftp.example.org:2121", "", "http://www.example.org/cam/index.htm"},
        {"127.0.0.1:2221", "", "http://127.0.0.1/cam/index.htm"},
        {"ftp://192.0.2.7", "", "http://192.0.2.7/cam/index.htm"},
        {"[::1]:2221", "", "http://[::1]/cam/index.htm"},
        {"2001:db8::7", "", "http://[2001:db8::7]/cam/index.htm"},
        {"localhost:2121", "", "http://localhost/cam/index.htm"},
        {"", "", ""},
        // The user's own web address: as typed, "http://" put before it when it names no scheme.
        {"127.0.0.1:2221", "http://127.0.0.1:8080", "http://127.0.0.1:8080/cam/index.htm"},
        {"ftp.example.org", "https://cam.example.org/", "https://cam.example.org/cam/index.htm"},
        {"ftp.example.org", "example.org/~me", "http://example.org/~me/cam/index.htm"},
        {"", "HTTPS://cam.example.org", "HTTPS://cam.example.org/cam/index.htm"},
        // Only web pages go to the browser: another scheme is not used.
        {"ftp.example.org", "file:///etc", "http://www.example.org/cam/index.htm"},
        {"", "javascript://x", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SiteAddress(c.domain, c.webSite, "cam", "index.htm"), c.address)
            << c.domain << " / " << c.webSite;
}

TEST(DomainHostTest, FtpFolderAddressKeepsThePortAndPutsFtpOnlyBeforeADomainName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"ftp.example.org", "ftp://ftp.example.org/webcam"},
        {"example.org:2121", "ftp://ftp.example.org:2121/webcam"},
        {"127.0.0.1:2221", "ftp://127.0.0.1:2221/webcam"},
        {"[::1]:2221", "ftp://[::1]:2221/webcam"},
        {"::1", "ftp://[::1]/webcam"},
        {"nas", "ftp://nas/webcam"},
    };
    for (const auto& [domain, address] : cases)
        EXPECT_EQ(FtpFolderAddress(domain, "webcam"), address) << domain;
}

TEST(DomainHostTest, IpAddressesAreToldFromNames)
{
    for (const char* address : {"127.0.0.1", "192.0.2.7", "[::1]", "::1", "[2001:db8::7]"})
        EXPECT_TRUE(IsIpAddress(address)) << address;
    for (const char* name : {"example.org", "localhost", "1.2.3", "256.1.1.1", "[example.org]", ""})
        EXPECT_FALSE(IsIpAddress(name)) << name;
}

}  // namespace
}  // namespace stillwave
