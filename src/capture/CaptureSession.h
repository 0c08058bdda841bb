#pragma once

#include "capture/CameraWatchdog.h"
#include "capture/CaptureDevice.h"
#include "capture/DeviceList.h"
#include "platform/Rect.h"

#include <QSize>

#include <cstdint>
#include <ctime>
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
//
// A device that stops giving pictures is lost (see CameraWatchdog): the event log hears
// "Camera lost: NAME (reason)" once, the captured surface keeps the last picture, later grabs
// try the device again with a growing pause, and the first picture back is logged as
// "Camera back: NAME after N s".
class CaptureSession {
public:
    static constexpr int kNoDriver = 0xFFFF;

    enum class Dialog { Source = 1, Format = 2, Display = 3, Compression = 4 };

    using FrameListener = std::function<void(std::uint32_t frameCount)>;
    // Told when the device is lost (true) and when it is back (false).
    using SignalListener = std::function<void(bool lost)>;
    // Told when a picture of another size than the frame target comes, before it is drawn.
    using SizeListener = std::function<void(QSize size)>;
    // What the watchdog runs on: the millisecond tick, the time of day, and the span without a
    // picture after which the device is lost.
    struct Clocks {
        std::function<std::uint32_t()> tick;
        std::function<std::time_t()> wall;
        std::function<std::uint32_t()> lostAfterMs;
    };
    static constexpr std::uint32_t kDefaultLostAfterMs = 10000;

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

    void SetClocks(Clocks clocks) { clocks_ = std::move(clocks); }
    void SetSignalListener(SignalListener listener) { signalListener_ = std::move(listener); }
    void SetSizeListener(SizeListener listener) { sizeListener_ = std::move(listener); }
    bool SignalLost() const { return device_ && watchdog_.IsLost(); }
    // "No signal since HH:MM:SS" (the local time of the last picture) while lost; else empty.
    std::string NoSignalMark() const;

private:
    void OnDeviceError(int id, const std::string& text);
    void OnGrabFailed(std::uint32_t now);
    void OnPicture(std::uint32_t now, const QImage& frame);
    std::uint32_t Tick() const;
    std::time_t Wall() const;

    DeviceList& devices_;
    EventLog& log_;
    std::unique_ptr<CaptureDevice> device_;
    int driverIndex_ = kNoDriver;
    FrameSurface* target_ = nullptr;
    Rect targetRect_;
    FrameListener listener_;
    std::uint32_t frameCount_ = 0;
    std::uint32_t errorCount_ = 0;

    Clocks clocks_;
    SignalListener signalListener_;
    SizeListener sizeListener_;
    CameraWatchdog watchdog_;
    std::time_t lastPictureTime_ = 0;
    bool grabbing_ = false;
    std::string grabError_;  // why the grab under way failed, as the device said
};

}  // namespace stillwave
