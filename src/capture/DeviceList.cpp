#include "capture/DeviceList.h"

#include "capture/TestPatternDevice.h"
#include "capture/V4l2Catalog.h"
#include "capture/V4l2Io.h"

namespace stillwave {

DeviceList::DeviceList() : DeviceList(V4l2DeviceFactory(MakeSystemV4l2Io())) {}

DeviceList::DeviceList(Factory factory) : factory_(std::move(factory)) {}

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
    return factory_ ? factory_(index) : nullptr;
}

}  // namespace stillwave
