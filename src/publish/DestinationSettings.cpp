#include "publish/Destination.h"

#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "platform/UrlText.h"

#include <vector>

namespace stillwave {
namespace {

// The text entries of a destination group, in the order Write stores them.
struct TextKey {
    const char* key;
    std::string DestinationSettings::*field;
};

constexpr TextKey kTextKeys[] = {
    {"Kind", &DestinationSettings::kind},
    {"Url", &DestinationSettings::url},
    {"UserName", &DestinationSettings::userName},
    {"Password", &DestinationSettings::password},
    {"KeyFile", &DestinationSettings::keyFile},
    {"Region", &DestinationSettings::region},
    {"CurrentName", &DestinationSettings::currentName},
    {"ArchiveName", &DestinationSettings::archiveName},
    {"CacheControl", &DestinationSettings::cacheControl},
};

constexpr char kEnabledKey[] = "Enabled";
constexpr char kTimelapseKey[] = "Timelapse";

// Only 1 switches on, so a damaged value never starts uploads the user did not ask for.
bool ReadSwitch(const ConfigTree& tree, const std::string& group, const char* key)
{
    std::uint32_t value = 0;
    return tree.GetNumber(group, key, value) && value == 1;
}

}  // namespace

std::span<const DestinationSettings::Key> DestinationSettings::Keys()
{
    static const std::vector<Key> keys = [] {
        std::vector<Key> all{{kEnabledKey, true, false}, {kTimelapseKey, true, false}};
        for (const TextKey& text : kTextKeys)
            all.push_back({text.key, false, text.field == &DestinationSettings::password});
        return all;
    }();
    return keys;
}

std::string DestinationSettings::GroupName(int number)
{
    return std::string(kGroupPrefix) + std::to_string(number);
}

std::optional<int> DestinationSettings::GroupNumber(std::string_view group)
{
    return NumberedGroup(group, kGroupPrefix);
}

std::optional<DestinationSettings> DestinationSettings::Read(const ConfigTree& tree, int number)
{
    if (number < 1)
        return std::nullopt;
    const std::string group = GroupName(number);
    if (!tree.FindGroup(group))
        return std::nullopt;
    DestinationSettings settings;
    settings.number = number;
    settings.enabled = ReadSwitch(tree, group, kEnabledKey);
    settings.timelapse = ReadSwitch(tree, group, kTimelapseKey);
    for (const TextKey& text : kTextKeys) {
        std::string value;
        if (tree.GetString(group, text.key, value))
            settings.*text.field = std::move(value);
    }
    return settings;
}

bool DestinationSettings::Write(ConfigTree& tree) const
{
    if (number < 1)
        return false;
    // The profile file is enciphered as a whole, so the password is stored like "Password" of
    // "Settings": as a plain entry of the tree, never anywhere else.
    ConfigGroup* group = tree.GetGroup(GroupName(number));
    bool written = tree.SetNumber(group, kEnabledKey, enabled ? 1 : 0);
    written = tree.SetNumber(group, kTimelapseKey, timelapse ? 1 : 0) && written;
    for (const TextKey& text : kTextKeys)
        written = tree.SetString(group, text.key, (this->*text.field).c_str()) && written;
    return written;
}

std::string DestinationSettings::SafeUrl() const
{
    return UrlWithoutPassword(url);
}

}  // namespace stillwave
