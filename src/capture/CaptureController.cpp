#include "capture/CaptureController.h"

#include "config/Settings.h"
#include "log/EventLog.h"

namespace stillwave {
namespace {

constexpr std::uint32_t kStopTimeoutMs = 3000;
constexpr int kDefaultWidth = 320;
constexpr int kDefaultHeight = 240;

}  // namespace

CaptureController::CaptureController(ConfigTree& tree, EventLog& log,
                                     std::unique_ptr<DeviceList> devices)
    : tree_(tree),
      log_(log),
      devices_(std::move(devices)),
      session_(*devices_, log),
      relay_(this, [this] { return GrabFrame(); }),
      // The session is asked on this thread when the grab runs; the worker need not know.
      grabThread_(&log, relay_.WorkerCall(), [] { return true; })
{
    devices_->SetNetworkCameras(DeviceList::ProfileCameras(tree_));
    CaptureSession::Clocks clocks;
    clocks.lostAfterMs = [&tree] {
        return SettingsReader(tree).Number(SettingId::CameraLostSeconds) * 1000;
    };
    session_.SetClocks(std::move(clocks));
    session_.SetSignalListener([this](bool lost) {
        Q_EMIT SignalChanged(lost);
        if (!lost)
            Q_EMIT PicturesRestarted();
    });
    session_.SetSizeListener([this](QSize size) { FollowFrameSize(size); });
}

CaptureController::~CaptureController()
{
    StopGrabbing();
    relay_.Cancel();  // for good: a detached grab step must not reach this object any more
    session_.CloseSession();
}

void CaptureController::ConnectAtStartUp()
{
    const Settings settings(tree_);
    previewMode_ = settings.Switch(SettingId::Preview) ? 1 : 0;
    if (!settings.Switch(SettingId::DriverActive) || !settings.Has(SettingId::DriverIndex))
        return;
    Connect(static_cast<int>(settings.Number(SettingId::DriverIndex)));
}

bool CaptureController::Connect(int index)
{
    Settings settings(tree_);
    // The indices as the profile has them now: a camera added since the last look (the settings
    // command line, a reload) is there.
    devices_->Enumerate();
    if (!session_.ConnectDriver(index)) {
        log_.Post("Capture Driver", "Unable to connect to capture device", "", kSeverityError);
        Disconnect();
        return false;
    }
    if (const std::optional<std::string> format = settings.Binary(SettingId::VideoFormat))
        session_.SetVideoFormat(*format);
    Q_EMIT PicturesRestarted();
    Attach();
    SetPreviewMode(previewMode_);
    settings.SetNumber(SettingId::DriverActive, 1);
    settings.SetNumber(SettingId::DriverIndex, static_cast<std::uint32_t>(index));
    Q_EMIT ConnectionChanged(true);
    return true;
}

std::optional<int> CaptureController::PreferredDevice() const
{
    if (session_.IsConnected())
        return session_.DriverIndex();
    const SettingsReader settings(tree_);
    if (!settings.Has(SettingId::DriverIndex))
        return std::nullopt;
    return static_cast<int>(settings.Number(SettingId::DriverIndex));
}

void CaptureController::Attach()
{
    if (!session_.IsConnected())
        return;
    int width = kDefaultWidth;
    int height = kDefaultHeight;
    session_.FormatSize(width, height);
    const Rect rect = Rect::FromOriginAndSize(0, 0, width, height);
    captured_.EnsureSize(nullptr, rect);
    session_.SetFrameTarget(&captured_, rect, [this](std::uint32_t count) { Q_EMIT FrameArrived(count); });
    session_.GrabFrame();
}

void CaptureController::Reattach()
{
    Q_EMIT PicturesRestarted();
    Attach();
}

void CaptureController::FollowFrameSize(QSize size)
{
    const Rect rect = Rect::FromOriginAndSize(0, 0, size.width(), size.height());
    captured_.EnsureSize(nullptr, rect);
    session_.SetFrameTarget(&captured_, rect,
                            [this](std::uint32_t count) { Q_EMIT FrameArrived(count); });
    Q_EMIT PicturesRestarted();
    Q_EMIT FrameSizeChanged();
}

void CaptureController::StoreVideoFormat()
{
    std::string block;
    if (session_.GetVideoFormat(block))
        Settings(tree_).SetBinary(SettingId::VideoFormat, block);
}

void CaptureController::Disconnect()
{
    const bool wasConnected = session_.IsConnected();
    StoreVideoFormat();
    StopGrabbing();
    session_.CloseSession();
    captured_.Release();
    Settings(tree_).SetNumber(SettingId::DriverActive, 0);
    if (wasConnected)
        Q_EMIT ConnectionChanged(false);
}

void CaptureController::SetPreviewMode(int mode)
{
    const Settings settings(tree_);
    const std::uint32_t framesPerSecond = settings.Number(SettingId::PreviewFrameRate);
    const bool motion = settings.MotionDetectionKeepsGrabbing();
    if (GrabThreadShallRun(session_.IsConnected(), motion, mode)) {
        StopGrabbing();  // a restart must not wait for a grab step that waits for this thread
        relay_.Resume();
        grabThread_.SetFramesPerSecond(framesPerSecond);
        grabThread_.StartDefault();
    } else {
        StopGrabbing();
        grabThread_.SetFramesPerSecond(0);
        session_.GrabFrame();
        mode = 0;
    }
    previewMode_ = mode;
    Settings(tree_).SetNumber(SettingId::Preview, static_cast<std::uint32_t>(mode));
    Q_EMIT PreviewModeChanged(mode);
}

void CaptureController::SetPreviewFrameRate(std::uint32_t framesPerSecond)
{
    if (grabThread_.IsRunning())
        grabThread_.SetFramesPerSecond(framesPerSecond);
}

void CaptureController::StopGrabbing()
{
    // Wake a grab step waiting for this thread first, or the stop would wait for it in vain.
    relay_.Cancel();
    grabThread_.Stop(true, kStopTimeoutMs);
}

bool CaptureController::GrabFrame()
{
    return session_.GrabFrame();
}

}  // namespace stillwave
