#include "app/AppFolders.h"

#include "BuildConfig.h"
#include "platform/AtomicFile.h"
#include "platform/SystemError.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace stillwave {
namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

std::string AppFolders::ProgramFolder()
{
    std::string folder = Environment("STILLWAVE_HOME");
    if (!folder.empty())
        return folder;
    std::string data = Environment("XDG_DATA_HOME");
    if (data.empty()) {
        const std::string home = Environment("HOME");
        data = (home.empty() ? std::string(".") : home) + "/.local/share";
    }
    return JoinPath(data, "orvello-stillwave");
}

bool AppFolders::EnsureProgramFolder(const std::string& folder)
{
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) {
        RemoveStaleTemporaries(folder);
        return true;
    }
    if (!std::filesystem::create_directories(folder, error))
        return false;
    chmod(folder.c_str(), 0700);
    return true;
}

void AppFolders::RemoveStaleTemporaries(const std::string& folder)
{
    // The program writes into its folder and into folders of its own there ("Sample", say); a
    // folder reached through a link is someone else's.
    AtomicFile::RemoveStaleTemporaries(folder);
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code kindError;
        if (it->symlink_status(kindError).type() == std::filesystem::file_type::directory)
            AtomicFile::RemoveStaleTemporaries(it->path().string());
    }
}

std::string AppFolders::WriteProblem(const std::string& folder)
{
    // AT_EACCESS: the rights the process writes with; a read-only mount fails even for root.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0)
        return std::string();
    return SystemErrorText(errno);
}

std::string AppFolders::DataFolder(const std::string& executableFolder)
{
    std::error_code error;
    if (std::filesystem::is_directory(JoinPath(executableFolder, "HTML Schemes"), error))
        return executableFolder;
    // Taken from where the executable is, not from the prefix it was built for, so an installed
    // tree works wherever it was installed or unpacked.
    return (std::filesystem::path(executableFolder) / build::kDataFolderFromExecutable)
        .lexically_normal()
        .string();
}

}  // namespace stillwave
