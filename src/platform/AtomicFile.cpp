#include "platform/AtomicFile.h"

#include "platform/FileDescriptor.h"
#include "platform/SystemError.h"

#include <atomic>
#include <cerrno>
#include <cstring>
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

// A hidden name in the folder of `path` (so the rename stays on one file system) that no other
// write in this or another process uses. Kept short: `path` may already be near the name limit.
std::string TemporaryName(const std::string& path)
{
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    return folder + ".stillwave-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
           ".tmp";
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

int CreateTemporary(const std::string& path, AtomicFile::Access access, std::string& temporary)
{
    const mode_t mode = access == AtomicFile::Access::OwnerOnly ? 0600 : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = TemporaryName(path);
        const int fd =
            OpenRetrying(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         mode);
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

}  // namespace

bool AtomicFile::Write(const std::string& path, std::string_view bytes, Access access,
                       std::string* reason)
{
    std::string temporary;
    const int fd = StepAllowed(Step::Create) ? CreateTemporary(path, access, temporary) : -1;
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
    ok = ok && StepAllowed(Step::Rename) && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        const int error = errno;
        ::unlink(temporary.c_str());
        if (reason)
            *reason = SystemErrorText(error);
        return false;
    }
    SyncFolder(path);
    return true;
}

void AtomicFile::SetFaultHookForTesting(FaultHook hook)
{
    faultHook.store(hook);
}

}  // namespace stillwave
