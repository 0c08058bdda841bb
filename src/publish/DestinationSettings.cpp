#include "publish/Destination.h"

#include "config/ConfigTree.h"
#include "platform/AsciiCase.h"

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
    constexpr int kMost = 9999;
    if (group.size() <= kGroupPrefix.size() ||
        !EqualsIgnoringAsciiCase(group.substr(0, kGroupPrefix.size()), kGroupPrefix))
        return std::nullopt;
    const std::string_view digits = group.substr(kGroupPrefix.size());
    if (digits.front() == '0')
        return std::nullopt;
    int number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9' || number > kMost / 10)
            return std::nullopt;
        number = number * 10 + (c - '0');
    }
    return number <= kMost ? std::optional<int>(number) : std::nullopt;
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
    const std::size_t scheme = url.find("://");
    const std::size_t authorityStart = scheme == std::string::npos ? 0 : scheme + 3;
    const std::size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    const std::size_t at = url.rfind('@', authorityEnd == std::string::npos ? url.size()
                                                                            : authorityEnd - 1);
    if (at == std::string::npos || at < authorityStart)
        return url;
    const std::size_t colon = url.find(':', authorityStart);
    if (colon == std::string::npos || colon > at)
        return url;
    return url.substr(0, colon) + url.substr(at);
}

}  // namespace stillwave
