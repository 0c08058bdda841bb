#include "compose/MotionDetector.h"

#include "frame/FrameSurface.h"
#include "compose/SoundPlayer.h"
#include "config/Settings.h"

#include <algorithm>

namespace stillwave {

MotionDetector::MotionDetector(const ConfigTree& tree, SoundPlayer* sound)
    : tree_(tree), sound_(sound)
{
}

bool MotionDetector::DetectMotion(const FrameSurface* frame, const Rect& rect)
{
    const SettingsReader settings(tree_);
    if (frame == nullptr || !frame->IsValid() ||
        !settings.Switch(SettingId::MotionEnabled)) {
        SetMotionMeters(0, 0);
        return false;
    }
    if (settleLeft_ > 0 || seedNext_) {
        if (settleLeft_ > 0)
            --settleLeft_;
        else
            seedNext_ = !grid_.Seed(frame->Image(), rect);
        SetMotionMeters(0, 0);
        return false;
    }

    MotionMeasures measures;
    switch (grid_.Measure(frame->Image(), rect, measures)) {
    case MotionGrid::Outcome::Compared:
        break;
    case MotionGrid::Outcome::Rebuilt:
        warmUp_ = 0;
        SetMotionMeters(0, 0);
        return false;
    case MotionGrid::Outcome::Failed:
        SetMotionMeters(0, 0);
        return false;
    }
    SetMotionMeters(static_cast<int>(measures.brightness), static_cast<int>(measures.motion));
    return Report(measures);
}

bool MotionDetector::Report(const MotionMeasures& measures)
{
    const SettingsReader settings(tree_);
    const std::uint32_t senseBright = settings.Number(SettingId::SenseBright);
    const std::uint32_t senseMotion = settings.Number(SettingId::SenseMotion);
    // Held just past the warm-up rather than counting on for ever.
    warmUp_ = std::min(warmUp_ + 1, kWarmUpFrames + 1);
    if (warmUp_ <= kWarmUpFrames)
        return false;

    const auto exceeds = [](float measure, std::uint32_t threshold) {
        return threshold < kTestOff && measure > static_cast<float>(threshold);
    };
    const bool moved =
        exceeds(measures.motion, senseMotion) || exceeds(measures.brightness, senseBright);
    if (moved && sound_ != nullptr && settings.Switch(SettingId::EnableMotionSound))
        sound_->Play(settings.Text(SettingId::MotionSound));
    return moved;
}

void MotionDetector::ResetMotion()
{
    warmUp_ = 0;
    DetectMotion(nullptr, Rect{});
}

void MotionDetector::StartOver(std::uint32_t settleFrames)
{
    warmUp_ = 0;
    settleLeft_ = settleFrames;
    seedNext_ = true;
    SetMotionMeters(0, 0);
}

void MotionDetector::SetMotionMeters(int brightness, int motion)
{
    brightness_ = std::clamp(brightness, 0, kMeterMax);
    motion_ = std::clamp(motion, 0, kMeterMax);
    if (listener_)
        listener_(brightness_, motion_);
}

void MotionDetector::SetMeterListener(MeterListener listener)
{
    listener_ = std::move(listener);
}

}  // namespace stillwave
