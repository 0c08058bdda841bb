#pragma once

#include "platform/Rect.h"

#include <cstddef>
#include <cstdint>

namespace stillwave::record_bytes {

// Little-endian fields of the overlay element record and of the blocks in overlay files. The
// caller guarantees the bytes are there (fixed offsets inside fixed-size buffers).

inline void PutU32(std::uint8_t* out, std::uint32_t value)
{
    out[0] = static_cast<std::uint8_t>(value);
    out[1] = static_cast<std::uint8_t>(value >> 8);
    out[2] = static_cast<std::uint8_t>(value >> 16);
    out[3] = static_cast<std::uint8_t>(value >> 24);
}

inline std::uint32_t GetU32(const std::uint8_t* in)
{
    return std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 | std::uint32_t{in[2]} << 16 |
           std::uint32_t{in[3]} << 24;
}

inline void PutI32(std::uint8_t* out, std::int32_t value)
{
    PutU32(out, static_cast<std::uint32_t>(value));
}

inline std::int32_t GetI32(const std::uint8_t* in)
{
    return static_cast<std::int32_t>(GetU32(in));
}

inline constexpr std::size_t kRectSize = 16;

inline void PutRect(std::uint8_t* out, const Rect& rect)
{
    PutI32(out, rect.left);
    PutI32(out + 4, rect.top);
    PutI32(out + 8, rect.right);
    PutI32(out + 12, rect.bottom);
}

inline Rect GetRect(const std::uint8_t* in)
{
    return Rect{GetI32(in), GetI32(in + 4), GetI32(in + 8), GetI32(in + 12)};
}

}  // namespace stillwave::record_bytes
