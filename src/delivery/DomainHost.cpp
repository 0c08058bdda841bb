#include "delivery/DomainHost.h"

#include "net/RemotePath.h"
#include "platform/AsciiCase.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>

namespace stillwave {
namespace {

constexpr std::size_t kMaxDomainLength = 1023;

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](char c) { return c >= '0' && c <= '9'; });
}

struct HostAndPort {
    std::string_view host;
    std::string_view port;  // digits, or empty
};

// "Domain" without its prefix and path, split into host and port: "host:port", "[v6]:port";
// a bare IPv6 address has no port.
HostAndPort SplitDomain(std::string_view domain)
{
    static constexpr std::array<std::string_view, 8> kPrefixes = {
        "www.", "ftp.", "http://www.", "ftp://ftp.", "ftp://www.", "http://ftp.", "http://",
        "ftp://"};
    std::string_view text = domain.substr(0, kMaxDomainLength);
    for (std::string_view prefix : kPrefixes) {
        if (text.size() > prefix.size() && StartsWithIgnoringCase(text, prefix)) {
            text.remove_prefix(prefix.size());
            break;
        }
    }
    text = text.substr(0, text.find_first_of("/\\"));

    std::size_t hostEnd = text.size();
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        hostEnd = close == std::string_view::npos ? text.size() : close + 1;
    } else if (std::count(text.begin(), text.end(), ':') == 1) {
        hostEnd = text.find(':');
    }
    std::string_view port = text.substr(hostEnd);
    port = !port.empty() && port.front() == ':' ? port.substr(1) : std::string_view();
    return {text.substr(0, hostEnd), AllDigits(port) ? port : std::string_view()};
}

// "www." and "ftp." name hosts of a domain; an address or a single-label name has none.
bool IsDomainName(std::string_view host)
{
    return host.find('.') != std::string_view::npos && !IsIpAddress(host);
}

// The user's own web address (the Folders page stores it trimmed), with "http://" before it
// when it names no scheme; empty when it is not set or names another scheme (nothing but a web
// page is handed to the browser).
std::string OwnSiteBase(std::string_view webSiteUrl)
{
    if (webSiteUrl.empty())
        return std::string();
    const std::size_t scheme = webSiteUrl.find("://");
    if (scheme == std::string_view::npos)
        return "http://" + std::string(webSiteUrl);
    const std::string_view name = webSiteUrl.substr(0, scheme);
    if (EqualsIgnoringAsciiCase(name, "http") || EqualsIgnoringAsciiCase(name, "https"))
        return std::string(webSiteUrl);
    return std::string();
}

}  // namespace

std::string DomainHost(std::string_view domain)
{
    return std::string(SplitDomain(domain).host);
}

bool IsIpAddress(std::string_view host)
{
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host.empty() || host.size() > 63)
        return false;
    const std::string text(host);
    unsigned char address[16];
    return inet_pton(AF_INET, text.c_str(), address) == 1 ||
           inet_pton(AF_INET6, text.c_str(), address) == 1;
}

std::string SiteBase(std::string_view domain, std::string_view webSiteUrl)
{
    std::string own = OwnSiteBase(webSiteUrl);
    if (!own.empty())
        return own;
    const std::string host = DomainHost(domain);
    if (host.empty())
        return std::string();
    if (IsDomainName(host))
        return "http://www." + host;
    // A bare IPv6 address takes its brackets in an address.
    if (host.front() != '[' && host.find(':') != std::string::npos)
        return "http://[" + host + "]";
    return "http://" + host;
}

std::string SiteAddress(std::string_view domain, std::string_view webSiteUrl,
                        std::string_view webFolder, std::string_view page)
{
    const std::string site = SiteBase(domain, webSiteUrl);
    if (site.empty())
        return std::string();
    return JoinRemotePath(JoinRemotePath(site, webFolder), page);
}

std::string FtpFolderAddress(std::string_view domain, std::string_view folder)
{
    const HostAndPort server = SplitDomain(domain);
    std::string host(server.host);
    if (IsDomainName(host))
        host = "ftp." + host;
    else if (host.find(':') != std::string::npos && host.front() != '[')
        host = "[" + host + "]";
    if (!server.port.empty())
        host.append(":").append(server.port);
    return JoinRemotePath("ftp://" + host, folder);
}

}  // namespace stillwave
