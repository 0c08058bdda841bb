#pragma once

#include "capture/CaptureDevice.h"
#include "capture/DeviceList.h"
#include "platform/Rect.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace stillwave {

class EventLog;
class FrameSurface;

// One connection to a capture device: connects by index, keeps the device's format, and draws
// every grabbed frame into the captured-frame surface, scaled to its rectangle, then tells its
// listener that a frame has arrived. Frames are not streamed; each one is asked for with
// GrabFrame. Lives on the user-interface thread.
class CaptureSession {
public:
    static constexpr int kNoDriver = 0xFFFF;

    enum class Dialog { Source = 1, Format = 2, Display = 3, Compression = 4 };

    using FrameListener = std::function<void(std::uint32_t frameCount)>;

    CaptureSession(DeviceList& devices, EventLog& log);
    ~CaptureSession();

    // Probes the devices (a gap in the indices ends the list).
    bool EnumerateDrivers();
    bool GetDriver(int index, DeviceInfo& info);

    bool ConnectDriver(int index);
    void DisconnectDriver();
    // Disconnects and forgets the frame target and the counters.
    void CloseSession();
    bool IsConnected() const { return device_ != nullptr; }
    int DriverIndex() const { return driverIndex_; }
    CaptureDevice* Device() { return device_.get(); }

    // The device's current format block; false when not connected or the block is empty.
    bool GetVideoFormat(std::string& block) const;
    // Sends a stored block to the device; a block it does not take is ignored.
    void SetVideoFormat(std::string_view block);
    // Width and height of the current format; 0 when unknown.
    bool FormatSize(int& width, int& height) const;

    bool HasDialog(Dialog dialog) const;

    // Where frames go: the surface and rectangle they are drawn into, and who hears of them.
    void SetFrameTarget(FrameSurface* target, const Rect& rect, FrameListener listener);
    // Grabs one frame; it is drawn and announced before this returns.
    bool GrabFrame();

    std::uint32_t FrameCount() const { return frameCount_; }
    std::uint32_t ErrorCount() const { return errorCount_; }

private:
    void OnDeviceError(int id, const std::string& text);

    DeviceList& devices_;
    EventLog& log_;
    std::unique_ptr<CaptureDevice> device_;
    int driverIndex_ = kNoDriver;
    FrameSurface* target_ = nullptr;
    Rect targetRect_;
    FrameListener listener_;
    std::uint32_t frameCount_ = 0;
    std::uint32_t errorCount_ = 0;
};

}  // namespace stillwave
