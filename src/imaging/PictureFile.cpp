#include "imaging/PictureFile.h"

#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"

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
    if (!AtomicFile::Write(path, bytes, AtomicFile::Access::Shared)) {
        error = "Cannot write file";
        return false;
    }
    error.clear();
    return true;
}

}  // namespace stillwave
