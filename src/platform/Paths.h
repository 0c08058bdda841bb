#pragma once

#include <string>

namespace stillwave {

// Joins a folder and a file name with one "/".
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace stillwave
