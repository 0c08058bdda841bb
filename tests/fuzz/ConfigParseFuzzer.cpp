// Feeds arbitrary bytes to the configuration text reader, replacing and merging, and checks that
// the text written from whatever was read reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/ConfigTree.h"
#include "config/ProfileCipher.h"

namespace {

using stillwave::ConfigEntry;
using stillwave::ConfigGroup;
using stillwave::ConfigTree;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Trees the format cannot carry through a write and a read: the unnamed group (its entries join
// the group before it, or vanish at the top of a fresh tree), group names a group line cannot
// hold, and untyped entries whose line would read as something else (an empty line, a comment,
// a group line, or a kind prefix).
bool RoundTrips(const ConfigTree& tree)
{
    bool ok = true;
    tree.ForEachGroup([&ok](const ConfigGroup& group) {
        if (group.name.empty())
            ok = false;
        for (char c : group.name) {
            if (c == ']' || static_cast<unsigned char>(c) < 0x20 ||
                static_cast<unsigned char>(c) > 0x7E)
                ok = false;
        }
        for (const ConfigEntry& entry : group.entries) {
            if (entry.kind != 0)
                continue;
            const std::string& name = entry.name;
            if (name.empty() ? entry.block.empty()
                             : name[0] == ';' || name[0] == '[' ||
                                   (IsDigit(name[0]) && name.find(':') != std::string::npos))
                ok = false;
        }
    });
    return ok;
}

// Every getter on every entry, with buffers just big enough and too small.
void ReadEverything(const ConfigTree& tree)
{
    std::vector<std::pair<std::string, std::string>> names;
    tree.ForEachGroup([&names](const ConfigGroup& group) {
        for (const ConfigEntry& entry : group.entries)
            names.emplace_back(group.name, entry.name);
    });
    for (const auto& [group, name] : names) {
        std::uint32_t number = 0;
        char text[4];
        std::string copy;
        const ConfigGroup* handle = tree.FindGroup(group);
        tree.GetNumber(handle, name, number);
        tree.GetString(handle, name, text, sizeof text);
        tree.GetBinary(handle, name, text, sizeof text);
        tree.GetBinary(group, name, copy);
        tree.GetString(group, name, copy);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    ConfigTree tree;
    tree.Parse(input);
    ReadEverything(tree);
    const std::string first = tree.Serialize();
    if (RoundTrips(tree)) {
        // What the writer produces is never taken for damage.
        ConfigTree again;
        if (!again.Parse(first, false, ConfigTree::Damage::Fail) || again.Serialize() != first)
            std::abort();
    }

    // Merging into a tree that already holds groups, the unnamed one among them.
    ConfigTree merged;
    merged.GetGroup("");
    merged.SetNumber("Settings", "Interval", 30);
    merged.SetString("Positions", "Name", "x");
    merged.Parse(input, true);
    ReadEverything(merged);

    // The cipher is its own inverse, and deciphered noise is just more input.
    std::string bytes(input);
    stillwave::ProfileCipher("Stillwave#Prof1le!").Apply(bytes);
    ConfigTree deciphered;
    deciphered.Parse(bytes);
    stillwave::ProfileCipher("Stillwave#Prof1le!").Apply(bytes);
    if (bytes != input)
        std::abort();
    return 0;
}
