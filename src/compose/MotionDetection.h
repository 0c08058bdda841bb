#pragma once

#include "compose/MotionDetector.h"
#include "compose/MotionSwitch.h"
#include "compose/WaveSound.h"

namespace stillwave {

class CaptureController;
class ConfigTree;

// Motion detection as the program runs it: the detector with its motion sound, and the switch
// that turns it on and off with what that means for frame grabbing. The frame pipeline measures
// through Detector(); the motion editors and the tool bar only borrow these. User-interface
// thread.
class MotionDetection {
public:
    MotionDetection(ConfigTree& tree, CaptureController& capture)
        : detector_(tree, &sound_), switch_(tree, capture, detector_)
    {
    }
    MotionDetection(const MotionDetection&) = delete;
    MotionDetection& operator=(const MotionDetection&) = delete;

    MotionDetector& Detector() { return detector_; }
    MotionSwitch& Switch() { return switch_; }

private:
    WaveSound sound_{WaveSound::MotionChime()};
    MotionDetector detector_;
    MotionSwitch switch_;
};

}  // namespace stillwave
