#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace stillwave {

// The MD5 message digest (RFC 1321). Besides the digest, the four chaining state words can be
// read between updates: the profile cipher's keystream is made of them.
class Md5 {
public:
    Md5() { Init(); }

    void Init();
    // Gathers input; the compression function runs on every complete 64-byte block.
    void Update(const void* data, std::size_t length);
    void Update(std::string_view text) { Update(text.data(), text.size()); }
    // Pads, appends the bit length and writes the digest in the standard byte order.
    // The object must be initialised again before further use.
    void Final(std::uint8_t digest[16]);

    // Chaining state words A, B, C, D as they stand now (not finalised).
    std::uint32_t A() const { return state_[0]; }
    std::uint32_t B() const { return state_[1]; }
    std::uint32_t C() const { return state_[2]; }
    std::uint32_t D() const { return state_[3]; }
    const std::array<std::uint32_t, 4>& State() const { return state_; }

    static std::array<std::uint8_t, 16> Digest(std::string_view text);
    static std::string HexDigest(std::string_view text);  // lower-case hex, 32 characters

private:
    void Transform(const std::uint8_t block[64]);

    std::array<std::uint32_t, 4> state_{};
    std::uint64_t bitCount_ = 0;
    std::array<std::uint8_t, 64> buffer_{};
};

}  // namespace stillwave
