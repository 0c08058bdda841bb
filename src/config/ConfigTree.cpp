#include "config/ConfigTree.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "config/ConfigText.h"

namespace stillwave {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Names are texts: they end at a zero byte and keep at most kMaxName bytes. Lookups apply the
// same rule, so a name finds the entry it created.
std::string_view StoredName(std::string_view name)
{
    // Without a zero byte find gives npos and substr keeps the whole view. "ab\0cd" becomes "ab".
    // The result still points into the caller's characters.
    name = name.substr(0, name.find('\0'));
    return name.substr(0, ConfigTree::kMaxName);
}

// Expects a name already shortened by StoredName; a raw overlong name would not match the entry it
// created. The first match wins.
ConfigEntry* FindEntryIn(ConfigGroup& group, std::string_view name)
{
    for (ConfigEntry& entry : group.entries) {
        if (ConfigText::NameEquals(entry.name, name))
            return &entry;
    }
    return nullptr;
}

constexpr std::uint32_t Kind(ValueKind kind)
{
    return static_cast<std::uint32_t>(kind);
}

}  // namespace

void ConfigTree::Clear()
{
    Lock lock(mutex_);
    ClearGroups();
    fileName_.clear();
}

void ConfigTree::ClearGroups()
{
    index_.Clear();
    groups_.clear();
}

void ConfigTree::SetFileKey(std::string_view key)
{
    Lock lock(mutex_);
    // Cut by length only: unlike a name, a key may hold zero bytes. An empty key makes Load and
    // Save skip the cipher.
    fileKey_.assign(key.substr(0, kMaxName));
}

std::string ConfigTree::FileKey() const
{
    Lock lock(mutex_);
    return fileKey_;
}

std::string ConfigTree::FileName() const
{
    Lock lock(mutex_);
    return fileName_;
}

ConfigGroup* ConfigTree::FindGroup(std::string_view name) const
{
    Lock lock(mutex_);
    return index_.Find(StoredName(name));
}

// Names that cannot be written so that they read back (holding "]" or bytes outside 0x20-0x7E)
// are accepted: a tree read from a file can hold some of them anyway, and refusing would only
// move the loss elsewhere.
ConfigGroup* ConfigTree::GetGroup(std::string_view name)
{
    Lock lock(mutex_);
    if (ConfigGroup* group = FindGroup(name))
        return group;
    try {
        auto group = std::make_unique<ConfigGroup>();
        group->name.assign(StoredName(name));
        groups_.push_back(std::move(group));
        try {
            index_.Insert(*groups_.back());
        } catch (const std::bad_alloc&) {
            groups_.pop_back();
            throw;
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return groups_.back().get();
}

bool ConfigTree::DeleteGroup(ConfigGroup* group)
{
    Lock lock(mutex_);
    const auto found = std::find_if(groups_.begin(), groups_.end(),
                                    [group](const auto& owned) { return owned.get() == group; });
    if (group == nullptr || found == groups_.end())
        return false;
    index_.Erase(*group);
    groups_.erase(found);
    return true;
}

bool ConfigTree::DeleteGroup(std::string_view name)
{
    Lock lock(mutex_);
    ConfigGroup* group = FindGroup(name);
    return group != nullptr && DeleteGroup(group);
}

// Iterates groups_ itself, without a copy. The recursive lock does not stop the same thread, so a
// callback that added or deleted a group would break the running loop.
void ConfigTree::ForEachGroup(const std::function<void(const ConfigGroup&)>& visit) const
{
    Lock lock(mutex_);
    for (const auto& group : groups_)
        visit(*group);
}

std::vector<std::string> ConfigTree::GroupNames() const
{
    Lock lock(mutex_);
    std::vector<std::string> names;
    names.reserve(groups_.size());
    for (const auto& group : groups_)
        names.push_back(group->name);
    return names;
}

// The entry lives inside its group's vector: adding another entry to that group can move it, so
// the pointer must not be kept across a SetValue.
const ConfigEntry* ConfigTree::FindEntry(const ConfigGroup* group, std::string_view name) const
{
    Lock lock(mutex_);
    // The cast only lets const and mutable callers share FindEntryIn; nothing is changed here and
    // the result is const again.
    auto* target = const_cast<ConfigGroup*>(group ? group : FindUnnamedGroup());
    return target ? FindEntryIn(*target, StoredName(name)) : nullptr;
}

bool ConfigTree::SetValue(ConfigGroup* group, std::string_view name, std::uint32_t kind,
                          std::uint32_t length, const void* source)
{
    Lock lock(mutex_);
    ConfigGroup* target = group ? group : FindUnnamedGroup();
    if (target == nullptr)
        return false;
    name = StoredName(name);
    ConfigEntry* entry = FindEntryIn(*target, name);
    // Everything that can run out of memory happens before the tree changes.
    std::string spelling;
    // Name and block are copied before the entry is touched, so either may view the entry's own
    // old contents.
    std::string block;
    try {
        spelling.assign(name);
        if (length > 0 && source != nullptr)
            block.assign(static_cast<const char*>(source), length);
        else if (length > 0)
            block.assign(length, '\0');
        // The last step that can throw. Were it placed before the copies, a failed copy would
        // leave a nameless entry behind.
        if (entry == nullptr)
            entry = &target->entries.emplace_back();
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The swaps cannot fail; the old contents leave in the locals and are freed on return.
    entry->name.swap(spelling);
    entry->kind = kind;
    // Clears what an earlier Number left. A Number with a block also keeps 0 here, since GetNumber
    // converts the block instead.
    entry->number = 0;
    if (length == 0 && kind == Kind(ValueKind::Number) && source != nullptr)
        std::memcpy(&entry->number, source, sizeof entry->number);
    entry->block.swap(block);
    return true;
}

bool ConfigTree::SetNumber(ConfigGroup* group, std::string_view name, std::uint32_t value)
{
    // Length 0 tells SetValue to read the four bytes of value into the entry's number rather than
    // make a block.
    return SetValue(group, name, Kind(ValueKind::Number), 0, &value);
}

bool ConfigTree::SetNumber(std::string_view group, std::string_view name, std::uint32_t value)
{
    Lock lock(mutex_);
    ConfigGroup* target = GetGroup(group);
    // If the set fails, a group that GetGroup has just created stays, empty.
    return target != nullptr && SetNumber(target, name, value);
}

bool ConfigTree::SetString(ConfigGroup* group, std::string_view name, const char* text)
{
    if (text == nullptr)
        return false;
    const std::size_t length = std::strlen(text);
    // The length is stored in 32 bits: without this check 4294967296 bytes would be cast to 0 and
    // stored as an empty text.
    if (length > UINT32_MAX)
        return false;
    return SetValue(group, name, Kind(ValueKind::String), static_cast<std::uint32_t>(length), text);
}

bool ConfigTree::SetString(std::string_view group, std::string_view name, const char* text)
{
    // Must come before the conversion below, because building a string_view from a null pointer is
    // undefined.
    if (text == nullptr)
        return false;
    return SetString(group, name, std::string_view(text));
}

// Zero bytes inside the view are stored and counted, though GetString into a std::string stops at
// the first one. An empty view stores an entry with an empty block.
bool ConfigTree::SetString(std::string_view group, std::string_view name, std::string_view text)
{
    if (text.size() > UINT32_MAX)
        return false;
    Lock lock(mutex_);
    ConfigGroup* target = GetGroup(group);
    return target != nullptr && SetValue(target, name, Kind(ValueKind::String),
                                         static_cast<std::uint32_t>(text.size()), text.data());
}

bool ConfigTree::SetBinary(ConfigGroup* group, std::string_view name, const void* bytes,
                           std::uint32_t length)
{
    if (bytes == nullptr || length == 0)
        return false;
    return SetValue(group, name, Kind(ValueKind::Binary), length, bytes);
}

bool ConfigTree::SetBinary(std::string_view group, std::string_view name, const void* bytes,
                           std::uint32_t length)
{
    // Checked before GetGroup, so that a refused call does not create the group.
    if (bytes == nullptr || length == 0)
        return false;
    Lock lock(mutex_);
    ConfigGroup* target = GetGroup(group);
    return target != nullptr && SetBinary(target, name, bytes, length);
}

std::uint32_t ConfigTree::ParseUnsigned(std::string_view text)
{
    return ConfigText::ParseUnsigned(text);
}


// A Number read with a "=>" block has no number of its own: its block is converted like any
// other kind's, so the value read matches the text that is written back.
bool ConfigTree::GetNumber(const ConfigGroup* group, std::string_view name,
                           std::uint32_t& out) const
{
    Lock lock(mutex_);
    const ConfigEntry* entry = FindEntry(group, name);
    if (entry == nullptr)
        return false;
    // The kind does not matter when there is a block: a String "42" reads as 42. An empty String
    // reads as 0 and still succeeds; only a missing entry fails, leaving out untouched.
    if (!entry->block.empty())
        out = ParseUnsigned(entry->block);
    else
        out = entry->kind == Kind(ValueKind::Number) ? entry->number : 0;
    return true;
}

bool ConfigTree::GetNumber(std::string_view group, std::string_view name,
                           std::uint32_t& out) const
{
    Lock lock(mutex_);
    const ConfigGroup* target = FindGroup(group);
    // The null test is needed: a null handle would make the other overload search the unnamed
    // group instead.
    return target != nullptr && GetNumber(target, name, out);
}

bool ConfigTree::GetString(const ConfigGroup* group, std::string_view name, char* buffer,
                           std::size_t capacity) const
{
    if (buffer == nullptr || capacity == 0)
        return false;
    Lock lock(mutex_);
    const ConfigEntry* entry = FindEntry(group, name);
    if (entry == nullptr ||
        (entry->kind != Kind(ValueKind::String) && entry->kind != Kind(ValueKind::Untyped)))
        return false;
    // Leaves room for the terminator: a block of 10 bytes and a capacity of 8 copy 7 bytes and put
    // the zero at index 7.
    const std::size_t count = std::min(entry->block.size(), capacity - 1);
    std::memcpy(buffer, entry->block.data(), count);
    buffer[count] = '\0';
    return true;
}

bool ConfigTree::GetString(std::string_view group, std::string_view name, char* buffer,
                           std::size_t capacity) const
{
    Lock lock(mutex_);
    const ConfigGroup* target = FindGroup(group);
    return target != nullptr && GetString(target, name, buffer, capacity);
}

// The text a caller of the buffer form would see: at most capacity - 1 bytes, ending at the
// first zero byte of the block.
bool ConfigTree::GetString(std::string_view group, std::string_view name, std::string& out,
                           std::size_t capacity) const
{
    if (capacity == 0)
        return false;
    Lock lock(mutex_);
    const ConfigGroup* target = FindGroup(group);
    // FindEntry is skipped for a missing group, as it would take null for the unnamed group.
    const ConfigEntry* entry = target ? FindEntry(target, name) : nullptr;
    if (entry == nullptr ||
        (entry->kind != Kind(ValueKind::String) && entry->kind != Kind(ValueKind::Untyped)))
        return false;
    std::string_view text(entry->block);
    // Without a zero byte find gives npos, the largest size, so capacity - 1 decides. With
    // capacity 1024 and the block "ab\0cd" the result is min(1023, 2), two bytes.
    text = text.substr(0, std::min(capacity - 1, text.find('\0')));
    out.assign(text);
    return true;
}

bool ConfigTree::GetBinary(const ConfigGroup* group, std::string_view name, void* buffer,
                           std::size_t capacity) const
{
    Lock lock(mutex_);
    const ConfigEntry* entry = FindEntry(group, name);
    if (entry == nullptr || entry->block.empty() ||
        (entry->kind != Kind(ValueKind::Binary) && entry->kind != Kind(ValueKind::Untyped)))
        return false;
    // A null buffer with capacity 0 passes: the call then copies nothing and only tells whether a
    // block is there.
    if (buffer == nullptr && capacity > 0)
        return false;
    // The block's terminating zero byte is copied too when there is room for it.
    const std::size_t length = entry->block.size();
    // A block of 16 bytes gives 17 bytes for capacity 32, but 16 for capacity 16. A short buffer
    // is filled and the call still succeeds, so GetEntrySize is the way to notice a cut.
    const std::size_t count = length < capacity ? length + 1 : capacity;
    if (count > 0)
        std::memcpy(buffer, entry->block.c_str(), count);
    return true;
}

bool ConfigTree::GetBinary(std::string_view group, std::string_view name, void* buffer,
                           std::size_t capacity) const
{
    Lock lock(mutex_);
    const ConfigGroup* target = FindGroup(group);
    return target != nullptr && GetBinary(target, name, buffer, capacity);
}

bool ConfigTree::GetBinary(std::string_view group, std::string_view name, std::string& out) const
{
    Lock lock(mutex_);
    const ConfigGroup* target = FindGroup(group);
    const ConfigEntry* entry = target ? FindEntry(target, name) : nullptr;
    if (entry == nullptr || entry->block.empty() ||
        (entry->kind != Kind(ValueKind::Binary) && entry->kind != Kind(ValueKind::Untyped)))
        return false;
    out = entry->block;
    return true;
}

std::uint32_t ConfigTree::GetEntrySize(std::string_view group, std::string_view name) const
{
    Lock lock(mutex_);
    const ConfigGroup* target = FindGroup(group);
    const ConfigEntry* entry = target ? FindEntry(target, name) : nullptr;
    // 0 stands both for a missing entry and for one without a block, such as a Number set by
    // SetNumber.
    return entry ? entry->Length() : 0;
}

const std::string* ConfigTree::GetEntryData(std::string_view group, std::string_view name) const
{
    Lock lock(mutex_);
    const ConfigGroup* target = FindGroup(group);
    const ConfigEntry* entry = target ? FindEntry(target, name) : nullptr;
    // Null means a missing entry; an entry without a block gives a pointer to an empty string. The
    // lock ends on return and does not cover later reads through the pointer.
    return entry ? &entry->block : nullptr;
}

}  // namespace stillwave
