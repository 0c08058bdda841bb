#pragma once

#include <string>
#include <string_view>

namespace stillwave {

// A remote folder and a name under it, joined with "/": the leading "/" and "\" of `name` are
// dropped, one "/" goes between unless `folder` is empty or already ends in a separator, and
// every trailing separator of the result is removed. ("webcam", "webcam.jpg") gives
// "webcam/webcam.jpg"; an empty folder gives the name alone.
std::string JoinRemotePath(std::string_view folder, std::string_view name);

}  // namespace stillwave
