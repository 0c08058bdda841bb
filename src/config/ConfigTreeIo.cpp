#include "config/ConfigTree.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "config/ConfigFile.h"
#include "config/ConfigParser.h"
#include "config/ConfigText.h"
#include "config/ProfileCipher.h"

// Reading and writing the whole tree: configuration text in memory, and files on disk with the
// optional cipher.

namespace stillwave {

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;
}  // namespace

bool ConfigTree::Load(const std::string& path, bool merge)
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
        ConfigParser(*this).Parse(data);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool ConfigTree::Save(const std::string& path, FileMode mode) const
{
    Lock lock(mutex_);
    const std::string& target = path.empty() ? fileName_ : path;
    if (target.empty())
        return false;
    try {
        std::string text = Serialize();
        if (!fileKey_.empty())
            ProfileCipher(fileKey_).Apply(text);
        const auto access = mode == FileMode::Private ? ConfigFile::Access::OwnerOnly
                                                      : ConfigFile::Access::Shared;
        return ConfigFile::WriteAll(target, text, access);
    } catch (const std::bad_alloc&) {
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

bool ConfigTree::Parse(const char* text, std::size_t length, bool merge)
{
    Lock lock(mutex_);
    if (text == nullptr || length == 0)
        return false;
    if (!merge)
        Clear();
    try {
        ConfigParser(*this).Parse(std::string_view(text, length));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace stillwave
