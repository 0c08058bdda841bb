#include "capture/V4l2Device.h"

#include <linux/videodev2.h>
#include <fcntl.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace stillwave {
namespace {

constexpr std::uint32_t kRgb24 = V4L2_PIX_FMT_RGB24;

bool IsRemoval(int error)
{
    return error == ENODEV || error == ENXIO || error == EIO;
}

// How old a dequeued frame is; 0 when the driver gives no monotonic timestamp to judge by.
std::int64_t FrameAgeMs(const v4l2_buffer& buffer)
{
    if ((buffer.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) != V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC)
        return 0;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::int64_t nowMs = std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
    const std::int64_t frameMs =
        std::int64_t{buffer.timestamp.tv_sec} * 1000 + buffer.timestamp.tv_usec / 1000;
    return nowMs - frameMs;
}

}  // namespace

V4l2Device::V4l2Device(std::shared_ptr<V4l2Io> io, std::string path, std::string name,
                       std::string version, int grabTimeoutMs)
    : io_(std::move(io)),
      path_(std::move(path)),
      name_(std::move(name)),
      version_(std::move(version)),
      grabTimeoutMs_(grabTimeoutMs)
{
}

V4l2Device::~V4l2Device()
{
    Close();
}

int V4l2Device::Ioctl(unsigned long request, void* arg) const
{
    int result;
    do
        result = io_->Ioctl(fd_, request, arg);
    while (result == -1 && errno == EINTR);
    return result;
}

bool V4l2Device::Open()
{
    if (IsOpen())
        return true;
    fd_ = io_->Open(path_, O_RDWR | O_NONBLOCK);
    if (fd_ < 0)
        return false;
    v4l2_capability cap{};
    v4l2_format current{};
    current.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Ioctl(VIDIOC_QUERYCAP, &cap) != 0 || Ioctl(VIDIOC_G_FMT, &current) != 0) {
        Close();
        return false;
    }
    const std::uint32_t caps =
        (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    streaming_ = (caps & V4L2_CAP_STREAMING) != 0;
    const bool readable = (caps & V4L2_CAP_READWRITE) != 0;
    // A stored size the device no longer takes gives way to the device's own.
    const bool configured =
        (requested_ && Configure(requested_->width, requested_->height)) ||
        Configure(current.fmt.pix.width, current.fmt.pix.height);
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(streaming_ || readable) || !configured ||
        !StartIo()) {
        Close();
        return false;
    }
    stalled_ = false;
    if (stableName_.empty())
        for (const std::string& name : io_->StableNames())
            if (io_->NodeOf(name) == path_)
                stableName_ = name;
    return true;
}

bool V4l2Device::Reopen()
{
    Close();
    if (!stableName_.empty()) {
        const std::string node = io_->NodeOf(stableName_);
        if (node.empty())
            return false;  // still away
        path_ = node;
    }
    return Open();
}

void V4l2Device::Close()
{
    if (fd_ < 0)
        return;
    StopIo();
    io_->Close(fd_);
    fd_ = -1;
}

bool V4l2Device::Configure(std::uint32_t width, std::uint32_t height)
{
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = width;
    format.fmt.pix.height = height;
    format.fmt.pix.pixelformat = kRgb24;
    format.fmt.pix.field = V4L2_FIELD_ANY;
    if (Ioctl(VIDIOC_S_FMT, &format) != 0)
        return false;
    const v4l2_pix_format& pix = format.fmt.pix;
    if (pix.pixelformat != kRgb24 || pix.width == 0 || pix.height == 0 ||
        pix.width > kMaxVideoSide || pix.height > kMaxVideoSide)
        return false;
    format_ = VideoFormat{pix.width, pix.height, kRgb24};
    bytesPerLine_ = pix.bytesperline >= pix.width * 3 ? pix.bytesperline : pix.width * 3;
    return true;
}

bool V4l2Device::ApplySize(std::uint32_t width, std::uint32_t height)
{
    if (!IsOpen()) {
        requested_ = VideoFormat{width, height, kRgb24};
        return true;
    }
    const VideoFormat previous = format_;
    StopIo();
    if (Configure(width, height) && format_.width == width && format_.height == height) {
        requested_ = format_;
        return StartIo();
    }
    Configure(previous.width, previous.height);
    StartIo();
    return false;
}

bool V4l2Device::StartIo()
{
    if (!streaming_) {
        readBuffer_.assign(std::size_t{bytesPerLine_} * format_.height, 0);
        return true;
    }
    v4l2_requestbuffers request{};
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (Ioctl(VIDIOC_REQBUFS, &request) != 0 || request.count < 2)
        return false;
    for (std::uint32_t i = 0; i < request.count && i < kBufferCount * 2; ++i) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        if (Ioctl(VIDIOC_QUERYBUF, &buffer) != 0)
            return false;
        void* start = io_->Mmap(buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_,
                                buffer.m.offset);
        if (start == MAP_FAILED)
            return false;
        buffers_.push_back(Buffer{start, buffer.length});
        if (Ioctl(VIDIOC_QBUF, &buffer) != 0)
            return false;
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Ioctl(VIDIOC_STREAMON, &type) != 0)
        return false;
    streamOn_ = true;
    return true;
}

void V4l2Device::StopIo()
{
    readBuffer_.clear();
    if (streamOn_) {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        Ioctl(VIDIOC_STREAMOFF, &type);
        streamOn_ = false;
    }
    if (!buffers_.empty()) {
        for (const Buffer& buffer : buffers_)
            io_->Munmap(buffer.start, buffer.length);
        buffers_.clear();
    }
    if (streaming_ && fd_ >= 0) {
        v4l2_requestbuffers release{};
        release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        release.memory = V4L2_MEMORY_MMAP;
        Ioctl(VIDIOC_REQBUFS, &release);
    }
}

std::string V4l2Device::FormatBlock() const
{
    return IsOpen() ? EncodeVideoFormat(format_) : std::string();
}

bool V4l2Device::SetFormatBlock(std::string_view block)
{
    VideoFormat format;
    return DecodeVideoFormat(block, format) && ApplySize(format.width, format.height);
}

bool V4l2Device::SetFormat(const DeviceFormat& format)
{
    if (format.width == 0 || format.height == 0 || format.width > kMaxVideoSide ||
        format.height > kMaxVideoSide)
        return false;
    return ApplySize(format.width, format.height);
}

bool V4l2Device::GrabFrame(QImage& out)
{
    if (!IsOpen())
        return false;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(grabTimeoutMs_);
    const bool grabbed = streaming_ ? GrabByStream(out, deadline) : GrabByRead(out, deadline);
    if (grabbed)
        stalled_ = false;
    return grabbed;
}

bool V4l2Device::GrabByRead(QImage& out, Clock::time_point deadline)
{
    for (;;) {
        const ssize_t count = io_->Read(fd_, readBuffer_.data(), readBuffer_.size());
        if (count >= 0)
            return CopyFrame(readBuffer_.data(), static_cast<std::size_t>(count), out);
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return Fail(errno, "read");
        if (!WaitReadable(deadline))
            return false;
    }
}

bool V4l2Device::GrabByStream(QImage& out, Clock::time_point deadline)
{
    v4l2_buffer newest{};
    bool have = false;
    // Drain what is queued, keeping only the newest; the bound stops a driver that refills as
    // fast as we dequeue from keeping us here.
    for (int drained = 0;;) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        const bool got = drained < kBufferCount * 4 && Ioctl(VIDIOC_DQBUF, &buffer) == 0;
        if (got) {
            ++drained;
            if (buffer.index >= buffers_.size())
                return Fail(EINVAL, "dequeue");
            if (have && !Requeue(newest.index))
                return false;
            newest = buffer;
            have = true;
            continue;
        }
        if (drained < kBufferCount * 4 && errno != EAGAIN) {
            const int error = errno;
            if (have)
                Requeue(newest.index);
            return Fail(error, "dequeue");
        }
        if (have && FrameAgeMs(newest) <= kFreshFrameMs)
            break;
        if (have && !Requeue(newest.index))
            return false;
        have = false;
        if (!WaitReadable(deadline))
            return false;
        drained = 0;
    }
    const Buffer& mapped = buffers_[newest.index];
    const std::size_t used = newest.bytesused != 0 && newest.bytesused <= mapped.length
                                 ? newest.bytesused
                                 : mapped.length;
    const bool copied = CopyFrame(static_cast<const unsigned char*>(mapped.start), used, out);
    return Requeue(newest.index) && copied;
}

bool V4l2Device::Requeue(std::uint32_t index)
{
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    buffer.index = index;
    return Ioctl(VIDIOC_QBUF, &buffer) == 0 || Fail(errno, "queue");
}

bool V4l2Device::WaitReadable(Clock::time_point deadline)
{
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const int ready = left.count() > 0 ? io_->Poll(fd_, static_cast<int>(left.count())) : 0;
        if (ready > 0)
            return true;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return Fail(errno, "poll");
        // Said once per stall: a grab every frame period must not flood the event log.
        if (!stalled_)
            ReportError(kCaptureErrorTimeout, "Capture device not responding");
        stalled_ = true;
        return false;
    }
}

bool V4l2Device::CopyFrame(const unsigned char* data, std::size_t size, QImage& out) const
{
    const std::size_t rowBytes = std::size_t{format_.width} * 3;
    if (size < std::size_t{bytesPerLine_} * (format_.height - 1) + rowBytes)
        return false;
    QImage frame(static_cast<int>(format_.width), static_cast<int>(format_.height),
                 QImage::Format_RGB888);
    if (frame.isNull())
        return false;
    for (std::uint32_t y = 0; y < format_.height; ++y)
        std::memcpy(frame.scanLine(static_cast<int>(y)), data + std::size_t{y} * bytesPerLine_,
                    rowBytes);
    out = std::move(frame);
    return true;
}

bool V4l2Device::Fail(int error, const char* operation)
{
    if (IsRemoval(error)) {
        ReportError(kCaptureErrorRemoved, "Capture device removed");
        Close();
        return false;
    }
    char text[160];
    std::snprintf(text, sizeof text, "Capture device error (%s): %s", operation,
                  std::strerror(error));
    ReportError(kCaptureErrorIo, text);
    return false;
}

}  // namespace stillwave
