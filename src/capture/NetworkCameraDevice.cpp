#include "capture/NetworkCameraDevice.h"

#include "capture/NetworkStream.h"
#include "platform/UrlText.h"

#include <chrono>

namespace stillwave {
namespace {

const DeviceFormat kCommonSizes[] = {
    {320, 240, NetworkCameraDevice::kFourcc, "RGB32"},
    {640, 480, NetworkCameraDevice::kFourcc, "RGB32"},
    {1280, 720, NetworkCameraDevice::kFourcc, "RGB32"},
    {1920, 1080, NetworkCameraDevice::kFourcc, "RGB32"},
};

}  // namespace

NetworkCameraDevice::NetworkCameraDevice(NetworkCameraSettings camera)
    : NetworkCameraDevice(std::move(camera), Timing())
{
}

NetworkCameraDevice::NetworkCameraDevice(NetworkCameraSettings camera, Timing timing)
    : camera_(std::move(camera)), timing_(timing)
{
}

NetworkCameraDevice::~NetworkCameraDevice()
{
    Close();
}

bool NetworkCameraDevice::Open()
{
    if (IsOpen())
        return true;
    StartReader();
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(timing_.firstFrameWaitMs),
                      [this] { return serial_ > delivered_ || failed_ || stop_; });
    if (!failed_ && !stop_)
        return true;
    if (!failed_)
        failure_ = "abandoned";
    const std::string reason = failure_;
    lock.unlock();
    StopReader();
    ReportError(kCaptureErrorIo, reason);
    return false;
}

void NetworkCameraDevice::Close()
{
    StopReader();
}

bool NetworkCameraDevice::Reopen()
{
    StopReader();
    StartReader();
    return true;
}

void NetworkCameraDevice::StartReader()
{
    {
        std::lock_guard lock(mutex_);
        failed_ = false;
        failure_.clear();
    }
    failureReported_ = false;
    stop_ = abandoned_.load();
    reader_ = std::thread([this] { Read(); });
}

void NetworkCameraDevice::Abandon()
{
    {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
        stop_ = true;
    }
    changed_.notify_all();
}

void NetworkCameraDevice::StopReader()
{
    if (!reader_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    // Every wait of the reader watches stop_, so this returns within one poll of libav's
    // interrupt check.
    reader_.join();
}

void NetworkCameraDevice::Read()
{
    const std::string url = UrlWithCredentials(camera_.url, camera_.userName, camera_.password);
    const std::string transport =
        camera_.transport == NetworkCameraSettings::kUdp ? "udp" : "tcp";
    QImage back;
    while (!stop_) {
        NetworkStream stream(stop_);
        if (!stream.Open(url, transport, timing_.openTimeoutMs)) {
            Failed(stream.Error());
            return;
        }
        if (!ReadConnection(stream, back))
            return;
        // A snapshot address gave its picture: ask again at the next period.
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::milliseconds(timing_.snapshotIntervalMs),
                          [this] { return stop_.load(); });
    }
}

bool NetworkCameraDevice::ReadConnection(NetworkStream& stream, QImage& back)
{
    for (;;) {
        switch (stream.ReadFrame(back, Target(), timing_.readTimeoutMs)) {
        case NetworkStream::Outcome::Frame:
            Publish(back, stream.StreamSize());
            if (stream.IsSnapshot())
                return true;
            break;
        case NetworkStream::Outcome::End:
            if (stream.IsSnapshot())
                return true;
            Failed("end of stream");
            return false;
        case NetworkStream::Outcome::Failed:
            Failed(stream.Error());
            return false;
        }
        if (stop_)
            return false;
    }
}

void NetworkCameraDevice::Publish(QImage& back, QSize streamSize)
{
    {
        std::lock_guard lock(mutex_);
        // The picture handed out last comes back as the next one to write into; it is
        // reused unless a grab still holds it.
        std::swap(latest_, back);
        streamSize_ = streamSize;
        ++serial_;
    }
    changed_.notify_all();
}

void NetworkCameraDevice::Failed(const std::string& reason)
{
    {
        std::lock_guard lock(mutex_);
        failed_ = true;
        failure_ = stop_ ? std::string("stopped") : reason;
    }
    changed_.notify_all();
}

QSize NetworkCameraDevice::Target() const
{
    std::lock_guard lock(mutex_);
    return target_;
}

std::string NetworkCameraDevice::LastError() const
{
    std::lock_guard lock(mutex_);
    return failure_;
}

bool NetworkCameraDevice::GrabFrame(QImage& out)
{
    if (!IsOpen())
        return false;
    std::unique_lock lock(mutex_);
    if (serial_ > delivered_ && !latest_.isNull()) {
        delivered_ = serial_;
        out = latest_;
        return true;
    }
    if (!failed_ || failureReported_)
        return false;
    failureReported_ = true;
    const std::string reason = failure_;
    lock.unlock();
    ReportError(kCaptureErrorIo, reason);
    return false;
}

std::string NetworkCameraDevice::FormatBlock() const
{
    std::lock_guard lock(mutex_);
    QSize size = !target_.isEmpty() ? target_ : streamSize_;
    if (size.isEmpty())
        size = QSize(kDefaultWidth, kDefaultHeight);
    const std::string block = EncodeVideoFormat(VideoFormat{
        static_cast<std::uint32_t>(size.width()), static_cast<std::uint32_t>(size.height()),
        kFourcc});
    std::string scaled;
    PutBlockNumber(scaled, target_.isEmpty() ? 0 : 1);
    return AppendDeviceSettings(block, kSettingsMark, scaled);
}

bool NetworkCameraDevice::SetFormatBlock(std::string_view block)
{
    VideoFormat format;
    const std::optional<std::string_view> own = DeviceSettings(block, kSettingsMark);
    if (!DecodeVideoFormat(block, format) || format.fourcc != kFourcc || !own ||
        own->size() < 4)
        return false;
    std::lock_guard lock(mutex_);
    // Only a size the user chose is kept; otherwise the stream's own size rules, whatever it
    // was the last time.
    if (BlockNumberAt(*own, 0) == 1)
        target_ = QSize(static_cast<int>(format.width), static_cast<int>(format.height));
    else
        target_ = QSize();
    return true;
}

std::vector<DeviceFormat> NetworkCameraDevice::Formats() const
{
    std::vector<DeviceFormat> formats;
    QSize own;
    {
        std::lock_guard lock(mutex_);
        own = streamSize_;
    }
    if (!own.isEmpty())
        formats.push_back(DeviceFormat{static_cast<std::uint32_t>(own.width()),
                                       static_cast<std::uint32_t>(own.height()), kFourcc,
                                       "RGB32"});
    for (const DeviceFormat& common : kCommonSizes)
        if (formats.empty() || !(common == formats.front()))
            formats.push_back(common);
    return formats;
}

bool NetworkCameraDevice::SetFormat(const DeviceFormat& format)
{
    if (format.width == 0 || format.height == 0 || format.width > kMaxVideoSide ||
        format.height > kMaxVideoSide)
        return false;
    const QSize size(static_cast<int>(format.width), static_cast<int>(format.height));
    std::lock_guard lock(mutex_);
    target_ = size == streamSize_ ? QSize() : size;
    return true;
}

}  // namespace stillwave
