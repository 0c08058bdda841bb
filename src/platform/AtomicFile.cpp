#include "platform/AtomicFile.h"

#include "platform/FileDescriptor.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace stillwave {

namespace {

std::atomic<AtomicFile::FaultHook> faultHook{nullptr};

// Runs before each step; a hook that refuses the step makes it fail with EIO.
bool StepAllowed(AtomicFile::Step step)
{
    const AtomicFile::FaultHook hook = faultHook.load();
    if (hook == nullptr || hook(step))
        return true;
    errno = EIO;
    return false;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Temporaries are named "<prefix><process id>-<counter><suffix>".
constexpr std::string_view kTemporaryPrefix = ".stillwave-";
constexpr std::string_view kTemporarySuffix = ".tmp";

// A hidden name in the folder of `path` (so the rename stays on one file system) that no other
// write in this or another process uses. Kept short: `path` may already be near the name limit.
std::string TemporaryName(const std::string& path)
{
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    return folder + std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-" +
           std::to_string(counter++) + std::string(kTemporarySuffix);
}

bool AllDigits(std::string_view text)
{
    return !text.empty() && text.size() <= 10 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The process that made a temporary of this name; 0 when TemporaryName makes no such name.
pid_t TemporaryOwner(std::string_view name)
{
    if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix))
        return 0;
    name.remove_prefix(kTemporaryPrefix.size());
    name.remove_suffix(kTemporarySuffix.size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos || !AllDigits(name.substr(0, dash)) ||
        !AllDigits(name.substr(dash + 1)))
        return 0;
    const unsigned long long pid = std::stoull(std::string(name.substr(0, dash)));
    return pid > 0 && pid <= static_cast<unsigned long long>(INT_MAX) ? static_cast<pid_t>(pid)
                                                                     : 0;
}

// EPERM: it runs, under another user.
bool ProcessRuns(pid_t pid)
{
    return pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH;
}

bool WriteEvery(int fd, std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return false;
        if (put == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// `folderFd` is AT_FDCWD for a path, else the open folder `path` is a plain name in.
int CreateTemporary(int folderFd, const std::string& path, AtomicFile::Access access,
                    std::string& temporary)
{
    const mode_t mode = access == AtomicFile::Access::OwnerOnly ? 0600 : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = TemporaryName(path);
        int fd;
        do {
            fd = ::openat(folderFd, temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The rename is only durable once the folder's entry is on disk. Some file systems refuse to
// sync a folder; the file itself is complete by then, so that is not a failure.
void SyncFolder(const std::string& path)
{
    FileDescriptor folder(OpenRetrying(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0)
        ::fsync(folder.Get());
}

bool WriteIn(int folderFd, const std::string& path, std::string_view bytes,
             AtomicFile::Access access, std::string* reason)
{
    using Step = AtomicFile::Step;
    std::string temporary;
    const int fd =
        StepAllowed(Step::Create) ? CreateTemporary(folderFd, path, access, temporary) : -1;
    if (fd < 0) {
        if (reason)
            *reason = SystemErrorText(errno);
        return false;
    }
    FileDescriptor file(fd);
    bool ok = StepAllowed(Step::Write) && WriteEvery(file.Get(), bytes);
    ok = ok && StepAllowed(Step::Sync) && ::fsync(file.Get()) == 0;
    // A close can report a delayed write error; the new file is then not trusted.
    ok = StepAllowed(Step::Close) && file.Close() && ok;
    ok = ok && StepAllowed(Step::Rename) &&
         ::renameat(folderFd, temporary.c_str(), folderFd, path.c_str()) == 0;
    if (!ok) {
        const int error = errno;
        ::unlinkat(folderFd, temporary.c_str(), 0);
        if (reason)
            *reason = SystemErrorText(error);
        return false;
    }
    if (folderFd == AT_FDCWD)
        SyncFolder(path);
    else
        ::fsync(folderFd);
    return true;
}

}  // namespace

bool AtomicFile::Write(const std::string& path, std::string_view bytes, Access access,
                       std::string* reason)
{
    return WriteIn(AT_FDCWD, path, bytes, access, reason);
}

bool AtomicFile::WriteAt(int folderFd, const std::string& name, std::string_view bytes,
                         Access access, std::string* reason)
{
    if (name.empty() || name.find('/') != std::string::npos) {
        if (reason)
            *reason = SystemErrorText(EINVAL);
        return false;
    }
    return WriteIn(folderFd, name, bytes, access, reason);
}

std::string AtomicFile::TemporaryPathFor(const std::string& path)
{
    return TemporaryName(path);
}

std::size_t AtomicFile::RemoveStaleTemporaries(const std::string& folder)
{
    FileDescriptor fd(OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.Get() >= 0 ? RemoveStaleTemporariesAt(fd.Get()) : 0;
}

std::size_t AtomicFile::RemoveStaleTemporariesAt(int folderFd)
{
    // fdopendir takes the descriptor over; it gets a duplicate so the caller's stays open.
    const int fd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    DIR* entries = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (entries == nullptr) {
        if (fd >= 0)
            ::close(fd);
        return 0;
    }
    // The duplicate shares its position with the caller's descriptor: from the start.
    ::rewinddir(entries);
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(entries)) {
        const pid_t owner = TemporaryOwner(entry->d_name);
        struct stat info {};
        // Only a file a write made: never a link or a folder, whatever its name.
        if (owner != 0 && !ProcessRuns(owner) &&
            ::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && ::unlinkat(fd, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(entries);  // closes fd too
    return removed;
}

void AtomicFile::SetFaultHookForTesting(FaultHook hook)
{
    faultHook.store(hook);
}

}  // namespace stillwave
