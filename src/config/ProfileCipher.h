#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Md5.h"

namespace stillwave {

// The keystream cipher of configuration files. The keystream is S1, S2, ... of 16 bytes each,
// where Sn is the MD5 chaining state (words A, B, C, D, little-endian) after the key has been fed
// n times, never finalised. One object serves one whole file: the stream continues across calls
// to Apply, so a file must be enciphered or deciphered by a single object from its first byte.
class ProfileCipher {
public:
    explicit ProfileCipher(std::string_view key);

    // Exclusive-or of the bytes with the next bytes of the keystream; the same call enciphers and
    // deciphers.
    void Apply(char* data, std::size_t length);
    void Apply(std::string& data) { Apply(data.data(), data.size()); }

private:
    void NextBlock();

    std::string key_;
    Md5 md5_;
    std::array<std::uint8_t, 16> block_{};
    std::size_t used_ = 16;  // bytes of block_ already consumed
};

}  // namespace stillwave
