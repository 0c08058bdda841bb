#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "config/ConfigGroupIndex.h"

namespace stillwave {

// Kinds of entry values. The kind is stored as an unsigned 32-bit number: other values read from
// a file are kept as read and written back unchanged.
enum class ValueKind : std::uint32_t { Untyped = 0, Number = 1, String = 2, Binary = 3 };

struct ConfigEntry {
    std::string name;              // at most 1023 bytes, no zero bytes
    std::uint32_t kind = 0;        // a ValueKind, or any number read from a file
    std::uint32_t number = 0;      // the value of a Number entry without a block
    std::string block;             // the value block; its size is the entry's length. std::string
                                   // keeps the uncounted terminating zero byte after it.
    std::uint32_t Length() const { return static_cast<std::uint32_t>(block.size()); }
};

struct ConfigGroup {
    std::string name;              // empty: the unnamed group
    std::vector<ConfigEntry> entries;
};

// Ordered groups of named, typed entries, read and written as configuration text, on disk
// optionally through the keystream cipher keyed by FileKey. Names compare case-insensitively
// (ASCII letters only). Groups are found through an index, in constant time whatever their
// number; entries by a scan of their group (a few hundred at most in the profile's largest). Every operation takes the tree's lock for its whole duration, so one tree
// may be shared between threads; getters copy values out.
//
// Group handles stay valid until their group is deleted or the tree is cleared or replaced.
class ConfigTree {
public:
    static constexpr std::size_t kMaxName = 1023;

    enum class FileMode { Shared, Private };  // Private: owner read/write only (0600)
    // What a damaged text does to a load: Skip reads every line it can, as the format's own rule
    // says; Fail makes the whole load fail (and a replacing load leaves the tree empty), so that
    // a caller holding a backup can turn to it. Damaged: bytes that no rule of the format
    // accepts, or a last line cut off without its line end.
    enum class Damage { Skip, Fail };

    ConfigTree() = default;
    ConfigTree(const ConfigTree&) = delete;
    ConfigTree& operator=(const ConfigTree&) = delete;

    void Clear();  // keeps FileKey
    void SetFileKey(std::string_view key);  // at most 1023 bytes kept
    std::string FileKey() const;
    std::string FileName() const;  // the remembered file name

    // Groups. A missing name (FindGroup()) means the unnamed group.
    ConfigGroup* FindGroup(std::string_view name) const;
    ConfigGroup* FindUnnamedGroup() const { return FindGroup(std::string_view()); }
    ConfigGroup* GetGroup(std::string_view name);  // finds or appends
    // A null handle fails here rather than meaning the unnamed group, so deleting the result of
    // a FindGroup that found nothing cannot remove another group.
    bool DeleteGroup(ConfigGroup* group);
    bool DeleteGroup(std::string_view name);

    // Enumeration in order, under the lock. The callbacks must not call back into the tree.
    void ForEachGroup(const std::function<void(const ConfigGroup&)>& visit) const;
    std::vector<std::string> GroupNames() const;

    const ConfigEntry* FindEntry(const ConfigGroup* group, std::string_view name) const;

    // Without a group (nullptr) the unnamed group is used, and the call fails when it is missing.
    // Names end at a zero byte and are cut to kMaxName bytes. With length > 0 the block is a copy
    // of length bytes from source (zeros without a source). With length 0 a Number reads its
    // value from source as a std::uint32_t (0 without a source); other kinds hold no value.
    // Setting an existing entry keeps its place and takes the new spelling of its name.
    bool SetValue(ConfigGroup* group, std::string_view name, std::uint32_t kind,
                  std::uint32_t length, const void* source);
    bool SetNumber(ConfigGroup* group, std::string_view name, std::uint32_t value);
    bool SetNumber(std::string_view group, std::string_view name, std::uint32_t value);
    bool SetString(ConfigGroup* group, std::string_view name, const char* text);
    bool SetString(std::string_view group, std::string_view name, const char* text);
    bool SetString(std::string_view group, std::string_view name, std::string_view text);
    bool SetBinary(ConfigGroup* group, std::string_view name, const void* bytes,
                   std::uint32_t length);
    bool SetBinary(std::string_view group, std::string_view name, const void* bytes,
                   std::uint32_t length);

    bool GetNumber(const ConfigGroup* group, std::string_view name, std::uint32_t& out) const;
    bool GetNumber(std::string_view group, std::string_view name, std::uint32_t& out) const;
    // Copies at most capacity - 1 bytes and always terminates the text.
    bool GetString(const ConfigGroup* group, std::string_view name, char* buffer,
                   std::size_t capacity) const;
    bool GetString(std::string_view group, std::string_view name, char* buffer,
                   std::size_t capacity) const;
    // The same rule with the customary capacity of 1024 (so at most 1023 bytes); the text also
    // ends at the block's first zero byte, as the buffer form's reader would see it.
    bool GetString(std::string_view group, std::string_view name, std::string& out,
                   std::size_t capacity = 1024) const;
    // Copies length + 1 bytes when length < capacity, else exactly capacity bytes.
    bool GetBinary(const ConfigGroup* group, std::string_view name, void* buffer,
                   std::size_t capacity) const;
    bool GetBinary(std::string_view group, std::string_view name, void* buffer,
                   std::size_t capacity) const;
    // The whole block (kinds Binary and Untyped with a block).
    bool GetBinary(std::string_view group, std::string_view name, std::string& out) const;

    std::uint32_t GetEntrySize(std::string_view group, std::string_view name) const;
    // A view into the tree: valid until the entry changes; user-interface thread only.
    const std::string* GetEntryData(std::string_view group, std::string_view name) const;

    bool Load(const std::string& path, bool merge = false, Damage damage = Damage::Skip);
    // Writes the file atomically (the old content stays whole until the new one is on disk).
    // On failure `reason` (when given) holds the system's text for the error.
    bool Save(const std::string& path = std::string(), FileMode mode = FileMode::Shared,
              std::string* reason = nullptr) const;

    // Without a buffer, returns the bytes the text needs; with one, writes at most capacity bytes.
    std::size_t Serialize(char* buffer, std::size_t capacity) const;
    std::string Serialize() const;
    bool Parse(const char* text, std::size_t length, bool merge = false,
               Damage damage = Damage::Skip);
    bool Parse(std::string_view text, bool merge = false, Damage damage = Damage::Skip)
    {
        return Parse(text.data(), text.size(), merge, damage);
    }

    // Unsigned decimal conversion shared by GetNumber and "=#" values: leading blanks and a sign
    // are allowed, conversion stops at the first non-digit, values past 4294967295 saturate;
    // a "-" gives the 32-bit pattern of the negative value, as strtoul does ("-1" is 4294967295).
    static std::uint32_t ParseUnsigned(std::string_view text);

private:
    bool ParseText(std::string_view text, bool merge, Damage damage);
    void ClearGroups();

    // Implementation helpers live in ConfigTree.cpp.
    mutable std::recursive_mutex mutex_;
    std::vector<std::unique_ptr<ConfigGroup>> groups_;
    ConfigGroupIndex index_;  // every group of groups_, by name
    std::string fileKey_;
    std::string fileName_;
};

}  // namespace stillwave
