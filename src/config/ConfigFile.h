#pragma once

#include <string>

namespace stillwave {

// Whole-file reads for configuration files, over POSIX calls. Writes go through AtomicFile.
class ConfigFile {
public:
    // Reads the whole file in one buffer. Fails when the file cannot be opened, is empty, or
    // gives fewer bytes than its size.
    static bool ReadAll(const std::string& path, std::string& out);
};

}  // namespace stillwave
