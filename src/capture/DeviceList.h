#pragma once

#include "capture/CaptureDevice.h"
#include "capture/NetworkCameraDevice.h"
#include "capture/NetworkCameraSettings.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace stillwave {

class ConfigTree;

struct DeviceInfo {
    std::string name;
    std::string version;
};

// The capture devices a session can connect to, by index: the system's devices first, then the
// built-in Test Pattern, which is always there, so the program runs without a camera, then the
// network cameras of the profile. Local devices come first so that a stored "DriverIndex" keeps
// its meaning in a profile from before network cameras.
class DeviceList {
public:
    // The network cameras as the profile lists them now, and how their devices are timed.
    struct NetworkCameras {
        std::vector<NetworkCameraSettings> cameras;
        NetworkCameraDevice::Timing timing;
    };
    using CameraSource = std::function<NetworkCameras()>;

    // Makes the system device at `index`, or null when there is none. Enumeration asks for the
    // indices in order starting at 0, so a factory may refresh what it knows when asked for 0.
    using Factory = std::function<std::unique_ptr<CaptureDevice>(int index)>;

    // System device indices probed: 0 to 9.
    static constexpr int kMaxProbed = 10;

    // The system's V4L2 devices (through libv4l2) and the Test Pattern.
    DeviceList();
    explicit DeviceList(Factory factory);

    // The cameras of groups "Camera N" of `tree`, which must outlive the source; snapshot
    // addresses are polled at "PreviewFrameRate".
    static CameraSource ProfileCameras(const ConfigTree& tree);
    // Where the network cameras come from; asked at every enumeration. None: no cameras.
    void SetNetworkCameras(CameraSource source) { cameraSource_ = std::move(source); }

    // Probes indices 0 to 9 in order and stops at the first one without a device, so a gap ends
    // the list; then appends the Test Pattern and the network cameras. True when the list is
    // not empty (always).
    bool Enumerate();
    int Count() const { return static_cast<int>(infos_.size()); }
    // Enumerates first when the list is empty; false for an index at or beyond the count.
    bool Info(int index, DeviceInfo& info);
    // A new, closed device for an entry of the last enumeration; null for an index out of range
    // or a system device that has gone since.
    std::unique_ptr<CaptureDevice> Create(int index) const;

private:
    Factory factory_;
    CameraSource cameraSource_;
    NetworkCameras cameras_;  // as the last enumeration found them
    std::vector<DeviceInfo> infos_;
    int systemCount_ = 0;
};

}  // namespace stillwave
