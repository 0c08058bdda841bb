/*
 * Keeps a time-ordered set and a map from name to set entry in step, so that lookups by age and by
 * name both avoid a full search.
 */
#include "archive/ArchiveIndex.h"

namespace stillwave {

void ArchiveIndex::Add(std::time_t taken, const std::string& name, std::uint64_t bytes)
{
    // Without this, a rewritten picture with a new time would be counted twice.
    Remove(name);
    const auto [at, added] = pictures_.insert({taken, name, bytes});
    if (added) {
        byName_.emplace(name, at);
        totalBytes_ += bytes;
    }
}

void ArchiveIndex::Remove(const std::string& name)
{
    const auto found = byName_.find(name);
    if (found == byName_.end())
        return;
    totalBytes_ -= found->second->bytes;
    // `name` is not read past this point, so it may belong to the erased entry.
    pictures_.erase(found->second);
    byName_.erase(found);
}

std::vector<ArchiveIndex::Picture> ArchiveIndex::Between(std::time_t from, std::time_t to) const
{
    std::vector<Picture> found;
    // The empty name sorts first within its second, so pictures taken exactly at `from` are
    // included.
    for (auto it = pictures_.lower_bound({from, {}, 0}); it != pictures_.end() && it->taken < to;
         ++it)
        found.push_back(*it);
    return found;
}

}  // namespace stillwave
