/*
 * Screens remote names and builds the URL text and temporary names derived from them. The
 * functions can be called in any order, and the one state kept between calls is the random
 * generator in TemporaryNameFor. EscapeUrlPath does not judge a name: ".." passes through it
 * unchanged, while CheckNameToPut refuses it.
 */
#include "publish/DestinationUrl.h"

#include "publish/RemoteName.h"

#include <cstdio>
#include <random>

namespace stillwave {

JobResult CheckNameToPut(std::string_view name)
{
    // The name doubles as the setting label, so the refusal quotes the name itself.
    std::string reason;
    if (!CheckRemoteName(name, name, &reason))
        return {JobOutcome::Failed, "Not a usable remote name: " + reason};
    return {JobOutcome::Done, {}};
}

std::string EscapeUrlPath(std::string_view name)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(name.size());
    for (const char c : name) {
        // Unsigned, because a negative char would index kHex out of range; byte 0xE9 becomes
        // "%E9".
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || c == '-' || c == '.' ||
                                c == '_' || c == '~' || c == '/';
        if (unreserved) {
            escaped += c;
        } else {
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0x0f];
        }
    }
    return escaped;
}

std::string TemporaryNameFor(std::string_view name)
{
    static thread_local std::mt19937 random{std::random_device{}()};
    const std::size_t slash = name.rfind('/');
    // In "archive/cam.jpg" the slash is at 7, so the base starts at 8.
    const std::size_t baseStart = slash == std::string_view::npos ? 0 : slash + 1;
    char tag[16];
    std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(random()));
    std::string temporary(name.substr(0, baseStart));
    temporary += '.';
    temporary += name.substr(baseStart);
    temporary += '.';
    temporary += tag;
    temporary += ".part";
    return temporary;
}

std::string WithTrailingSlash(std::string url)
{
    if (url.empty() || url.back() != '/')
        url += '/';
    return url;
}

}  // namespace stillwave
