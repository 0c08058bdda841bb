#include "capture/TestPatternDevice.h"

#include "frame/SegmentDigits.h"

#include <QPainter>

#include <cstdio>
#include <ctime>

namespace stillwave {
namespace {

constexpr std::uint32_t kSizes[][2] = {{320, 240}, {640, 480}, {1280, 720}};
// Pixels the ball moves per frame, as a share of the width: a crossing takes 120 frames.
constexpr int kCrossingFrames = 120;

void PaintColourBars(QImage& image)
{
    static const QRgb kBars[] = {qRgb(191, 191, 191), qRgb(191, 191, 0), qRgb(0, 191, 191),
                                 qRgb(0, 191, 0),     qRgb(191, 0, 191), qRgb(191, 0, 0),
                                 qRgb(0, 0, 191)};
    QPainter painter(&image);
    const int count = static_cast<int>(std::size(kBars));
    for (int i = 0; i < count; ++i) {
        const int left = image.width() * i / count;
        const int right = image.width() * (i + 1) / count;
        painter.fillRect(left, 0, right - left, image.height(), QColor(kBars[i]));
    }
}

void PaintGradient(QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = qRgb(x * 255 / (w - 1), y * 255 / (h - 1), 255 - x * 255 / (w - 1));
    }
}

void PaintCheckerboard(QImage& image)
{
    const int square = image.height() / 8;
    QPainter painter(&image);
    for (int y = 0; y * square < image.height(); ++y)
        for (int x = 0; x * square < image.width(); ++x)
            painter.fillRect(x * square, y * square, square, square,
                             (x + y) % 2 ? QColor(32, 32, 32) : QColor(224, 224, 224));
}

}  // namespace

bool TestPatternDevice::Open()
{
    open_ = true;
    return true;
}

std::string TestPatternDevice::FormatBlock() const
{
    if (!open_)
        return std::string();
    const std::string format = EncodeVideoFormat(VideoFormat{
        static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(height_), kFourcc});
    std::string settings;
    PutBlockNumber(settings, static_cast<std::uint32_t>(pattern_));
    PutBlockNumber(settings, frozen_ ? 1 : 0);
    return AppendDeviceSettings(format, kSettingsMark, settings);
}

bool TestPatternDevice::SetFormatBlock(std::string_view block)
{
    VideoFormat format;
    if (!DecodeVideoFormat(block, format))
        return false;
    if (const std::optional<std::string_view> settings = DeviceSettings(block, kSettingsMark))
        ApplySettings(*settings);
    return ApplySize(format.width, format.height);
}

void TestPatternDevice::ApplySettings(std::string_view settings)
{
    if (settings.size() < 8)
        return;
    // Each goes through its control, which refuses a value out of its range.
    SetControl(kPatternControl, static_cast<std::int32_t>(BlockNumberAt(settings, 0)));
    SetControl(kFreezeControl, static_cast<std::int32_t>(BlockNumberAt(settings, 4)));
}

bool TestPatternDevice::SetFormat(const DeviceFormat& format)
{
    return ApplySize(format.width, format.height);
}

bool TestPatternDevice::ApplySize(std::uint32_t width, std::uint32_t height)
{
    for (const auto& size : kSizes) {
        if (size[0] == width && size[1] == height) {
            width_ = static_cast<int>(width);
            height_ = static_cast<int>(height);
            background_ = QImage();
            return true;
        }
    }
    return false;
}

std::vector<DeviceFormat> TestPatternDevice::Formats() const
{
    std::vector<DeviceFormat> formats;
    for (const auto& size : kSizes)
        formats.push_back(DeviceFormat{size[0], size[1], kFourcc, "RGB 32-bit"});
    return formats;
}

std::vector<DeviceControl> TestPatternDevice::Controls() const
{
    return {
        DeviceControl{kFreezeControl, "Freeze motion", ControlKind::Boolean, 0, 1, 1, 0,
                      frozen_ ? 1 : 0, {}},
        DeviceControl{kPatternControl, "Pattern", ControlKind::Menu, kColourBars, kCheckerboard,
                      1, kColourBars, pattern_,
                      {{kColourBars, "Colour bars"}, {kGradient, "Gradient"},
                       {kCheckerboard, "Checkerboard"}}},
    };
}

bool TestPatternDevice::SetControl(std::uint32_t id, std::int32_t value)
{
    if (id == kFreezeControl && (value == 0 || value == 1)) {
        frozen_ = value == 1;
        return true;
    }
    if (id == kPatternControl && value >= kColourBars && value <= kCheckerboard) {
        if (value != pattern_)
            background_ = QImage();
        pattern_ = value;
        return true;
    }
    return false;
}

void TestPatternDevice::PrepareBackground()
{
    background_ = QImage(width_, height_, QImage::Format_RGB32);
    switch (pattern_) {
    case kGradient: PaintGradient(background_); break;
    case kCheckerboard: PaintCheckerboard(background_); break;
    default: PaintColourBars(background_); break;
    }
}

bool TestPatternDevice::GrabFrame(QImage& out)
{
    if (!open_)
        return false;
    if (background_.isNull())
        PrepareBackground();
    QImage frame = background_.copy();
    if (frame.isNull())
        return false;
    {
        QPainter painter(&frame);
        DrawBall(painter);
        if (!frozen_)
            DrawClockAndCounter(painter);
    }
    if (!frozen_)
        ++frameNumber_;
    out = std::move(frame);
    return true;
}

void TestPatternDevice::DrawBall(QPainter& painter) const
{
    const int diameter = height_ / 5;
    const int travel = width_ - diameter;
    // There and back again: position along a triangle wave of the frame number.
    const int phase = static_cast<int>(frameNumber_ % (2 * kCrossingFrames));
    const int step = phase < kCrossingFrames ? phase : 2 * kCrossingFrames - phase;
    const int x = travel * step / kCrossingFrames;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, 250, 250));
    painter.drawEllipse(x, (height_ - diameter) / 3, diameter, diameter);
    painter.restore();
}

void TestPatternDevice::DrawClockAndCounter(QPainter& painter) const
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", local.tm_hour, local.tm_min,
                  local.tm_sec);
    char counter[24];
    std::snprintf(counter, sizeof counter, "%08llu",
                  static_cast<unsigned long long>(frameNumber_ % 100000000ULL));

    const int digit = height_ / 12;
    const int margin = digit / 3;
    const int top = height_ - digit - 3 * margin;
    painter.fillRect(0, top, width_, height_ - top, QColor(16, 16, 16));
    DrawSegmentText(painter, margin * 2, top + margin * 3 / 2, digit, clock, QColor(255, 255, 255));
    const int counterWidth = SegmentTextWidth(digit, counter);
    DrawSegmentText(painter, width_ - counterWidth - margin * 2, top + margin * 3 / 2, digit,
                    counter, QColor(255, 220, 0));
}

}  // namespace stillwave
