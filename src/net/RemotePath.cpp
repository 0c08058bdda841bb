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

}  // namespace stillwave
