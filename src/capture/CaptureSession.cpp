#include "capture/CaptureSession.h"

#include "frame/FrameSurface.h"
#include "capture/VideoFormatBlock.h"
#include "log/EventLog.h"

#include <QImage>
#include <QPainter>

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
    if (!device->Open())
        return false;
    device_ = std::move(device);
    driverIndex_ = index;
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

bool CaptureSession::GrabFrame()
{
    if (!device_)
        return false;
    QImage frame;
    if (!device_->GrabFrame(frame))
        return false;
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

void CaptureSession::OnDeviceError(int id, const std::string& text)
{
    ++errorCount_;
    if (id != 0 && !text.empty())
        log_.Post("Capture Driver", text, "", kSeverityError);
}

}  // namespace stillwave
