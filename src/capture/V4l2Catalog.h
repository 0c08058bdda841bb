#pragma once

#include "capture/DeviceList.h"
#include "capture/V4l2Io.h"

#include <memory>
#include <string>
#include <vector>

namespace stillwave {

// The video capture nodes among /dev/video0 to /dev/video63. A camera often brings more than one
// node (the second carries metadata, not pictures), so device list indices count capture nodes
// only: a camera's extra node must not end the list as a gap would.
class V4l2Catalog {
public:
    static constexpr int kMaxNodes = 64;

    explicit V4l2Catalog(std::shared_ptr<V4l2Io> io) : io_(std::move(io)) {}

    void Refresh();
    int Count() const { return static_cast<int>(paths_.size()); }
    // A new, closed device for the capture node at `index`; null when there is none (any
    // more). Each call probes the node again, so an unplugged camera is not handed out.
    std::unique_ptr<CaptureDevice> Create(int index) const;

private:
    std::shared_ptr<V4l2Io> io_;
    std::vector<std::string> paths_;
};

// A DeviceList factory over a catalogue that is refreshed whenever enumeration starts (index 0).
DeviceList::Factory V4l2DeviceFactory(std::shared_ptr<V4l2Io> io);

}  // namespace stillwave
