#include "capture/V4l2Catalog.h"

#include "capture/V4l2Device.h"

namespace stillwave {

void V4l2Catalog::Refresh()
{
    paths_.clear();
    for (int node = 0; node < kMaxNodes; ++node) {
        const std::string path = "/dev/video" + std::to_string(node);
        if (V4l2Device::Probe(io_, path))
            paths_.push_back(path);
    }
}

std::unique_ptr<CaptureDevice> V4l2Catalog::Create(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return V4l2Device::Probe(io_, paths_[static_cast<std::size_t>(index)]);
}

DeviceList::Factory V4l2DeviceFactory(std::shared_ptr<V4l2Io> io)
{
    auto catalog = std::make_shared<V4l2Catalog>(std::move(io));
    return [catalog](int index) {
        if (index == 0)
            catalog->Refresh();
        return catalog->Create(index);
    };
}

}  // namespace stillwave
