#pragma once

#include "capture/V4l2Io.h"

#include <linux/videodev2.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace stillwave::test {

// A scripted V4L2 node behind the V4l2Io seam: capabilities, RGB24 frames of known bytes at the
// sizes it offers (rows padded to show the stride is honoured), a few controls, and faults on
// demand: no frame ever (a stalled camera) or ENODEV on everything (unplugged).
class FakeV4l2Io : public V4l2Io {
public:
    struct Node {
        std::string card = "Fake Cam";
        std::uint32_t version = 0x050A03;  // 5.10.3
        std::uint32_t caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    };
    static constexpr std::uint32_t kPadding = 5;  // bytes after each row
    static constexpr std::uint32_t kBrightness = V4L2_CID_BRIGHTNESS;
    static constexpr std::uint32_t kPowerLine = V4L2_CID_POWER_LINE_FREQUENCY;
    static constexpr std::uint32_t kDisabled = V4L2_CID_CONTRAST;

    std::map<std::string, Node> nodes{{"/dev/video0", Node{}}};
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes{{4, 2}, {8, 4}};
    int framesReady = 1;       // frames the device has captured and not yet handed out
    int staleFrames = 0;       // of those, how many carry a timestamp a second old
    bool freshOnPoll = false;  // a poll makes one more fresh frame arrive
    bool unplugged = false;
    std::int32_t brightness = 40;
    int openCount = 0;
    std::string lastOpened;
    // Stable name (/dev/v4l/by-id/...) -> node, as udev keeps them.
    std::map<std::string, std::string> links;

    // The byte at (x, y, channel) of frame number `sequence`.
    static unsigned char Pixel(std::uint32_t sequence, std::uint32_t x, std::uint32_t y, int c)
    {
        return static_cast<unsigned char>(sequence * 50 + x * 10 + y * 3 + c);
    }

    int Open(const std::string& path, int) override
    {
        if (!nodes.count(path))
            return Fail(ENOENT);
        ++openCount;
        if (path != lastOpened) {
            // Another node is another device, with buffers of its own.
            buffers_.clear();
            queued_.clear();
        }
        lastOpened = path;
        node_ = nodes[path];
        return 7;
    }
    std::vector<std::string> StableNames() override
    {
        std::vector<std::string> names;
        for (const auto& link : links)
            names.push_back(link.first);
        return names;
    }
    std::string NodeOf(const std::string& stableName) override
    {
        const auto link = links.find(stableName);
        return link == links.end() ? std::string() : link->second;
    }
    int Close(int) override { return 0; }

    int Ioctl(int, unsigned long request, void* arg) override
    {
        if (unplugged)
            return Fail(ENODEV);
        switch (request) {
        case VIDIOC_QUERYCAP: return QueryCap(static_cast<v4l2_capability*>(arg));
        case VIDIOC_G_FMT: FillFormat(static_cast<v4l2_format*>(arg)); return 0;
        case VIDIOC_S_FMT: return SetFormat(static_cast<v4l2_format*>(arg));
        case VIDIOC_REQBUFS: return RequestBuffers(static_cast<v4l2_requestbuffers*>(arg));
        case VIDIOC_QUERYBUF: return QueryBuffer(static_cast<v4l2_buffer*>(arg));
        case VIDIOC_QBUF: queued_.push_back(static_cast<v4l2_buffer*>(arg)->index); return 0;
        case VIDIOC_DQBUF: return Dequeue(static_cast<v4l2_buffer*>(arg));
        case VIDIOC_STREAMON:
        case VIDIOC_STREAMOFF: return 0;
        case VIDIOC_QUERYCTRL: return QueryControl(static_cast<v4l2_queryctrl*>(arg));
        case VIDIOC_QUERYMENU: return QueryMenu(static_cast<v4l2_querymenu*>(arg));
        case VIDIOC_G_CTRL: static_cast<v4l2_control*>(arg)->value = brightness; return 0;
        case VIDIOC_S_CTRL: return SetControl(static_cast<v4l2_control*>(arg));
        case VIDIOC_ENUM_FMT: return EnumFormat(static_cast<v4l2_fmtdesc*>(arg));
        case VIDIOC_ENUM_FRAMESIZES: return EnumSize(static_cast<v4l2_frmsizeenum*>(arg));
        default: return Fail(ENOTTY);
        }
    }

    ssize_t Read(int, void* buffer, std::size_t size) override
    {
        if (unplugged)
            return Fail(ENODEV);
        if (framesReady == 0)
            return Fail(EAGAIN);
        const std::vector<unsigned char> frame = NextFrame();
        const std::size_t count = std::min(size, frame.size());
        std::memcpy(buffer, frame.data(), count);
        return static_cast<ssize_t>(count);
    }

    void* Mmap(std::size_t length, int, int, int, std::int64_t offset) override
    {
        const std::size_t index = static_cast<std::size_t>(offset / 4096);
        if (index >= buffers_.size() || length > buffers_[index].size())
            return MAP_FAILED;
        return buffers_[index].data();
    }
    int Munmap(void*, std::size_t) override { return 0; }

    int Poll(int, int) override
    {
        if (unplugged)
            return 1;  // POLLERR: the next call says what went wrong
        if (freshOnPoll)
            ++framesReady;
        return framesReady > 0 ? 1 : 0;  // 0: the whole timeout passed
    }

    std::uint32_t width = 4;
    std::uint32_t height = 2;
    std::uint32_t sequence = 0;  // frames handed out so far

private:
    int Fail(int error)
    {
        errno = error;
        return -1;
    }
    std::uint32_t Stride() const { return width * 3 + kPadding; }

    std::vector<unsigned char> NextFrame()
    {
        std::vector<unsigned char> frame(Stride() * height, 0xEE);
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    frame[y * Stride() + x * 3 + static_cast<std::uint32_t>(c)] =
                        Pixel(sequence, x, y, c);
        ++sequence;
        --framesReady;
        return frame;
    }

    int QueryCap(v4l2_capability* cap)
    {
        std::memset(cap, 0, sizeof *cap);
        std::memcpy(cap->card, node_.card.data(), std::min(node_.card.size(), sizeof cap->card));
        cap->version = node_.version;
        cap->capabilities = node_.caps | V4L2_CAP_DEVICE_CAPS;
        cap->device_caps = node_.caps;
        return 0;
    }

    void FillFormat(v4l2_format* format) const
    {
        format->fmt.pix.width = width;
        format->fmt.pix.height = height;
        format->fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
        format->fmt.pix.bytesperline = Stride();
        format->fmt.pix.sizeimage = Stride() * height;
    }

    // Like a driver: an unknown size becomes the first size offered.
    int SetFormat(v4l2_format* format)
    {
        if (!buffers_.empty())
            return Fail(EBUSY);
        std::pair<std::uint32_t, std::uint32_t> chosen = sizes.front();
        for (const auto& size : sizes)
            if (size.first == format->fmt.pix.width && size.second == format->fmt.pix.height)
                chosen = size;
        width = chosen.first;
        height = chosen.second;
        FillFormat(format);
        return 0;
    }

    int RequestBuffers(v4l2_requestbuffers* request)
    {
        buffers_.assign(std::min<std::uint32_t>(request->count, 3),
                        std::vector<unsigned char>(Stride() * height));
        queued_.clear();
        request->count = static_cast<std::uint32_t>(buffers_.size());
        return 0;
    }

    int QueryBuffer(v4l2_buffer* buffer)
    {
        if (buffer->index >= buffers_.size())
            return Fail(EINVAL);
        buffer->length = static_cast<std::uint32_t>(buffers_[buffer->index].size());
        buffer->m.offset = buffer->index * 4096;
        return 0;
    }

    int Dequeue(v4l2_buffer* buffer)
    {
        if (framesReady == 0 || queued_.empty())
            return Fail(EAGAIN);
        const bool stale = staleFrames > 0;
        staleFrames -= stale ? 1 : 0;
        const std::uint32_t index = queued_.front();
        queued_.erase(queued_.begin());
        const std::vector<unsigned char> frame = NextFrame();
        std::memcpy(buffers_[index].data(), frame.data(), frame.size());
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        buffer->index = index;
        buffer->bytesused = static_cast<std::uint32_t>(frame.size());
        buffer->flags = V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC;
        buffer->timestamp.tv_sec = now.tv_sec - (stale ? 1 : 0);
        buffer->timestamp.tv_usec = now.tv_nsec / 1000;
        return 0;
    }

    int QueryControl(v4l2_queryctrl* query)
    {
        const std::uint32_t after = query->id & ~V4L2_CTRL_FLAG_NEXT_CTRL;
        const std::uint32_t ids[] = {kBrightness, kDisabled, kPowerLine};
        for (std::uint32_t id : ids) {
            if (id <= after)
                continue;
            std::memset(query, 0, sizeof *query);
            query->id = id;
            if (id == kPowerLine) {
                std::strcpy(reinterpret_cast<char*>(query->name), "Power Line Frequency");
                query->type = V4L2_CTRL_TYPE_MENU;
                query->maximum = 2;
                query->default_value = 1;
            } else {
                std::strcpy(reinterpret_cast<char*>(query->name),
                            id == kDisabled ? "Contrast" : "Brightness");
                query->type = V4L2_CTRL_TYPE_INTEGER;
                query->maximum = 255;
                query->step = 1;
                query->default_value = 128;
                query->flags = id == kDisabled ? V4L2_CTRL_FLAG_DISABLED : 0;
            }
            return 0;
        }
        return Fail(EINVAL);
    }

    // Item 1 is missing, as drivers' menus often have gaps.
    int QueryMenu(v4l2_querymenu* item)
    {
        if (item->id != kPowerLine || item->index == 1 || item->index > 2)
            return Fail(EINVAL);
        std::strcpy(reinterpret_cast<char*>(item->name), item->index == 0 ? "Disabled" : "60 Hz");
        return 0;
    }

    int SetControl(v4l2_control* control)
    {
        if (control->id != kBrightness || control->value < 0 || control->value > 255)
            return Fail(ERANGE);
        brightness = control->value;
        return 0;
    }

    // The camera's own YUYV, then an RGB24 that libv4l2 would add by conversion.
    int EnumFormat(v4l2_fmtdesc* desc)
    {
        if (desc->index > 1)
            return Fail(EINVAL);
        const bool emulated = desc->index == 1;
        desc->pixelformat = emulated ? V4L2_PIX_FMT_RGB24 : V4L2_PIX_FMT_YUYV;
        desc->flags = emulated ? V4L2_FMT_FLAG_EMULATED : 0;
        std::strcpy(reinterpret_cast<char*>(desc->description), emulated ? "RGB3" : "YUYV 4:2:2");
        return 0;
    }

    int EnumSize(v4l2_frmsizeenum* size)
    {
        if (size->index >= sizes.size())
            return Fail(EINVAL);
        size->type = V4L2_FRMSIZE_TYPE_DISCRETE;
        size->discrete.width = sizes[size->index].first;
        size->discrete.height = sizes[size->index].second;
        return 0;
    }

    Node node_;
    std::vector<std::vector<unsigned char>> buffers_;
    std::vector<std::uint32_t> queued_;
};

}  // namespace stillwave::test
