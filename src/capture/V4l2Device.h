#pragma once

#include "capture/CaptureDevice.h"
#include "capture/V4l2Io.h"
#include "capture/VideoFormatBlock.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct v4l2_buffer;

namespace stillwave {

// A V4L2 capture node (/dev/videoN) through libv4l2, which converts whatever the camera sends
// into the RGB24 frames asked for here. Every system call goes through the V4l2Io seam.
//
// Streaming (mmap) I/O is used whenever the node offers it, read() otherwise: libv4l2 claims
// read() support for every device by emulating it over queued buffers, and that emulation hands
// out the oldest queued frame, which at a slow grab rate is seconds old. Streaming lets a grab
// skip stale buffers and deliver a fresh one.
class V4l2Device final : public CaptureDevice {
public:
    static constexpr int kGrabTimeoutMs = 2000;
    static constexpr int kBufferCount = 4;
    // A queued frame older than this is stale: the grab waits for the next one instead.
    static constexpr int kFreshFrameMs = 200;

    // Reads the node's capabilities; null when it cannot be opened or captures no video.
    static std::unique_ptr<V4l2Device> Probe(std::shared_ptr<V4l2Io> io, const std::string& path,
                                             int grabTimeoutMs = kGrabTimeoutMs);

    V4l2Device(std::shared_ptr<V4l2Io> io, std::string path, std::string name,
               std::string version, int grabTimeoutMs = kGrabTimeoutMs);
    ~V4l2Device() override;

    std::string Name() const override { return name_; }
    std::string Version() const override { return version_; }
    const std::string& Path() const { return path_; }

    bool Open() override;
    void Close() override;
    bool IsOpen() const override { return fd_ >= 0; }
    // Opens the camera again by its stable name, at whatever node it has now: one plugged back
    // in often comes back as another /dev/videoN, and its old number may belong to another
    // camera by then. A camera without a stable name is opened at its old node.
    bool Reopen() override;
    const std::string& StableName() const { return stableName_; }

    std::string FormatBlock() const override;
    bool SetFormatBlock(std::string_view block) override;
    // An RGB888 picture; after a removal the device is closed and every later grab fails quietly.
    bool GrabFrame(QImage& out) override;

    std::vector<DeviceControl> Controls() const override;
    bool SetControl(std::uint32_t id, std::int32_t value) override;
    std::vector<DeviceFormat> Formats() const override;
    // Takes the size only: frames always arrive as RGB24. False, with the old size kept, when
    // the device does not take that exact size.
    bool SetFormat(const DeviceFormat& format) override;

private:
    using Clock = std::chrono::steady_clock;
    struct Buffer {
        void* start = nullptr;
        std::size_t length = 0;
    };

    int Ioctl(unsigned long request, void* arg) const;
    bool Configure(std::uint32_t width, std::uint32_t height);
    bool ApplySize(std::uint32_t width, std::uint32_t height);
    bool StartIo();
    void StopIo();
    bool GrabByRead(QImage& out, Clock::time_point deadline);
    bool GrabByStream(QImage& out, Clock::time_point deadline);
    bool Requeue(std::uint32_t index);
    bool WaitReadable(Clock::time_point deadline);
    bool CopyFrame(const unsigned char* data, std::size_t size, QImage& out) const;
    bool Fail(int error, const char* operation);

    std::shared_ptr<V4l2Io> io_;
    std::string path_;
    std::string stableName_;  // its /dev/v4l/by-id link, found at the first open
    std::string name_;
    std::string version_;
    int grabTimeoutMs_;

    int fd_ = -1;
    bool streaming_ = false;
    bool streamOn_ = false;
    bool stalled_ = false;
    VideoFormat format_;
    std::uint32_t bytesPerLine_ = 0;
    std::optional<VideoFormat> requested_;
    std::vector<Buffer> buffers_;
    std::vector<unsigned char> readBuffer_;
};

}  // namespace stillwave
