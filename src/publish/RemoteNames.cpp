/*
 * Judges remote names with a plain yes or no, and derives URL paths and temporary names from them.
 * The functions do not call each other, so a caller that needs a checked name must call
 * IsAcceptableRemoteName itself before using the others.
 */
#include "publish/RemoteNames.h"

#include <cstdio>
#include <random>

namespace stillwave {

bool IsAcceptableRemoteName(std::string_view name)
{
    if (name.empty() || name.front() == '/')
        return false;
    for (const char c : name) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
        // names would be refused.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    }
    std::size_t start = 0;
    // Runs while start equals the size as well, so "a/" yields an empty last part and is refused.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos)
            end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

std::string EscapeUrlPath(std::string_view name)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || c == '-' || c == '.' ||
                                c == '_' || c == '~' || c == '/';
        if (unreserved) {
            escaped += c;
        } else {
            escaped += '%';
            // High half first: '#' is 0x23 and becomes "%23".
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0x0f];
        }
    }
    return escaped;
}

std::string TemporaryNameFor(std::string_view name)
{
    // One generator per thread, seeded at its first use there, so calls need no lock.
    static thread_local std::mt19937 random{std::random_device{}()};
    const std::size_t slash = name.rfind('/');
    const std::size_t baseStart = slash == std::string_view::npos ? 0 : slash + 1;
    char tag[16];
    // Padded to eight hex digits, so with the NUL 9 of the 16 bytes are used.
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
    // The empty test comes first because back() on an empty string is undefined; an empty URL
    // becomes "/".
    if (url.empty() || url.back() != '/')
        url += '/';
    return url;
}

}  // namespace stillwave
