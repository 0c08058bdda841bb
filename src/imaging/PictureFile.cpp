#include "imaging/PictureFile.h"

#include "platform/FileDescriptor.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <algorithm>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace stillwave {

namespace {

const char* OpenErrorText(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return "File not found";
    case EACCES:
    case EPERM: return "Access denied";
    default: return "Cannot read file";
    }
}

bool WriteAll(int fd, std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// A hidden name in the folder of `path` (so the rename stays on one file system) that no other
// save in this or another process uses. Kept short: `path` may already be near the name limit.
std::string TemporaryName(const std::string& path)
{
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    return folder + ".stillwave-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)
         + ".tmp";
}

}  // namespace

bool ReadPictureFile(const std::string& path, std::string& out, std::string& error)
{
    FileDescriptor file(OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0) {
        error = OpenErrorText(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "Cannot read file";
        return false;
    }
    if (static_cast<std::uint64_t>(info.st_size) > kMaxPictureFileBytes) {
        error = "File too large";
        return false;
    }

    // The size is a hint only: the file may change while it is read.
    std::string buffer;
    try {
        buffer.resize(static_cast<std::size_t>(info.st_size) + 1);
    } catch (const std::bad_alloc&) {
        error = "Out of memory";
        return false;
    }
    std::size_t done = 0;
    for (;;) {
        if (done == buffer.size()) {
            if (buffer.size() > kMaxPictureFileBytes) {
                error = "File too large";
                return false;
            }
            try {
                buffer.resize(std::min<std::uint64_t>(buffer.size() * 2, kMaxPictureFileBytes + 1));
            } catch (const std::bad_alloc&) {
                error = "Out of memory";
                return false;
            }
        }
        const ssize_t got = ::read(file.Get(), buffer.data() + done, buffer.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = "Cannot read file";
            return false;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    buffer.resize(done);
    out = std::move(buffer);
    return true;
}

bool WritePictureFile(const std::string& path, std::string_view bytes, std::string& error)
{
    error = "Cannot write file";
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = TemporaryName(path);
        fd = OpenRetrying(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    FileDescriptor file(fd);
    if (file.Get() < 0)
        return false;
    const bool written = WriteAll(file.Get(), bytes) && ::fsync(file.Get()) == 0;
    if (!file.Close() || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    error.clear();
    return true;
}

}  // namespace stillwave
