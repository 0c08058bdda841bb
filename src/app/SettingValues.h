#pragma once

#include "config/ConfigTree.h"
#include "config/Settings.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stillwave {

// An entry of the profile as the command line names it: "NAME" for an entry of group
// "Settings", "GROUP/NAME" for an entry of any other group.
struct SettingEntry {
    std::string group;
    std::string key;  // the catalogue's spelling, or the stored one
    std::optional<SettingId> id;  // entries of group "Settings" in the catalogue
    ValueKind kind = ValueKind::Untyped;
    bool secret = false;
    // Entries of a destination group: what a number or a text may be (none: any).
    std::optional<NumberBounds> bounds;
    std::vector<std::string_view> choices;

    std::string Name() const;
};

// The settings command line's reading and writing of single entries in a tree, by the
// catalogue: kinds, bounds and secrets. Group "Settings" offers every catalogue entry, stored or
// not, and so does a group "Destination N" for the entries of a destination (which makes the
// group); another group offers the entries stored in it, by their stored kind.
class SettingValues {
public:
    explicit SettingValues(ConfigTree& tree) : tree_(tree) {}

    // The entry `name` addresses; none, with the reason in `problem`, for an unknown one.
    std::optional<SettingEntry> Find(std::string_view name, std::string* problem) const;
    // Every entry: the catalogue in its order, then the entries stored in other groups.
    std::vector<SettingEntry> All() const;

    // Checks `value` against the entry's kind and bounds and stores it. False, with the reason
    // and the values allowed in `problem`, for a value refused; the tree is then unchanged.
    // Passwords are refused here: they come through AssignSecret alone.
    bool Assign(const SettingEntry& entry, std::string_view value, std::string* problem);
    bool AssignSecret(const SettingEntry& entry, std::string_view secret, std::string* problem);

    // The value as the program reads it: a number in decimal, a text as it is, a block as its
    // size; a password only as "set" or "empty".
    std::string Shown(const SettingEntry& entry) const;

    static const char* KindName(ValueKind kind);

private:
    struct NumberedList;
    static const NumberedList kDestinations;
    static const NumberedList kCameras;
    std::optional<SettingEntry> FindListEntry(const NumberedList& list, int number,
                                              std::string_view key, std::string* problem) const;
    bool CheckText(const SettingEntry& entry, std::string_view text, std::string* problem) const;
    bool StoreText(const SettingEntry& entry, std::string_view text);

    ConfigTree& tree_;
};

}  // namespace stillwave
