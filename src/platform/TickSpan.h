#pragma once

#include <cstdint>

namespace stillwave {

// Whether more than `spanMs` milliseconds lie between the 32-bit millisecond ticks `since` and
// `now`. The tick wraps about every 49.7 days, so ticks are never compared as absolute counts:
// their unsigned difference is the time between them, right across a wrap for any span the tick
// can hold. (A signed difference against an absolute due time would be right only within 24.8
// days, and then stall for as long again.) After more than 49.7 days the difference wraps too,
// which can hold back the next event by at most one span, never longer.
constexpr bool TickSpanPassed(std::uint32_t now, std::uint32_t since, std::uint32_t spanMs)
{
    return now - since > spanMs;
}

}  // namespace stillwave
