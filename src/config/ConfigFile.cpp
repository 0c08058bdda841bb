#include "config/ConfigFile.h"

#include "platform/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace stillwave {

bool ConfigFile::ReadAll(const std::string& path, std::string& out)
{
    FileDescriptor file(OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0)
        return false;
    struct stat info {};
    // Only regular files: a FIFO or a device in place of a profile must not hang or feed us.
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0)
        return false;

    std::string buffer;
    try {
        buffer.resize(static_cast<std::size_t>(info.st_size));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t got = ::read(file.Get(), buffer.data() + done, buffer.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    out = std::move(buffer);
    return true;
}

}  // namespace stillwave
