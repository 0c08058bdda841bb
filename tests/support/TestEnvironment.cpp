#include "support/TestEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace stillwave::test {

void PrepareIsolatedEnvironment()
{
    // One private folder per test process, removed when the process ends.
    std::string base = (std::filesystem::temp_directory_path() / "stillwave-env-XXXXXX").string();
    if (!mkdtemp(base.data()))
        std::abort();
    for (const char* name : {"home", "config", "data", "runtime"})
        std::filesystem::create_directories(base + "/" + name);
    chmod((base + "/runtime").c_str(), 0700);
    setenv("STILLWAVE_HOME", (base + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (base + "/runtime").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static std::string removeAtExit;
    removeAtExit = base;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(removeAtExit, ignored);
    });
}

}  // namespace stillwave::test
