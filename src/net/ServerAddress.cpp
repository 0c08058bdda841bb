#include "net/ServerAddress.h"

#include <algorithm>

namespace stillwave {
namespace {

std::string_view Trimmed(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<std::uint16_t> PortNumber(std::string_view digits)
{
    if (digits.empty() || digits.size() > 5)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value == 0 || value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::optional<ServerAddress> WithPort(std::string_view host, std::string_view afterHost,
                                      std::uint16_t defaultPort)
{
    if (host.empty())
        return std::nullopt;
    if (afterHost.empty())
        return ServerAddress{std::string(host), defaultPort};
    if (afterHost.front() != ':')
        return std::nullopt;
    const auto port = PortNumber(afterHost.substr(1));
    if (!port)
        return std::nullopt;
    return ServerAddress{std::string(host), *port};
}

}  // namespace

std::optional<ServerAddress> ParseServerAddress(std::string_view text, std::uint16_t defaultPort)
{
    text = Trimmed(text);
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        return WithPort(text.substr(1, close - 1), text.substr(close + 1), defaultPort);
    }
    const std::size_t colons = static_cast<std::size_t>(std::count(text.begin(), text.end(), ':'));
    if (colons != 1)
        return WithPort(text, {}, defaultPort);  // a name, or a bare IPv6 address
    const std::size_t colon = text.find(':');
    return WithPort(text.substr(0, colon), text.substr(colon), defaultPort);
}

}  // namespace stillwave
