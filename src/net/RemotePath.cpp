#include "net/RemotePath.h"

namespace stillwave {
namespace {

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

}  // namespace

std::string JoinRemotePath(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    while (!name.empty() && IsSeparator(name.front()))
        name.remove_prefix(1);
    if (!name.empty()) {
        if (!path.empty() && !IsSeparator(path.back()))
            path += '/';
        path += name;
    }
    while (!path.empty() && IsSeparator(path.back()))
        path.pop_back();
    return path;
}

std::vector<std::string> RemoteFolderLevels(std::string_view folder)
{
    std::vector<std::string> levels;
    for (std::size_t end = 0; end < folder.size(); ++end) {
        const bool lastOfLevel = !IsSeparator(folder[end]) &&
                                 (end + 1 == folder.size() || IsSeparator(folder[end + 1]));
        if (lastOfLevel)
            levels.emplace_back(folder.substr(0, end + 1));
    }
    return levels;
}

}  // namespace stillwave
