#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace stillwave {

struct ConfigGroup;

// A tree's groups by name, so that finding one costs the same whatever the number of groups
// (an overlay file holds one group per element, and writing or comparing it looks every group
// up). Names match as the tree compares them: ASCII letters without regard to case, every other
// byte exactly. The index keeps its own copy of each name: a group's name must not change while
// it is indexed (the tree never renames a group).
class ConfigGroupIndex {
public:
    ConfigGroup* Find(std::string_view name) const;
    // The group must not be indexed yet, nor another of a matching name. May throw bad_alloc,
    // leaving the index as it was.
    void Insert(ConfigGroup& group);
    void Erase(const ConfigGroup& group);
    void Clear() { groups_.clear(); }
    std::size_t Size() const { return groups_.size(); }

private:
    // Both take std::string and std::string_view, so a look-up never copies the name.
    struct FoldedHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const;
    };
    struct FoldedEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };

    std::unordered_map<std::string, ConfigGroup*, FoldedHash, FoldedEqual> groups_;
};

}  // namespace stillwave
