#include "capture/CaptureSession.h"

#include "frame/FrameSurface.h"
#include "capture/VideoFormatBlock.h"
#include "log/EventLog.h"
#include "platform/TickCount.h"

#include <QImage>
#include <QPainter>

#include <cstdio>
#include <utility>

namespace stillwave {

CaptureSession::CaptureSession(DeviceList& devices, EventLog& log) : devices_(devices), log_(log) {}

CaptureSession::~CaptureSession()
{
    CloseSession();
}

bool CaptureSession::EnumerateDrivers()
{
    return devices_.Enumerate();
}

bool CaptureSession::GetDriver(int index, DeviceInfo& info)
{
    return devices_.Info(index, info);
}

bool CaptureSession::ConnectDriver(int index)
{
    DisconnectDriver();
    if (devices_.Count() == 0)
        devices_.Enumerate();
    std::unique_ptr<CaptureDevice> device = devices_.Create(index);
    if (!device)
        return false;
    device->SetErrorSink([this](int id, const std::string& text) { OnDeviceError(id, text); });
    grabError_.clear();
    grabbing_ = true;  // a failed open's reason is the watchdog's, like a grab's
    const bool opened = device->Open();
    grabbing_ = false;
    if (!opened && !device->KeepsTrying())
        return false;
    device_ = std::move(device);
    driverIndex_ = index;
    const std::uint32_t now = Tick();
    watchdog_.Start(now);
    lastPictureTime_ = Wall();
    // Away from the start: lost at once, and tried again as any lost camera is.
    if (!opened)
        OnGrabFailed(now);
    return true;
}

void CaptureSession::DisconnectDriver()
{
    if (device_) {
        device_->SetErrorSink({});
        device_->Close();
    }
    device_.reset();
    driverIndex_ = kNoDriver;
}

void CaptureSession::CloseSession()
{
    DisconnectDriver();
    target_ = nullptr;
    targetRect_ = Rect();
    listener_ = {};
    frameCount_ = 0;
    errorCount_ = 0;
}

bool CaptureSession::GetVideoFormat(std::string& block) const
{
    if (!device_)
        return false;
    std::string current = device_->FormatBlock();
    if (current.empty())
        return false;
    block = std::move(current);
    return true;
}

void CaptureSession::SetVideoFormat(std::string_view block)
{
    if (device_)
        device_->SetFormatBlock(block);
}

bool CaptureSession::FormatSize(int& width, int& height) const
{
    std::string block;
    VideoFormat format;
    if (!GetVideoFormat(block) || !DecodeVideoFormat(block, format))
        return false;
    width = static_cast<int>(format.width);
    height = static_cast<int>(format.height);
    return width > 0 && height > 0;
}

bool CaptureSession::HasDialog(Dialog dialog) const
{
    if (dialog == Dialog::Compression)
        return true;
    if (!device_)
        return false;
    switch (dialog) {
    case Dialog::Source: return device_->HasSourceDialog();
    case Dialog::Format: return device_->HasFormatDialog();
    case Dialog::Display: return device_->HasDisplayDialog();
    case Dialog::Compression: break;
    }
    return true;
}

void CaptureSession::SetFrameTarget(FrameSurface* target, const Rect& rect, FrameListener listener)
{
    target_ = target;
    targetRect_ = rect;
    listener_ = std::move(listener);
}

std::uint32_t CaptureSession::Tick() const
{
    return clocks_.tick ? clocks_.tick() : TickCountMs();
}

std::time_t CaptureSession::Wall() const
{
    return clocks_.wall ? clocks_.wall() : std::time(nullptr);
}

bool CaptureSession::GrabFrame()
{
    if (!device_)
        return false;
    const std::uint32_t now = Tick();
    // Reopening is the device's business: it finds the camera again however it is known now.
    if (watchdog_.RetryDue(now))
        device_->Reopen();
    QImage frame;
    grabError_.clear();
    grabbing_ = true;
    const bool grabbed = device_->GrabFrame(frame);
    grabbing_ = false;
    if (!grabbed) {
        OnGrabFailed(now);
        return false;
    }
    OnPicture(now, frame);
    ++frameCount_;
    if (target_ && target_->IsValid() && !targetRect_.IsEmpty()) {
        QPainter painter(&target_->Image());
        painter.drawImage(QRect(targetRect_.left, targetRect_.top,
                                static_cast<int>(targetRect_.Width()),
                                static_cast<int>(targetRect_.Height())),
                          frame);
    }
    if (listener_)
        listener_(frameCount_);
    return true;
}

void CaptureSession::OnGrabFailed(std::uint32_t now)
{
    const std::uint32_t lostAfterMs =
        clocks_.lostAfterMs ? clocks_.lostAfterMs() : kDefaultLostAfterMs;
    const std::string reason =
        grabError_.empty() && !device_->IsOpen() ? std::string("cannot connect") : grabError_;
    if (watchdog_.GrabFailed(now, reason, lostAfterMs) != CameraWatchdog::Event::Lost)
        return;
    log_.Post("Capture Driver", "Camera lost: " + device_->Name() + " (" + watchdog_.Reason() + ")",
              "", kSeverityError);
    if (signalListener_)
        signalListener_(true);
}

void CaptureSession::OnPicture(std::uint32_t now, const QImage& frame)
{
    const std::uint32_t away = watchdog_.SecondsAway(now);
    const bool back = watchdog_.PictureCame(now) == CameraWatchdog::Event::Back;
    lastPictureTime_ = Wall();
    // A camera may come back with another size; the target follows before it is drawn.
    if (sizeListener_ && target_ &&
        frame.size() != QSize(static_cast<int>(targetRect_.Width()),
                              static_cast<int>(targetRect_.Height())))
        sizeListener_(frame.size());
    if (!back)
        return;
    log_.Post("Capture Driver",
              "Camera back: " + device_->Name() + " after " + std::to_string(away) + " s", "",
              kSeverityInformation);
    if (signalListener_)
        signalListener_(false);
}

std::string CaptureSession::NoSignalMark() const
{
    if (!SignalLost())
        return {};
    std::tm local{};
    localtime_r(&lastPictureTime_, &local);
    char text[64];
    std::snprintf(text, sizeof text, "No signal since %02d:%02d:%02d", local.tm_hour,
                  local.tm_min, local.tm_sec);
    return text;
}

void CaptureSession::OnDeviceError(int id, const std::string& text)
{
    ++errorCount_;
    if (grabbing_) {
        // A grab's failure is the watchdog's to tell, once, as the loss of the camera. A grab
        // that only timed out counts as a missing picture.
        if (id != kCaptureErrorTimeout)
            grabError_ = text.empty() ? std::string("capture device error") : text;
        return;
    }
    if (id != 0 && !text.empty())
        log_.Post("Capture Driver", text, "", kSeverityError);
}

}  // namespace stillwave
