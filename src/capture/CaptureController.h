#pragma once

#include "capture/CaptureSession.h"
#include "capture/DeviceList.h"
#include "capture/FrameGrabThread.h"
#include "frame/FrameSurface.h"
#include "capture/GrabRelay.h"

#include <QObject>

#include <memory>
#include <optional>

namespace stillwave {

class ConfigTree;
class EventLog;

// Connects and disconnects the capture device as the settings remember it ("DriverActive",
// "DriverIndex", "VideoFormat"), keeps the preview mode ("Preview", "PreviewFrameRate") and runs
// the frame-grab thread. Every grabbed frame lands in CapturedFrame() and is announced with
// FrameArrived. Lives on the user-interface thread.
class CaptureController : public QObject {
    Q_OBJECT
public:
    CaptureController(ConfigTree& tree, EventLog& log,
                      std::unique_ptr<DeviceList> devices = std::make_unique<DeviceList>());
    ~CaptureController() override;

    DeviceList& Devices() { return *devices_; }
    CaptureSession& Session() { return session_; }
    const FrameSurface& CapturedFrame() const { return captured_; }
    FrameSurface& CapturedFrame() { return captured_; }  // the live effect chain works in place

    // Reconnects at start-up when "DriverActive" is 1 and "DriverIndex" is stored.
    void ConnectAtStartUp();
    bool Connect(int index);
    void Disconnect();
    bool IsConnected() const { return session_.IsConnected(); }
    // The device a connect should offer first: the connected one, else the one last connected
    // ("DriverIndex"); none when neither is known.
    std::optional<int> PreferredDevice() const;

    // Runs the grab thread while connected and (motion detection is on or mode is 1).
    void SetPreviewMode(int mode);
    int PreviewMode() const { return previewMode_; }
    // A new preview rate for a grab thread that is running, from its next wait (a stopped one
    // reads "PreviewFrameRate" when it starts).
    void SetPreviewFrameRate(std::uint32_t framesPerSecond);
    // Stops the grab thread without changing the mode (minimised window, shutdown).
    void StopGrabbing();
    bool IsGrabbing() const { return grabThread_.IsRunning(); }

    // One frame now, on this thread.
    bool GrabFrame();
    // After a device dialog changed the format: the surface follows the new size.
    void Reattach();
    // Stores the device's current format as "VideoFormat".
    void StoreVideoFormat();

    // The device stopped giving pictures and is being tried again (see CaptureSession).
    bool SignalLost() const { return session_.SignalLost(); }
    std::string NoSignalMark() const { return session_.NoSignalMark(); }

Q_SIGNALS:
    void FrameArrived(quint32 frameCount);
    void ConnectionChanged(bool connected);
    void PreviewModeChanged(int mode);
    // Lost (true), back (false).
    void SignalChanged(bool lost);
    // The pictures have a new size (a device dialog, a camera back with another one); the
    // captured surface has it already.
    void FrameSizeChanged();
    // Pictures from now on come after a break (a connect, a camera back, a new size): whatever
    // compares them with earlier ones must start over.
    void PicturesRestarted();

private:
    void Attach();
    void FollowFrameSize(QSize size);

    ConfigTree& tree_;
    EventLog& log_;
    std::unique_ptr<DeviceList> devices_;
    CaptureSession session_;
    FrameSurface captured_;
    GrabRelay relay_;
    FrameGrabThread grabThread_;
    int previewMode_ = 0;
};

}  // namespace stillwave
