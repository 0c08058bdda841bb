#include "log/LogFile.h"

#include "platform/FileDescriptor.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace stillwave {

namespace {

std::atomic<LogFile::WriteHook> writeHook{nullptr};

// A regular file reached by no other name: writing it can neither wait for a reader nor change
// a file elsewhere.
bool IsOwnFile(const struct stat& info)
{
    return S_ISREG(info.st_mode) && info.st_nlink == 1;
}

// O_NONBLOCK and O_NOCTTY: whatever was planted between the check and the open (a FIFO, a
// terminal) must not stall start-up or become the program's terminal; the fstat then refuses
// it. Once the file is known to be regular it is made blocking again for ordinary writes.
int OpenEmpty(const std::string& path)
{
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    for (int attempt = 0; attempt < 2; ++attempt) {
        struct stat seen {};
        // A folder is never removed: unlink fails on it and the log runs without a file.
        if (::lstat(path.c_str(), &seen) == 0 && !IsOwnFile(seen) && ::unlink(path.c_str()) != 0)
            return -1;
        FileDescriptor file(OpenRetrying(path.c_str(), flags, 0666));
        if (file.Get() < 0) {
            if (errno == ELOOP || errno == ENXIO)
                continue;  // replaced by a link or a FIFO since the check
            return -1;
        }
        struct stat opened {};
        if (::fstat(file.Get(), &opened) != 0 || !IsOwnFile(opened))
            continue;
        if (::ftruncate(file.Get(), 0) != 0)
            return -1;
        ::fcntl(file.Get(), F_SETFL, ::fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);
        return file.Release();
    }
    return -1;
}

bool WriteEvery(int fd, std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (const LogFile::WriteHook hook = writeHook.load())
            hook();
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace

LogFile::LogFile() = default;

LogFile::~LogFile()
{
    Close();
}

bool LogFile::Open(const std::string& path)
{
    const int fd = OpenEmpty(path);
    std::shared_ptr<FileDescriptor> file = fd >= 0 ? std::make_shared<FileDescriptor>(fd) : nullptr;
    std::lock_guard lock(mutex_);
    file_ = std::move(file);
    pending_.clear();
    truncate_ = false;
    closing_ = false;
    return file_ != nullptr;
}

void LogFile::Queue(std::string_view bytes)
{
    std::lock_guard lock(mutex_);
    if (file_ && !closing_)
        pending_.append(bytes);
}

void LogFile::QueueTruncate()
{
    std::lock_guard lock(mutex_);
    if (!file_ || closing_)
        return;
    pending_.clear();
    truncate_ = true;
}

void LogFile::WritePending()
{
    std::unique_lock lock(mutex_);
    if (writing_)
        return;
    writing_ = true;
    for (;;) {
        std::shared_ptr<FileDescriptor> file = file_;
        const bool truncate = std::exchange(truncate_, false);
        const std::string bytes = std::exchange(pending_, std::string());
        if (!file || (!truncate && bytes.empty()))
            break;
        lock.unlock();
        bool kept = true;
        if (truncate)
            kept = ::ftruncate(file->Get(), 0) == 0 && ::lseek(file->Get(), 0, SEEK_SET) == 0;
        // A failed write (a full disk, say) loses this batch; later ones may fit.
        if (kept)
            WriteEvery(file->Get(), bytes);
        lock.lock();
        if (!kept && file_ == file)
            file_.reset();  // not emptied: appending would leave the old blocks in front
    }
    if (closing_)
        file_.reset();
    writing_ = false;
}

void LogFile::Close()
{
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    WritePending();
}

bool LogFile::IsOpen() const
{
    std::lock_guard lock(mutex_);
    return file_ != nullptr;
}

void LogFile::SetWriteHookForTesting(WriteHook hook)
{
    writeHook.store(hook);
}

}  // namespace stillwave
