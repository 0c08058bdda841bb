#include "serve/LiveHttp.h"

#include "platform/AsciiCase.h"

#include <arpa/inet.h>

#include <cstdio>

namespace stillwave::live_http {

namespace {

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

bool IsLoopbackAddress(std::string_view address)
{
    if (EqualsIgnoringAsciiCase(address, "localhost"))
        return true;
    std::string text(address);
    if (text.size() > 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

std::optional<std::string> BearerToken(std::string_view authorization)
{
    authorization = Trimmed(authorization);
    constexpr std::string_view kScheme = "bearer";
    if (authorization.size() <= kScheme.size() ||
        !EqualsIgnoringAsciiCase(authorization.substr(0, kScheme.size()), kScheme) ||
        (authorization[kScheme.size()] != ' ' && authorization[kScheme.size()] != '\t'))
        return std::nullopt;
    const std::string_view token = Trimmed(authorization.substr(kScheme.size()));
    if (token.empty())
        return std::nullopt;
    return std::string(token);
}

std::string HttpDate(std::time_t at)
{
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm parts{};
    if (!gmtime_r(&at, &parts))
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[parts.tm_wday % 7],
                  parts.tm_mday, kMonths[parts.tm_mon % 12], parts.tm_year + 1900, parts.tm_hour,
                  parts.tm_min, parts.tm_sec);
    return text;
}

std::string PartHeader(std::size_t jpegBytes, bool first)
{
    std::string header = first ? "--" : "\r\n--";
    header += kBoundary;
    header += "\r\nContent-Type: image/jpeg\r\nContent-Length: ";
    header += std::to_string(jpegBytes);
    header += "\r\n\r\n";
    return header;
}

bool EtagMatches(std::string_view ifNoneMatch, std::string_view etag)
{
    while (!ifNoneMatch.empty()) {
        const std::size_t comma = ifNoneMatch.find(',');
        std::string_view item = Trimmed(ifNoneMatch.substr(0, comma));
        if (item == "*")
            return true;
        // A weak tag compares as its strong form for a GET.
        if (item.size() > 2 && item.substr(0, 2) == "W/")
            item.remove_prefix(2);
        if (item == etag)
            return true;
        if (comma == std::string_view::npos)
            break;
        ifNoneMatch.remove_prefix(comma + 1);
    }
    return false;
}

std::string HtmlEscaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace stillwave::live_http
