#include "platform/EmptyFolder.h"

#include "platform/FileDescriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace stillwave {
namespace {

// How deep folders may nest before the rest is left alone: a bound on the recursion, far past
// anything a generated site holds.
constexpr int kMaxDepth = 64;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct Outcome {
    int firstError = 0;
    void Fail(int error)
    {
        if (firstError == 0)
            firstError = error;
    }
};

std::vector<std::string> EntryNames(int folderFd, Outcome& outcome)
{
    std::vector<std::string> names;
    // fdopendir takes the descriptor over; it gets a duplicate so the caller's stays open.
    const int listFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (listFd < 0) {
        outcome.Fail(errno);
        return names;
    }
    DIR* listing = ::fdopendir(listFd);
    if (!listing) {
        outcome.Fail(errno);
        ::close(listFd);
        return names;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    return names;
}

void EmptyOpenFolder(int folderFd, int depth, Outcome& outcome)
{
    for (const std::string& name : EntryNames(folderFd, outcome)) {
        struct stat info;
        if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                outcome.Fail(errno);
            continue;
        }
        if (!S_ISDIR(info.st_mode)) {
            if (::unlinkat(folderFd, name.c_str(), 0) != 0 && errno != ENOENT)
                outcome.Fail(errno);
            continue;
        }
        if (depth >= kMaxDepth) {
            outcome.Fail(ELOOP);
            continue;
        }
        {
            FileDescriptor child(::openat(folderFd, name.c_str(), kFolderFlags));
            if (child.Get() < 0) {
                outcome.Fail(errno);
                continue;
            }
            EmptyOpenFolder(child.Get(), depth + 1, outcome);
        }
        if (::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            outcome.Fail(errno);
    }
}

}  // namespace

bool EmptyFolder(const std::string& folder, std::string* reason)
{
    Outcome outcome;
    FileDescriptor folderFd(OpenRetrying(folder.c_str(), kFolderFlags));
    if (folderFd.Get() < 0)
        outcome.Fail(errno);
    else
        EmptyOpenFolder(folderFd.Get(), 0, outcome);
    if (outcome.firstError != 0 && reason)
        *reason = std::strerror(outcome.firstError);
    return outcome.firstError == 0;
}

}  // namespace stillwave
