#include "capture/DeviceList.h"

#include "capture/FrameGrabThread.h"
#include "capture/TestPatternDevice.h"
#include "capture/V4l2Catalog.h"
#include "capture/V4l2Io.h"
#include "config/Settings.h"

namespace stillwave {

DeviceList::DeviceList() : DeviceList(V4l2DeviceFactory(MakeSystemV4l2Io())) {}

DeviceList::DeviceList(Factory factory) : factory_(std::move(factory)) {}

DeviceList::CameraSource DeviceList::ProfileCameras(const ConfigTree& tree)
{
    return [&tree] {
        NetworkCameras found;
        found.cameras = NetworkCameraSettings::ReadAll(tree);
        found.timing.snapshotIntervalMs = static_cast<int>(
            GrabPeriodMs(SettingsReader(tree).Number(SettingId::PreviewFrameRate)));
        return found;
    };
}

bool DeviceList::Enumerate()
{
    infos_.clear();
    systemCount_ = 0;
    for (int index = 0; index < kMaxProbed && factory_; ++index) {
        const std::unique_ptr<CaptureDevice> device = factory_(index);
        if (!device)
            break;
        infos_.push_back(DeviceInfo{device->Name(), device->Version()});
        ++systemCount_;
    }
    const TestPatternDevice pattern;
    infos_.push_back(DeviceInfo{pattern.Name(), pattern.Version()});
    cameras_ = cameraSource_ ? cameraSource_() : NetworkCameras{};
    for (const NetworkCameraSettings& camera : cameras_.cameras) {
        const NetworkCameraDevice device(camera, cameras_.timing);
        infos_.push_back(DeviceInfo{device.Name(), device.Version()});
    }
    return !infos_.empty();
}

bool DeviceList::Info(int index, DeviceInfo& info)
{
    if (infos_.empty())
        Enumerate();
    if (index < 0 || index >= Count())
        return false;
    info = infos_[static_cast<std::size_t>(index)];
    return true;
}

std::unique_ptr<CaptureDevice> DeviceList::Create(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    if (index == systemCount_)
        return std::make_unique<TestPatternDevice>();
    if (index > systemCount_)
        return std::make_unique<NetworkCameraDevice>(
            cameras_.cameras[static_cast<std::size_t>(index - systemCount_ - 1)], cameras_.timing);
    return factory_ ? factory_(index) : nullptr;
}

}  // namespace stillwave
