#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace stillwave {

struct ServerAddress {
    std::string host;
    std::uint16_t port = 0;
};

// A server as the user writes it in a setting: "host", "host:port", "[v6addr]" or
// "[v6addr]:port" (spaces around it ignored). Without a port, `defaultPort`. A bare IPv6 address
// (more than one ":" and no brackets) is a host without a port. Empty when the host is empty or
// the port is not a number from 1 to 65535, so a typing error never reaches a wrong port.
std::optional<ServerAddress> ParseServerAddress(std::string_view text, std::uint16_t defaultPort);

}  // namespace stillwave
