#pragma once

#include "capture/CaptureDevice.h"
#include "capture/VideoFormatBlock.h"

#include <QImage>

#include <cstdint>

class QPainter;

namespace stillwave {

// The built-in device, so the program runs without a camera: a background pattern with a ball
// moving across it, the time of day and a frame counter. With "Freeze motion" on, every frame
// is the same picture (ball held, clock and counter hidden), a still scene for motion detection.
// Its format block carries the pattern and the freeze switch too, so they are kept between runs
// as the size is.
class TestPatternDevice final : public CaptureDevice {
public:
    static constexpr std::uint32_t kFreezeControl = 1;
    static constexpr std::uint32_t kPatternControl = 2;
    enum Pattern : std::int32_t { kColourBars = 0, kGradient = 1, kCheckerboard = 2 };
    // The pixel layout GrabFrame delivers (QImage RGB32 in memory: B, G, R, X).
    static constexpr std::uint32_t kFourcc = MakeFourcc('B', 'G', 'R', '4');
    // Marks its own settings in a format block: pattern and freeze, each a uint32.
    static constexpr std::uint32_t kSettingsMark = MakeFourcc('S', 'W', 'T', 'P');

    std::string Name() const override { return "Test Pattern"; }
    std::string Version() const override { return "1.0"; }

    bool Open() override;
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }

    std::string FormatBlock() const override;
    // Takes only the sizes Formats() lists; the pattern and freeze switch whenever the block
    // carries valid ones.
    bool SetFormatBlock(std::string_view block) override;
    bool GrabFrame(QImage& out) override;

    std::vector<DeviceControl> Controls() const override;
    bool SetControl(std::uint32_t id, std::int32_t value) override;
    // 320 × 240, 640 × 480 (the default) and 1280 × 720.
    std::vector<DeviceFormat> Formats() const override;
    bool SetFormat(const DeviceFormat& format) override;

private:
    bool ApplySize(std::uint32_t width, std::uint32_t height);
    void ApplySettings(std::string_view settings);
    void PrepareBackground();
    void DrawBall(QPainter& painter) const;
    void DrawClockAndCounter(QPainter& painter) const;

    bool open_ = false;
    bool frozen_ = false;
    std::int32_t pattern_ = kColourBars;
    int width_ = 640;
    int height_ = 480;
    std::uint64_t frameNumber_ = 0;
    QImage background_;  // the pattern at the current size, drawn once per change
};

}  // namespace stillwave
