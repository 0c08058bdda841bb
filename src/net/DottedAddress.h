#pragma once

#include <cstdint>
#include <string_view>

namespace stillwave {

// The dotted-address test that lets a host text skip the name lookup. It accepts texts such as
// "192.168.0.10" and "192.168.0.10:2121"; blanks and bytes outside printable ASCII are skipped,
// each number is cut to its low 8 bits, and a run of more than three digits or any other
// printable character rejects the text. `address` is in network byte order; `port` is the
// number after the first colon (0 without one).
bool ParseDottedAddress(std::string_view text, std::uint32_t* address, std::uint16_t* port);

}  // namespace stillwave
