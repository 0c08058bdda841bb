/*
 * Decides from the index and the disk's free space whether the oldest picture must go, testing
 * age, then total size, then free space and naming the first bound passed, and whether a picture
 * fits at all.
 */
#include "archive/RetentionBounds.h"

#include "archive/ArchiveIndex.h"

namespace stillwave {

const char* RetentionBounds::OldestMustGo(const ArchiveIndex& index, std::time_t now,
                                          std::uint64_t incoming,
                                          std::optional<std::uint64_t> freeBytes,
                                          std::uint64_t freedBytes) const
{
    const ArchiveIndex::Picture* oldest = index.Oldest();
    if (oldest == nullptr)
        return nullptr;
    if (maxDays > 0 && oldest->taken < now - static_cast<std::time_t>(maxDays) * 86400)
        return "age";
    if (maxBytes > 0 && index.TotalBytes() + incoming > maxBytes)
        return "size";
    // Adding `incoming` on the right keeps the unsigned sums from wrapping below zero: 100 free,
    // 20 freed, 90 to keep and 40 incoming give 120 < 130.
    if (minFreeBytes > 0 && freeBytes && *freeBytes + freedBytes < minFreeBytes + incoming)
        return "free space";
    return nullptr;
}

bool RetentionBounds::NeverFits(std::uint64_t bytes, std::uint64_t archiveBytes,
                                std::optional<std::uint64_t> freeBytes) const
{
    if (maxBytes > 0 && bytes > maxBytes)
        return true;
    return minFreeBytes > 0 && freeBytes && *freeBytes + archiveBytes < minFreeBytes + bytes;
}

}  // namespace stillwave
