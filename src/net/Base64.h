#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace stillwave {

// Base64 with the standard alphabet and "=" padding (RFC 4648), in the line layout of MIME
// bodies: a CR LF after every 76 data characters.
class Base64 {
public:
    static constexpr std::size_t kLineLength = 76;

    // Writes the encoding of `data` into `out` and returns the number of characters written (no
    // terminator). After every 76 data characters a CR LF follows when `out` has room for it and
    // for one more character, also after the last group; padding follows the last data character
    // without a line break. Nothing is written past `capacity`: the output stops at the first
    // character that does not fit.
    static std::size_t Encode(char* out, std::size_t capacity, const void* data,
                              std::size_t length);
    // What Encode writes given room enough for everything.
    static std::size_t EncodedLength(std::size_t length);
    static std::string Encode(std::string_view data);
    // One line without breaks, for protocol lines (authentication) that must not be folded.
    static std::string EncodeLine(std::string_view data);

    // Decodes `*textLength` characters of `text` into `out` (room: `*outLength` bytes).
    // Characters outside the alphabet are skipped; "=" ends the decoding, sets `*endSeen` and
    // flushes the group it ends. On return `*textLength` is the number of characters consumed
    // (up to the last complete group, or through the "=") and `*outLength` the bytes written; a
    // trailing incomplete group is left unconsumed for the caller's next piece of text.
    // Returns false when `out` ran out of room first.
    static bool Decode(const char* text, std::size_t* textLength, std::uint8_t* out,
                       std::size_t* outLength, bool* endSeen);
    // Whole-text form: a trailing incomplete group is decoded as if "=" followed it.
    static std::string Decode(std::string_view text);
};

}  // namespace stillwave
