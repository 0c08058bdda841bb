#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

namespace stillwave {

class ArchiveIndex;

// How much the archive may hold; 0 means no bound of that kind.
struct RetentionBounds {
    std::uint32_t maxDays = 0;     // "ArchiveMaxDays": pictures older than this go
    std::uint64_t maxBytes = 0;    // "ArchiveMaxMB": the pictures' total size
    std::uint64_t minFreeBytes = 0;  // "ArchiveMinFreeMB": left free on the disk

    // Why the oldest picture of `index` must go before `incoming` bytes more are written at
    // `now` with `freeBytes` free on the disk (as the disk would be after the deletions
    // already counted in `freedBytes`); none when it may stay. Texts for the log: "age", "size",
    // "free space".
    const char* OldestMustGo(const ArchiveIndex& index, std::time_t now, std::uint64_t incoming,
                             std::optional<std::uint64_t> freeBytes,
                             std::uint64_t freedBytes) const;
    // Whether a picture of `bytes` cannot be kept whatever goes: larger than the size bound, or
    // than the disk can take above its free-space bound once every picture has gone.
    bool NeverFits(std::uint64_t bytes, std::uint64_t archiveBytes,
                   std::optional<std::uint64_t> freeBytes) const;

    bool operator==(const RetentionBounds&) const = default;
};

}  // namespace stillwave
