#include "config/ConfigTree.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "config/ConfigFile.h"
#include "platform/AtomicFile.h"
#include "config/ConfigParser.h"
#include "config/ConfigText.h"
#include "config/ProfileCipher.h"

// Reading and writing the whole tree: configuration text in memory, and files on disk with the
// optional cipher.

namespace stillwave {

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;
}  // namespace

bool ConfigTree::Load(const std::string& path, bool merge, Damage damage)
{
    Lock lock(mutex_);
    if (path.empty())
        return false;
    if (!merge) {
        Clear();
        fileName_ = path;  // kept even when the load fails, so a later Save goes there
    }
    try {
        std::string data;
        if (!ConfigFile::ReadAll(path, data))
            return false;
        if (!fileKey_.empty())
            ProfileCipher(fileKey_).Apply(data);
        return ParseText(data, merge, damage);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool ConfigTree::Save(const std::string& path, FileMode mode, std::string* reason) const
{
    Lock lock(mutex_);
    const std::string& target = path.empty() ? fileName_ : path;
    if (target.empty())
        return false;
    try {
        std::string text = Serialize();
        if (!fileKey_.empty())
            ProfileCipher(fileKey_).Apply(text);
        const auto access = mode == FileMode::Private ? AtomicFile::Access::OwnerOnly
                                                      : AtomicFile::Access::Shared;
        return AtomicFile::Write(target, text, access, reason);
    } catch (const std::bad_alloc&) {
        if (reason)
            *reason = "Out of memory";
        return false;
    }
}

std::size_t ConfigTree::Serialize(char* buffer, std::size_t capacity) const
{
    Lock lock(mutex_);
    try {
        const std::string text = Serialize();
        if (buffer == nullptr)
            return text.size();
        // Cutting every piece to the space left is the same as cutting the whole text once.
        const std::size_t count = std::min(capacity, text.size());
        std::memcpy(buffer, text.data(), count);
        return count;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

std::string ConfigTree::Serialize() const
{
    Lock lock(mutex_);
    std::string text;
    ConfigText::AppendFileHeader(text);
    for (const auto& group : groups_)
        ConfigText::AppendGroup(*group, text);
    return text;
}

bool ConfigTree::Parse(const char* text, std::size_t length, bool merge, Damage damage)
{
    Lock lock(mutex_);
    if (text == nullptr || length == 0)
        return false;
    if (!merge)
        Clear();
    try {
        return ParseText(std::string_view(text, length), merge, damage);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Caller holds the lock and has cleared the tree when replacing it.
bool ConfigTree::ParseText(std::string_view text, bool merge, Damage damage)
{
    if (damage == Damage::Skip) {
        ConfigParser(*this).Parse(text);
        return true;
    }
    if (!merge) {
        if (ConfigParser(*this).Parse(text))
            return true;
        ClearGroups();  // nothing of a damaged text stays; the remembered name does
        return false;
    }
    // A merge must not leave half of a damaged text behind: it is read into a tree of its own.
    ConfigTree incoming;
    if (!ConfigParser(incoming).Parse(text))
        return false;
    ConfigParser(*this).Parse(text);
    return true;
}

}  // namespace stillwave
