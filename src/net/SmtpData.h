#pragma once

#include <string>
#include <string_view>

namespace stillwave {

// The message as it travels after DATA: every byte of 0x80 or above dropped (the message is
// 7-bit), every line end made CR LF (a lone CR or LF included), then every line that starts
// with "." given a second one (RFC 5321, 4.5.2), and the end-of-data line "\r\n.\r\n"
// appended. The text ends at its first zero byte.
std::string DotStuffMessage(std::string_view message);

}  // namespace stillwave
