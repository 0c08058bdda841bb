#include "log/LogFile.h"

#include "platform/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace stillwave {

namespace {

int OpenEmpty(const std::string& path)
{
    // O_NONBLOCK: a FIFO in its place must not stall start-up. The descriptor is then made
    // blocking again for ordinary writes.
    const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = OpenRetrying(path.c_str(), flags, 0666);
    if (fd < 0 && errno == ELOOP && ::unlink(path.c_str()) == 0)
        fd = OpenRetrying(path.c_str(), flags | O_EXCL, 0666);
    if (fd >= 0)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

LogFile::~LogFile()
{
    Close();
}

bool LogFile::Open(const std::string& path)
{
    Close();
    fd_ = OpenEmpty(path);
    return fd_ >= 0;
}

void LogFile::Truncate()
{
    if (fd_ < 0)
        return;
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
        Close();
}

void LogFile::Append(std::string_view bytes)
{
    std::size_t done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
        const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;  // a full disk, say: this block is lost, later ones may fit
        done += static_cast<std::size_t>(put);
    }
}

void LogFile::Close()
{
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
}

}  // namespace stillwave
