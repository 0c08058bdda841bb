/*
 * Removes or inserts the user information of a URL by plain text search, without checking that the
 * URL is valid. Both public functions first find the bounds of the authority, so an "@" in a path
 * or query is never taken for the end of credentials. They keep no state and return a new string.
 */
#include "platform/UrlText.h"

namespace stillwave {
namespace {

struct Authority {
    std::size_t start = 0;  // just after "://", or 0 without a scheme
    std::size_t end = 0;    // the first "/", "?" or "#" after it, or the end
};

Authority FindAuthority(std::string_view url)
{
    const std::size_t scheme = url.find("://");
    Authority authority;
    authority.start = scheme == std::string_view::npos ? 0 : scheme + 3;
    authority.end = url.find_first_of("/?#", authority.start);
    if (authority.end == std::string_view::npos)
        authority.end = url.size();
    return authority;
}

std::string PercentEncoded(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so a byte above 0x7F still shifts to an index of 0 to 15; "@" (0x40) becomes
    // "%40".
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

}  // namespace

std::string UrlWithoutPassword(std::string_view url)
{
    const Authority authority = FindAuthority(url);
    // The last "@" of the authority ends the user information; a password may hold "@" itself.
    const std::size_t at = url.substr(0, authority.end).rfind('@');
    if (at == std::string_view::npos || at < authority.start)
        return std::string(url);
    // The first ":" ends the user name, so later ones belong to the password. One after the "@" is
    // a port, as in "user@host:80", and nothing is cut.
    const std::size_t colon = url.find(':', authority.start);
    if (colon == std::string_view::npos || colon > at)
        return std::string(url);
    return std::string(url.substr(0, colon)).append(url.substr(at));
}

std::string UrlWithCredentials(std::string_view url, std::string_view user,
                               std::string_view password)
{
    const Authority authority = FindAuthority(url);
    const std::string_view host = url.substr(authority.start, authority.end - authority.start);
    if (user.empty() || host.find('@') != std::string_view::npos)
        return std::string(url);
    std::string out(url.substr(0, authority.start));
    out += PercentEncoded(user);
    // Without a password the ":" is left out too, giving "user@host".
    if (!password.empty())
        out += ':' + PercentEncoded(password);
    out += '@';
    out += url.substr(authority.start);
    return out;
}

}  // namespace stillwave
