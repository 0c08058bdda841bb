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
    FileDescriptor file(OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0)
        return false;
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || info.st_size <= 0)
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

bool ConfigFile::WriteAll(const std::string& path, std::string_view bytes, Access access)
{
    const mode_t mode = access == Access::OwnerOnly ? 0600 : 0666;
    FileDescriptor file(OpenRetrying(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (file.Get() < 0)
        return false;
    // open only applies the mode to a new file; a replaced file keeps its old one.
    if (access == Access::OwnerOnly && ::fchmod(file.Get(), 0600) != 0)
        return false;

    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(file.Get(), bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return file.Close();
}

}  // namespace stillwave
