#pragma once

#include <string>
#include <string_view>

namespace stillwave {

// Whole-file reads and writes for configuration files, over POSIX calls.
class ConfigFile {
public:
    enum class Access { Shared, OwnerOnly };

    // Reads the whole file in one buffer. Fails when the file cannot be opened, is empty, or
    // gives fewer bytes than its size.
    static bool ReadAll(const std::string& path, std::string& out);

    // Creates the file or truncates an existing one, then writes all bytes. Shared files get
    // 0666 less the umask. OwnerOnly files are set to 0600 before anything is written, whether
    // they are new or replaced; when that cannot be done nothing is written and the call fails.
    // On a failed write the bytes already written stay in the file.
    static bool WriteAll(const std::string& path, std::string_view bytes, Access access);
};

}  // namespace stillwave
