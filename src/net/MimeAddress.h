#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace stillwave {

// One address of an address list, in the form it takes in headers and SMTP commands.
struct MailAddress {
    std::string local;   // a dot-atom, or a quoted string when it needs quotes
    std::string domain;  // a dot-atom, or a domain literal ("[192.0.2.1]")
    std::string Text() const { return local + "@" + domain; }
};

// The longest local part and domain a server must accept (RFC 5321, 4.5.3.1). Longer ones are
// no address: no server takes them, and they would not fit a header line.
inline constexpr std::size_t kMaxLocalPartLength = 64;
inline constexpr std::size_t kMaxDomainLength = 255;

// Reads `text` as an RFC 5322 address list ("Cam <cam@example.org>, \"Doe, J\" <j@example.net>",
// "team: a@example.org, b@example.org;"). Display names, group names and comments are never
// addresses, whatever they hold: a mailbox with an angle address is that address alone, and a
// bare address stands on its own. As users type lists, ";" separates like ",", and bare
// addresses may be separated by spaces alone; a word that holds no "@" outside angle brackets
// is a name and is skipped.
//
// Fails, with the reason in `problem`, on anything the grammar does not allow: an unclosed quote,
// comment or bracket, a line break that is not a header fold (CR LF and a blank), a control
// character, or something with an "@" outside a name that is no address. A list that fails
// gives no address at all: a half-read list could send mail to the wrong people.
bool ParseAddressList(std::string_view text, std::vector<MailAddress>* addresses,
                      std::string* problem = nullptr);

// Every address of the list, in order, as "<local@domain>", joined by `separator`; empty when
// the list holds none or cannot be read.
std::string FormatAddressList(std::string_view text, std::string_view separator);

}  // namespace stillwave
