#pragma once

#include "capture/CaptureDevice.h"
#include "capture/NetworkCameraSettings.h"
#include "capture/VideoFormatBlock.h"

#include <QImage>
#include <QSize>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace stillwave {

// A camera on the network (RTSP, HTTP MJPEG stream, HTTP JPEG snapshots) as a capture device.
// Its own thread connects, reads and decodes, and keeps the newest picture; GrabFrame only
// hands that over, so the user-interface thread never waits for the network. Every step of the
// reader has a deadline and Close ends it at once, so a camera that stops answering holds up
// neither a grab nor shutdown. When the reader fails (a refused login, a dropped connection, a
// silent camera) the next grab reports the reason through the error sink; Reopen starts over.
class NetworkCameraDevice final : public CaptureDevice {
public:
    struct Timing {
        int openTimeoutMs = 10000;      // connect, log in and learn the stream
        int readTimeoutMs = 5000;       // each picture of a stream
        int firstFrameWaitMs = 10000;   // how long Open waits for the first picture
        int snapshotIntervalMs = 1000;  // the polling period of a snapshot address
    };
    // Picture layout of the format block; its own settings ride under kSettingsMark.
    static constexpr std::uint32_t kFourcc = MakeFourcc('B', 'G', 'R', '4');
    static constexpr std::uint32_t kSettingsMark = MakeFourcc('S', 'W', 'N', 'C');
    static constexpr int kDefaultWidth = 640;
    static constexpr int kDefaultHeight = 480;

    explicit NetworkCameraDevice(NetworkCameraSettings camera);
    NetworkCameraDevice(NetworkCameraSettings camera, Timing timing);
    ~NetworkCameraDevice() override;

    std::string Name() const override { return camera_.DisplayName(); }
    std::string Version() const override { return camera_.SafeUrl(); }

    // Starts the reader and waits for its first picture or its failure (at most
    // firstFrameWaitMs). False only when it failed; LastError() and the error sink say why. A
    // camera still connecting when the wait ends counts as open, its pictures come later.
    bool Open() override;
    void Close() override;
    bool IsOpen() const override { return reader_.joinable(); }
    // Starts the reader over without waiting for it.
    bool Reopen() override;
    // A camera that is off when the program starts is waited for, not given up on.
    bool KeepsTrying() const override { return true; }

    // The stream's size, or the size chosen with SetFormat (pictures are then scaled to it).
    std::string FormatBlock() const override;
    bool SetFormatBlock(std::string_view block) override;
    // A picture newer than the last one handed out; false when none came since (no error) or
    // the reader failed (the reason goes to the error sink once per failure).
    bool GrabFrame(QImage& out) override;

    std::vector<DeviceControl> Controls() const override { return {}; }
    bool SetControl(std::uint32_t, std::int32_t) override { return false; }
    // The stream's own size first (once known), then common sizes to scale to.
    std::vector<DeviceFormat> Formats() const override;
    bool SetFormat(const DeviceFormat& format) override;

    std::string LastError() const;
    // Any thread: ends a reader and an Open waiting for it at once (Open then fails). Close
    // still has to follow on the device's own thread.
    void Abandon();

private:
    void StartReader();
    void StopReader();
    void Read();
    // One connection, until it fails or (a snapshot) has given its picture. False to stop.
    bool ReadConnection(class NetworkStream& stream, QImage& back);
    void Publish(QImage& back, QSize streamSize);
    void Failed(const std::string& reason);
    QSize Target() const;

    const NetworkCameraSettings camera_;
    const Timing timing_;

    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> abandoned_{false};  // for good, even before the reader starts
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_.
    QImage latest_;
    std::uint64_t serial_ = 0;
    QSize streamSize_;
    QSize target_;  // empty: the stream's own size
    bool failed_ = false;
    std::string failure_;
    // User-interface thread only.
    std::uint64_t delivered_ = 0;
    bool failureReported_ = false;
};

}  // namespace stillwave
