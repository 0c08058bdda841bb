#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace stillwave {

// The system calls a V4L2 device makes, behind one seam so tests can play a scripted device.
// Each call behaves like its POSIX namesake: -1 (or MAP_FAILED) with errno set on failure.
class V4l2Io {
public:
    virtual ~V4l2Io();

    virtual int Open(const std::string& path, int flags) = 0;
    virtual int Close(int fd) = 0;
    virtual int Ioctl(int fd, unsigned long request, void* arg) = 0;
    virtual ssize_t Read(int fd, void* buffer, std::size_t size) = 0;
    virtual void* Mmap(std::size_t length, int prot, int flags, int fd, std::int64_t offset) = 0;
    virtual int Munmap(void* address, std::size_t length) = 0;
    // Waits up to `timeoutMs` for `fd` to become readable: > 0 ready (or in error, which the
    // next read or dequeue reports), 0 timed out, -1 failed.
    virtual int Poll(int fd, int timeoutMs) = 0;

    // The stable names of the cameras plugged in now (the links in /dev/v4l/by-id, which name
    // the camera by its maker, model and serial number rather than by the order it was found
    // in), and the node a name leads to ("" when it leads nowhere).
    virtual std::vector<std::string> StableNames();
    virtual std::string NodeOf(const std::string& stableName);
};

// The real thing: libv4l2, which converts every camera format into the RGB24 we ask for.
std::shared_ptr<V4l2Io> MakeSystemV4l2Io();

}  // namespace stillwave
