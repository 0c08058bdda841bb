#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace stillwave {

// E-mail addresses picked out of free text ("Cam <cam@example.org>; ops@example.org"). Address
// characters are RFC 5322's: letters, digits, ! # $ % & ' * + - / = ? ^ _ ` { | } ~ and the dot;
// every other character (spaces, commas, semicolons, quotes, brackets) only separates
// addresses, so display names are dropped.
struct MailAddress {
    std::string local;
    std::string domain;
    std::size_t end = 0;  // position in the scanned text just after the domain
};

// Looks at most this many characters from the start of the text for an address.
inline constexpr std::size_t kAddressScanLimit = 1024;

// The longest local part and domain a server must accept (RFC 5321, 4.5.3.1). Longer runs are
// no address: no server takes them, and they would not fit a header line.
inline constexpr std::size_t kMaxLocalPartLength = 64;
inline constexpr std::size_t kMaxDomainLength = 255;

// The address around the first "@" within the scan limit. Fails when there is no "@" or the run
// of address characters on either side of it is empty or too long.
bool NextAddress(std::string_view text, MailAddress* address);

// Every address of the text, in order, as "<local@domain>", joined by `separator`. Stops at the
// first "@" that does not make an address.
std::string FormatAddressList(std::string_view text, std::string_view separator);

// The first address of the text between `open` and `close`; returns the position after it, or
// 0 (and an empty `out`) when the text holds none.
std::size_t FirstAddress(std::string* out, std::string_view text, char open, char close);

}  // namespace stillwave
