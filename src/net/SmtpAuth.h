#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace stillwave {

// HMAC-MD5 (RFC 2104): a key longer than the 64-byte block is first reduced to its MD5 digest.
std::array<std::uint8_t, 16> HmacMd5(std::string_view key, std::string_view text);

// Overwrites a secret (password, credential line) before its memory is given back, and empties
// it.
void WipeSecret(std::string& secret);

// Credential lines of the AUTH mechanisms, Base64 without line breaks and without CR LF.

// PLAIN (RFC 4616): NUL, user name, NUL, password, in one line.
std::string PlainCredentials(std::string_view user, std::string_view password);

// CRAM-MD5 (RFC 2195): `challengeText` is the text of the server's 334 reply (Base64, at most
// 1024 bytes decoded are used). The answer is the user name, a space and the HMAC-MD5 of the
// decoded challenge keyed with the password, as 32 lower-case hexadecimal digits.
std::string CramMd5Response(std::string_view challengeText, std::string_view user,
                            std::string_view password);

}  // namespace stillwave
