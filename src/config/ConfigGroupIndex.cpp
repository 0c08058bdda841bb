#include "config/ConfigGroupIndex.h"

#include "config/ConfigText.h"
#include "config/ConfigTree.h"
#include "platform/AsciiCase.h"

#include <cstdint>

namespace stillwave {

// FNV-1a over the names with ASCII letters folded to lower case: names that match hash alike.
std::size_t ConfigGroupIndex::FoldedHash::operator()(std::string_view name) const
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (char c : name) {
        hash ^= static_cast<unsigned char>(AsciiLower(c));
        hash *= 0x100000001b3u;
    }
    return static_cast<std::size_t>(hash);
}

bool ConfigGroupIndex::FoldedEqual::operator()(std::string_view a, std::string_view b) const
{
    return ConfigText::NameEquals(a, b);
}

ConfigGroup* ConfigGroupIndex::Find(std::string_view name) const
{
    const auto found = groups_.find(name);
    return found == groups_.end() ? nullptr : found->second;
}

void ConfigGroupIndex::Insert(ConfigGroup& group)
{
    groups_.emplace(group.name, &group);
}

void ConfigGroupIndex::Erase(const ConfigGroup& group)
{
    const auto found = groups_.find(std::string_view(group.name));
    if (found != groups_.end() && found->second == &group)
        groups_.erase(found);
}

}  // namespace stillwave
