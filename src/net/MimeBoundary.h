#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <string>

namespace stillwave {

// Numbers the boundaries made by one process: the first is 0x1F.
class BoundaryCounter {
public:
    std::uint32_t Next() { return next_.fetch_add(1, std::memory_order_relaxed); }

private:
    std::atomic<std::uint32_t> next_{0x1F};
};

// "----_=_NextPart_01F_450B_1A2B3C4D.5E6F7081.92A3B4C5D6E7F809": the counter, the local date as
// ((year mod 16) * 16 + month) * 256 + day, then the four digest words.
std::string FormatBoundary(std::uint32_t counter, const std::tm& local,
                           const std::array<std::uint32_t, 4>& words);

// The MD5 chaining state after feeding values that tell this moment, process and machine apart
// (no final padding: only complete 64-byte blocks show). Not a secret; it only has to differ
// between messages.
std::array<std::uint32_t, 4> BoundaryDigestWords(const std::tm& local);

// A fresh boundary for a message made now, numbered by the process-wide counter.
std::string MakeBoundary(const std::tm& local);

}  // namespace stillwave
