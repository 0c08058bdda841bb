#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace stillwave {

// A remote folder and a name under it, joined with "/": the leading "/" and "\" of `name` are
// dropped, one "/" goes between unless `folder` is empty or already ends in a separator, and
// every trailing separator of the result is removed. ("webcam", "webcam.jpg") gives
// "webcam/webcam.jpg"; an empty folder gives the name alone.
std::string JoinRemotePath(std::string_view folder, std::string_view name);

// Every folder from the top down to `folder` itself, each as a path a server can be told:
// "a/b/c" gives "a", "a/b", "a/b/c"; "/www/cam" gives "/www", "/www/cam". Empty levels ("a//b",
// a trailing separator) name no folder of their own.
std::vector<std::string> RemoteFolderLevels(std::string_view folder);

}  // namespace stillwave
