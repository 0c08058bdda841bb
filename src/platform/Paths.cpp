/*
 * Joins path text without consulting the file system.
 */
#include "platform/Paths.h"

namespace stillwave {

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    // Thus "/" and "a" give "/a".
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

}  // namespace stillwave
