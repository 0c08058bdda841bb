// The parts of V4l2Device that only ask the driver what it has: capabilities, controls, sizes.
#include "capture/V4l2Device.h"

#include <linux/videodev2.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace stillwave {
namespace {

// Bounds on what a driver may list, so a faulty one cannot keep a dialog looping.
constexpr std::uint32_t kMaxControls = 256;
constexpr std::int32_t kMaxMenuItems = 64;
constexpr std::uint32_t kMaxEntries = 64;

// Driver texts are fixed-size arrays that need not be terminated.
template <std::size_t N>
std::string FixedText(const __u8 (&text)[N])
{
    const char* start = reinterpret_cast<const char*>(text);
    return std::string(start, strnlen(start, N));
}

std::optional<ControlKind> KindOf(std::uint32_t type)
{
    switch (type) {
    case V4L2_CTRL_TYPE_INTEGER: return ControlKind::Integer;
    case V4L2_CTRL_TYPE_BOOLEAN: return ControlKind::Boolean;
    case V4L2_CTRL_TYPE_MENU:
    case V4L2_CTRL_TYPE_INTEGER_MENU: return ControlKind::Menu;
    default: return std::nullopt;
    }
}

// Sizes offered for a driver that takes any size in a range.
constexpr std::uint32_t kCommonSizes[][2] = {
    {160, 120}, {320, 240}, {352, 288}, {640, 480}, {800, 600}, {1024, 768}, {1280, 720},
    {1280, 1024}, {1920, 1080}};

}  // namespace

std::unique_ptr<V4l2Device> V4l2Device::Probe(std::shared_ptr<V4l2Io> io, const std::string& path,
                                              int grabTimeoutMs)
{
    const int fd = io->Open(path, O_RDWR | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    v4l2_capability cap{};
    const int result = io->Ioctl(fd, VIDIOC_QUERYCAP, &cap);
    io->Close(fd);
    if (result != 0)
        return nullptr;
    const std::uint32_t caps =
        (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & (V4L2_CAP_STREAMING | V4L2_CAP_READWRITE)))
        return nullptr;
    char version[32];
    std::snprintf(version, sizeof version, "%u.%u.%u", (cap.version >> 16) & 0xFF,
                  (cap.version >> 8) & 0xFF, cap.version & 0xFF);
    std::string name = FixedText(cap.card);
    if (name.empty())
        name = path;
    return std::make_unique<V4l2Device>(std::move(io), path, std::move(name), version,
                                        grabTimeoutMs);
}

std::vector<DeviceControl> V4l2Device::Controls() const
{
    std::vector<DeviceControl> controls;
    if (!IsOpen())
        return controls;
    v4l2_queryctrl query{};
    query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    for (std::uint32_t n = 0; n < kMaxControls && Ioctl(VIDIOC_QUERYCTRL, &query) == 0; ++n) {
        const std::optional<ControlKind> kind = KindOf(query.type);
        const bool usable = kind && !(query.flags & (V4L2_CTRL_FLAG_DISABLED |
                                                      V4L2_CTRL_FLAG_READ_ONLY));
        if (usable && query.minimum <= query.maximum) {
            DeviceControl control{query.id, FixedText(query.name), *kind, query.minimum,
                                  query.maximum, query.step > 0 ? query.step : 1,
                                  query.default_value, query.default_value, {}};
            v4l2_control value{query.id, 0};
            if (Ioctl(VIDIOC_G_CTRL, &value) == 0)
                control.current = value.value;
            for (std::int32_t i = query.minimum;
                 *kind == ControlKind::Menu && i <= query.maximum && i - query.minimum < kMaxMenuItems;
                 ++i) {
                v4l2_querymenu item{};
                item.id = query.id;
                item.index = static_cast<std::uint32_t>(i);
                if (Ioctl(VIDIOC_QUERYMENU, &item) != 0)
                    continue;  // drivers leave gaps in their menus
                char number[32];
                std::snprintf(number, sizeof number, "%lld", static_cast<long long>(item.value));
                control.items.push_back(MenuItem{
                    i, query.type == V4L2_CTRL_TYPE_MENU ? FixedText(item.name) : number});
            }
            controls.push_back(std::move(control));
        }
        query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    return controls;
}

bool V4l2Device::SetControl(std::uint32_t id, std::int32_t value)
{
    if (!IsOpen())
        return false;
    v4l2_control control{id, value};
    if (Ioctl(VIDIOC_S_CTRL, &control) == 0)
        return true;
    const int error = errno;
    // A value the driver refuses is the caller's to handle; only a lost device is reported.
    if (error == ENODEV || error == ENXIO || error == EIO)
        Fail(error, "control");
    return false;
}

std::vector<DeviceFormat> V4l2Device::Formats() const
{
    std::vector<DeviceFormat> formats;
    if (!IsOpen())
        return formats;
    auto add = [&formats](const DeviceFormat& format) {
        for (const DeviceFormat& known : formats)
            if (known == format)
                return;
        formats.push_back(format);
    };
    v4l2_fmtdesc desc{};
    desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (desc.index = 0; desc.index < kMaxEntries && Ioctl(VIDIOC_ENUM_FMT, &desc) == 0;
         ++desc.index) {
        // libv4l2 lists the formats it converts to as well; the device's own ones suffice.
        if (desc.flags & V4L2_FMT_FLAG_EMULATED)
            continue;
        const std::string name = FixedText(desc.description);
        v4l2_frmsizeenum size{};
        size.pixel_format = desc.pixelformat;
        for (size.index = 0; size.index < kMaxEntries && Ioctl(VIDIOC_ENUM_FRAMESIZES, &size) == 0;
             ++size.index) {
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                add(DeviceFormat{size.discrete.width, size.discrete.height, desc.pixelformat, name});
                continue;
            }
            const v4l2_frmsize_stepwise& range = size.stepwise;
            for (const auto& common : kCommonSizes)
                if (common[0] >= range.min_width && common[0] <= range.max_width &&
                    common[1] >= range.min_height && common[1] <= range.max_height)
                    add(DeviceFormat{common[0], common[1], desc.pixelformat, name});
            break;  // a range is the only entry
        }
    }
    return formats;
}

}  // namespace stillwave
