#pragma once

#include "capture/CaptureDevice.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace stillwave {

struct DeviceInfo {
    std::string name;
    std::string version;
};

// The capture devices a session can connect to, by index: the system's devices first, then the
// built-in Test Pattern, which is always there, so the program runs without a camera.
class DeviceList {
public:
    // Makes the system device at `index`, or null when there is none. Enumeration asks for the
    // indices in order starting at 0, so a factory may refresh what it knows when asked for 0.
    using Factory = std::function<std::unique_ptr<CaptureDevice>(int index)>;

    // System device indices probed: 0 to 9.
    static constexpr int kMaxProbed = 10;

    // The system's V4L2 devices (through libv4l2) and the Test Pattern.
    DeviceList();
    explicit DeviceList(Factory factory);

    // Probes indices 0 to 9 in order and stops at the first one without a device, so a gap ends
    // the list; then appends the Test Pattern. True when the list is not empty (always).
    bool Enumerate();
    int Count() const { return static_cast<int>(infos_.size()); }
    // Enumerates first when the list is empty; false for an index at or beyond the count.
    bool Info(int index, DeviceInfo& info);
    // A new, closed device for an entry of the last enumeration; null for an index out of range
    // or a system device that has gone since.
    std::unique_ptr<CaptureDevice> Create(int index) const;

private:
    Factory factory_;
    std::vector<DeviceInfo> infos_;
    int systemCount_ = 0;
};

}  // namespace stillwave
