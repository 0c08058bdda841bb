#include "app/SettingValues.h"

#include "archive/ArchiveSettings.h"
#include "platform/AsciiCase.h"
#include "capture/NetworkCameraSettings.h"
#include "publish/Destination.h"
#include "serve/LiveTokens.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace stillwave {
namespace {

// The longest text any reader takes (SettingsReader::Text reads at most 1023 bytes).
constexpr std::size_t kMaxTextBytes = 1023;

bool IsSettingsGroup(std::string_view group)
{
    return EqualsIgnoringAsciiCase(group, kSettingsGroup);
}

ValueKind KindOf(std::uint32_t stored)
{
    switch (static_cast<ValueKind>(stored)) {
    case ValueKind::Number:
    case ValueKind::String:
    case ValueKind::Binary:
        return static_cast<ValueKind>(stored);
    default:
        return ValueKind::Untyped;
    }
}

SettingEntry CatalogueEntry(SettingId id)
{
    const SettingDef& def = SettingsReader::Definition(id);
    return {kSettingsGroup, def.key, id, def.kind, def.secret};
}

// Decimal digits, or "0x" and hexadecimal digits (colours are 0x00BBGGRR); nothing else, and
// nothing past 32 bits.
std::optional<std::uint32_t> ParseNumber(std::string_view text)
{
    unsigned base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        const int digit = base == 16 ? AsciiHexValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (digit < 0)
            return std::nullopt;
        value = value * base + static_cast<unsigned>(digit);
        if (value > std::numeric_limits<std::uint32_t>::max())
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// What the command line lets a Number take: a switch is off or on whatever its readers make of
// other values, the rest as the catalogue bounds them.
NumberBounds BoundsOf(const SettingEntry& entry)
{
    if (entry.bounds)
        return *entry.bounds;
    if (!entry.id)
        return {};
    const SettingDef& def = SettingsReader::Definition(*entry.id);
    if (def.switchReading != SwitchReading::NotASwitch)
        return {0, 1};
    return def.bounds;
}

std::string Allowed(const NumberBounds& bounds)
{
    return "allowed: whole numbers from " + std::to_string(bounds.least) + " to " +
           std::to_string(bounds.most);
}

}  // namespace

// A kind of numbered group ("Destination N", "Camera N") whose entries exist before they are
// stored, so the command line can add one.
struct SettingValues::NumberedList {
    std::string (*groupName)(int);
    std::optional<int> (*groupNumber)(std::string_view);
    const char* what;  // "destinations"
    std::vector<DestinationSettings::Key> keys;
    std::vector<std::string_view> kinds;  // the choices of a "Kind" entry
};

const SettingValues::NumberedList SettingValues::kDestinations{
    &DestinationSettings::GroupName, &DestinationSettings::GroupNumber, "destinations",
    {DestinationSettings::Keys().begin(), DestinationSettings::Keys().end()},
    {std::begin(DestinationSettings::kKinds), std::end(DestinationSettings::kKinds)}};

const SettingValues::NumberedList SettingValues::kCameras{
    &NetworkCameraSettings::GroupName, &NetworkCameraSettings::GroupNumber, "cameras",
    [] {
        std::vector<DestinationSettings::Key> keys;
        for (std::string_view key : NetworkCameraSettings::kKeys)
            keys.push_back({key, false, key == "Password"});
        return keys;
    }(),
    {}};

std::string SettingEntry::Name() const
{
    return IsSettingsGroup(group) ? key : group + "/" + key;
}

const char* SettingValues::KindName(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Number:
        return "number";
    case ValueKind::String:
        return "text";
    case ValueKind::Binary:
        return "block";
    default:
        return "untyped";
    }
}

std::optional<SettingEntry> SettingValues::Find(std::string_view name, std::string* problem) const
{
    // Keys hold no "/"; a group name might.
    const std::size_t slash = name.rfind('/');
    const std::string_view group =
        slash == std::string_view::npos ? std::string_view(kSettingsGroup) : name.substr(0, slash);
    const std::string_view key = slash == std::string_view::npos ? name : name.substr(slash + 1);
    const auto unknown = [&](const std::string& why) {
        if (problem)
            *problem = "unknown setting \"" + std::string(name) + "\"" + why;
        return std::nullopt;
    };
    if (key.empty())
        return unknown("");
    if (IsSettingsGroup(group)) {
        const std::optional<SettingId> id = SettingsReader::Find(key);
        if (!id)
            return unknown(" (--list-settings lists them)");
        return CatalogueEntry(*id);
    }
    for (const NumberedList* list : {&kDestinations, &kCameras}) {
        const std::optional<int> number = list->groupNumber(group);
        if (!number)
            continue;
        std::string refused;
        std::optional<SettingEntry> entry = FindListEntry(*list, *number, key, &refused);
        if (entry)
            return entry;
        if (!refused.empty()) {
            if (problem)
                *problem = std::move(refused);
            return std::nullopt;
        }
    }
    const ConfigGroup* stored = tree_.FindGroup(group);
    if (!stored)
        return unknown(": the profile has no group \"" + std::string(group) + "\"");
    const ConfigEntry* entry = tree_.FindEntry(stored, key);
    if (!entry)
        return unknown(": group \"" + stored->name + "\" has no entry \"" + std::string(key) + "\"");
    return SettingEntry{stored->name, entry->name, std::nullopt, KindOf(entry->kind),
                        IsSecretSetting(stored->name, entry->name)};
}

// An entry of a numbered group, stored or not; none, with `problem` left empty, for another
// key.
std::optional<SettingEntry> SettingValues::FindListEntry(const NumberedList& list, int number,
                                                         std::string_view key,
                                                         std::string* problem) const
{
    for (const DestinationSettings::Key& known : list.keys) {
        if (!EqualsIgnoringAsciiCase(known.name, key))
            continue;
        const std::string name = list.groupName(number);
        const ConfigGroup* stored = tree_.FindGroup(name);
        // Groups are read from 1 up to the first one missing: a group past a gap would never
        // be used.
        const std::string before = list.groupName(number - 1);
        if (!stored && number > 1 && !tree_.FindGroup(before)) {
            if (problem)
                *problem = name + "/" + std::string(known.name) + ": there is no \"" + before +
                           "\"; " + list.what + " are numbered from 1 without a gap";
            return std::nullopt;
        }
        SettingEntry entry{stored ? stored->name : name, std::string(known.name), std::nullopt,
                           known.number ? ValueKind::Number : ValueKind::String, known.secret};
        if (known.number)
            entry.bounds = NumberBounds{0, 1};
        if (known.name == "Kind")
            entry.choices = list.kinds;
        return entry;
    }
    return std::nullopt;
}

std::vector<SettingEntry> SettingValues::All() const
{
    std::vector<SettingEntry> entries;
    for (std::size_t i = 0; i < kSettingCount; ++i)
        entries.push_back(CatalogueEntry(static_cast<SettingId>(i)));
    tree_.ForEachGroup([&entries](const ConfigGroup& group) {
        if (IsSettingsGroup(group.name))
            return;
        for (const ConfigEntry& entry : group.entries)
            entries.push_back({group.name, entry.name, std::nullopt, KindOf(entry.kind),
                               IsSecretSetting(group.name, entry.name)});
    });
    return entries;
}

bool SettingValues::Assign(const SettingEntry& entry, std::string_view value, std::string* problem)
{
    const std::string name = entry.Name();
    const auto refuse = [problem](std::string why) {
        if (problem)
            *problem = std::move(why);
        return false;
    };
    if (EqualsIgnoringAsciiCase(entry.group, kLiveTokensGroup)) {
        // Tokens are made by the program alone; an empty value revokes one.
        if (!value.empty())
            return refuse(name + ": access tokens are made with --add-live-token LABEL; \"" +
                          name + "=\" (empty) revokes this one");
        return LiveTokens::Revoke(tree_, entry.key);
    }
    if (entry.secret)
        return refuse(name + " is a password: give it with --set-password " + name +
                      ", which reads it from standard input (a command line shows in the "
                      "process list and in the shell's history)");
    if (entry.id == SettingId::RunTimes)
        return refuse("RunTimes is counted by the program itself");
    switch (entry.kind) {
    case ValueKind::Number: {
        const NumberBounds bounds = BoundsOf(entry);
        const std::optional<std::uint32_t> number = ParseNumber(value);
        if (!number)
            return refuse(name + ": \"" + std::string(value) + "\" is not a number; " +
                          Allowed(bounds));
        if (*number < bounds.least || *number > bounds.most)
            return refuse(name + ": " + std::string(value) + " is out of range; " +
                          Allowed(bounds));
        return entry.id ? Settings(tree_).SetNumber(*entry.id, *number)
                        : tree_.SetNumber(entry.group, entry.key, *number);
    }
    case ValueKind::String:
        if (!entry.choices.empty() &&
            std::find(entry.choices.begin(), entry.choices.end(), value) == entry.choices.end()) {
            std::string allowed;
            for (std::string_view choice : entry.choices)
                allowed += (allowed.empty() ? "" : ", ") + std::string(choice);
            return refuse(name + ": \"" + std::string(value) + "\" is not allowed; allowed: " +
                          allowed);
        }
        return CheckText(entry, value, problem) && StoreText(entry, value);
    default:
        return refuse(name + " is a " + KindName(entry.kind) +
                      " the program keeps itself; it cannot be set here");
    }
}

bool SettingValues::AssignSecret(const SettingEntry& entry, std::string_view secret,
                                 std::string* problem)
{
    if (!entry.secret || entry.kind != ValueKind::String) {
        if (problem)
            *problem = entry.Name() + " is not a password: set it with --set";
        return false;
    }
    return CheckText(entry, secret, problem) && StoreText(entry, secret);
}

bool SettingValues::CheckText(const SettingEntry& entry, std::string_view text,
                              std::string* problem) const
{
    // Longer texts would be read cut short; a zero byte would end them early.
    if (text.size() <= kMaxTextBytes && text.find('\0') == std::string_view::npos) {
        const std::string format = entry.id ? ArchiveTextProblem(*entry.id, text) : std::string();
        if (format.empty())
            return true;
        if (problem)
            *problem = entry.Name() + ": " + format;
        return false;
    }
    if (problem)
        *problem = entry.Name() + ": too long; allowed: texts of at most " +
                   std::to_string(kMaxTextBytes) + " bytes";
    return false;
}

bool SettingValues::StoreText(const SettingEntry& entry, std::string_view text)
{
    return entry.id ? Settings(tree_).SetText(*entry.id, text)
                    : tree_.SetString(entry.group, entry.key, text);
}

std::string SettingValues::Shown(const SettingEntry& entry) const
{
    const SettingsReader settings(tree_);
    // A secret stored as some other kind is still never shown.
    if (entry.secret && entry.kind != ValueKind::String)
        return "set";
    switch (entry.kind) {
    case ValueKind::Number: {
        if (entry.id)
            return std::to_string(settings.Number(*entry.id));
        std::uint32_t number = 0;
        tree_.GetNumber(entry.group, entry.key, number);
        return std::to_string(number);
    }
    case ValueKind::String: {
        std::string text;
        if (entry.id)
            text = settings.Text(*entry.id);
        else
            tree_.GetString(entry.group, entry.key, text);
        if (entry.secret)
            return text.empty() ? "empty" : "set";
        return text;
    }
    default: {
        const std::uint32_t size = tree_.GetEntrySize(entry.group, entry.key);
        return size == 0 ? "(none)" : "(" + std::to_string(size) + " bytes)";
    }
    }
}

}  // namespace stillwave
