/*
 * Reduces a typed domain to its bare host, from which the site's page addresses are then put
 * together.
 */
#include "delivery/DomainHost.h"

#include "net/RemotePath.h"
#include "platform/AsciiCase.h"

#include <array>

namespace stillwave {
namespace {

constexpr std::size_t kMaxDomainLength = 1023;

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

std::string DomainHost(std::string_view domain)
{
    static constexpr std::array<std::string_view, 8> kPrefixes = {
        "www.", "ftp.", "http://www.", "ftp://ftp.", "ftp://www.", "http://ftp.", "http://",
        "ftp://"};
    std::string_view host = domain.substr(0, kMaxDomainLength);
    for (std::string_view prefix : kPrefixes) {
        if (host.size() > prefix.size() && StartsWithIgnoringCase(host, prefix)) {
            host.remove_prefix(prefix.size());
            break;
        }
    }
    return std::string(host.substr(0, host.find_first_of("/\\")));
}

std::string SiteAddress(std::string_view domain, std::string_view webFolder,
                        std::string_view page)
{
    if (domain.empty())
        return std::string();
    const std::string site = "http://www." + DomainHost(domain);
    return JoinRemotePath(JoinRemotePath(site, webFolder), page);
}

}  // namespace stillwave
