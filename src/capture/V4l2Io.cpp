#include "capture/V4l2Io.h"

#include <fcntl.h>
#include <libv4l2.h>
#include <poll.h>

#include <filesystem>

namespace stillwave {

V4l2Io::~V4l2Io() = default;

std::vector<std::string> V4l2Io::StableNames()
{
    return {};
}

std::string V4l2Io::NodeOf(const std::string&)
{
    return {};
}

namespace {

class SystemV4l2Io final : public V4l2Io {
public:
    int Open(const std::string& path, int flags) override
    {
        return v4l2_open(path.c_str(), flags | O_CLOEXEC);
    }
    int Close(int fd) override { return v4l2_close(fd); }
    int Ioctl(int fd, unsigned long request, void* arg) override
    {
        return v4l2_ioctl(fd, request, arg);
    }
    ssize_t Read(int fd, void* buffer, std::size_t size) override
    {
        return v4l2_read(fd, buffer, size);
    }
    void* Mmap(std::size_t length, int prot, int flags, int fd, std::int64_t offset) override
    {
        return v4l2_mmap(nullptr, length, prot, flags, fd, offset);
    }
    int Munmap(void* address, std::size_t length) override
    {
        return v4l2_munmap(address, length);
    }
    int Poll(int fd, int timeoutMs) override
    {
        pollfd entry{fd, POLLIN, 0};
        return ::poll(&entry, 1, timeoutMs);
    }
    std::vector<std::string> StableNames() override
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(kStableFolder, error))
            names.push_back(entry.path().string());
        return names;
    }
    std::string NodeOf(const std::string& stableName) override
    {
        std::error_code error;
        const std::filesystem::path node = std::filesystem::canonical(stableName, error);
        return error ? std::string() : node.string();
    }

private:
    static constexpr const char* kStableFolder = "/dev/v4l/by-id";
};

}  // namespace

std::shared_ptr<V4l2Io> MakeSystemV4l2Io()
{
    return std::make_shared<SystemV4l2Io>();
}

}  // namespace stillwave
