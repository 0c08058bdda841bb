#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace stillwave {

// Error ids a device hands to its error sink. 0 is never reported: a sink may treat it as "no
// error", so every real failure carries one of these.
inline constexpr int kCaptureErrorRemoved = 1;   // the device went away (unplugged)
inline constexpr int kCaptureErrorTimeout = 2;   // no frame within the grab timeout
inline constexpr int kCaptureErrorIo = 3;        // any other failure talking to the device

enum class ControlKind { Integer, Boolean, Menu };

struct MenuItem {
    std::int32_t value = 0;
    std::string name;
};

// One adjustable setting of a device, as a Source dialog shows it. `current` is read when the
// list is made; menu controls name their choices in `items` (values may have gaps).
struct DeviceControl {
    std::uint32_t id = 0;
    std::string name;
    ControlKind kind = ControlKind::Integer;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    std::int32_t step = 1;
    std::int32_t defaultValue = 0;
    std::int32_t current = 0;
    std::vector<MenuItem> items;
};

// One picture size a device offers, as a Format dialog shows it. `fourcc` is the device's own
// pixel layout for that entry and `pixelFormat` its readable name; frames are delivered as
// 24/32-bit pictures whatever the device's layout.
struct DeviceFormat {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t fourcc = 0;
    std::string pixelFormat;

    friend bool operator==(const DeviceFormat&, const DeviceFormat&) = default;
};

// A video source a capture session can connect to. All calls are made on one thread (the UI
// thread); GrabFrame is synchronous and bounded in time, so a dead device never hangs a caller.
// Failures the caller did not directly ask about (a camera unplugged mid-grab) go to the error
// sink as well as failing the call.
class CaptureDevice {
public:
    using ErrorSink = std::function<void(int id, const std::string& text)>;

    virtual ~CaptureDevice();

    // Known without opening the device: the list of devices shows them.
    virtual std::string Name() const = 0;
    virtual std::string Version() const = 0;

    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // After the device was lost: connects again (as Close then Open), finding the same camera
    // even if the system now knows it by another node. Must not wait long: it runs on the
    // user-interface thread while the camera may still be away.
    virtual bool Reopen();
    // A device whose Open may fail for a while (a network camera switched off) and that is
    // then kept and tried again like a lost one, rather than refused. Such a device reports why
    // its Open failed through the error sink.
    virtual bool KeepsTrying() const { return false; }

    // The current format as an opaque block (layout in VideoFormatBlock.h); empty when the
    // device is not open. SetFormatBlock applies a block from an earlier FormatBlock (before or
    // after Open); a foreign, damaged or unsupported block is refused (false) and the device
    // keeps its own format.
    virtual std::string FormatBlock() const = 0;
    virtual bool SetFormatBlock(std::string_view block) = 0;

    // One picture in the current format (QImage RGB888 or RGB32). False, with `out` untouched,
    // when the device is not open or no frame came in time.
    virtual bool GrabFrame(QImage& out) = 0;

    virtual std::vector<DeviceControl> Controls() const = 0;
    virtual bool SetControl(std::uint32_t id, std::int32_t value) = 0;
    virtual std::vector<DeviceFormat> Formats() const = 0;
    virtual bool SetFormat(const DeviceFormat& format) = 0;

    bool HasSourceDialog() const { return !Controls().empty(); }
    bool HasFormatDialog() const { return !Formats().empty(); }
    // No device here has display settings of its own; the video view does the displaying.
    virtual bool HasDisplayDialog() const { return false; }

    void SetErrorSink(ErrorSink sink) { errorSink_ = std::move(sink); }

protected:
    void ReportError(int id, const std::string& text) const;

private:
    ErrorSink errorSink_;
};

}  // namespace stillwave
