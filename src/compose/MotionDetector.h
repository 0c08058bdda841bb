#pragma once

#include "compose/MotionGrid.h"
#include "platform/Rect.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace stillwave {

class ConfigTree;
class FrameSurface;
class SoundPlayer;

// Motion detection on the frames of the frame pipeline, on the user-interface thread. Each
// measured frame gives two meters on a 0..1000 scale (brightness, motion), compared with
// "SenseBright" and "SenseMotion"; the first ten frames after the grid is made or reset never
// report motion, while the running values climb to their level. Settings are read from the tree
// at each call.
class MotionDetector {
public:
    static constexpr std::uint32_t kWarmUpFrames = 10;
    static constexpr std::uint32_t kDefaultSensitivity = 500;
    // A threshold at or above this switches its test off.
    static constexpr std::uint32_t kTestOff = 1000;
    static constexpr int kMeterMax = 1000;

    using MeterListener = std::function<void(int brightness, int motion)>;

    // `sound` (may be null) plays the motion sound; it must outlive this object.
    explicit MotionDetector(const ConfigTree& tree, SoundPlayer* sound = nullptr);

    // Measures `frame` inside `rect` and tells whether it shows motion. With no frame, or with
    // "MotionEnabled" not 1, it only sets both meters to 0. Reported motion plays the motion
    // sound when "EnableMotionSound" is 1.
    bool DetectMotion(const FrameSurface* frame, const Rect& rect);
    // Starts the warm-up again and sets the meters to 0; the grid stays, so measuring resumes
    // against the last reference. For whenever detection is off or there is no frame.
    void ResetMotion();
    // The pictures start over (a camera connected or back, a new size): the next
    // `settleFrames` pictures are not even looked at (a camera settling its exposure), the one
    // after becomes the reference as it is, and the warm-up follows. So a picture that differs
    // from the last one before the break never counts as motion.
    void StartOver(std::uint32_t settleFrames);
    // Clamps both values to 0..1000, keeps them and tells the listener.
    void SetMotionMeters(int brightness, int motion);

    // The motion dialog listens while it is open; an empty function stops listening.
    void SetMeterListener(MeterListener listener);
    int BrightnessMeter() const { return brightness_; }
    int MotionMeter() const { return motion_; }

    std::uint32_t WarmUpCount() const { return warmUp_; }
    const MotionGrid& Grid() const { return grid_; }

private:
    bool Report(const MotionMeasures& measures);

    const ConfigTree& tree_;
    SoundPlayer* sound_;
    MotionGrid grid_;
    std::uint32_t warmUp_ = 0;
    std::uint32_t settleLeft_ = 0;
    bool seedNext_ = false;  // the next picture looked at becomes the reference
    int brightness_ = 0;
    int motion_ = 0;
    MeterListener listener_;
};

}  // namespace stillwave
