#pragma once

#include <cstdint>

namespace stillwave {

// The millisecond tick counter: steady time since an arbitrary start, as an unsigned 32-bit
// count that wraps about every 49.7 days. Differences taken in unsigned arithmetic stay right
// across a wrap.
std::uint32_t TickCountMs();

}  // namespace stillwave
