#pragma once

#include "compose/FramePipeline.h"
#include "compose/MotionDetection.h"

#include <QObject>

#include <functional>
#include <string>

namespace stillwave {

class CaptureController;
class ConfigTree;
class EventLog;
class OverlaySet;

// Carries every frame the capture session grabs into the frame pipeline, which composes it with
// the live effect chain (loaded from "PreImgFx"), motion detection, chroma keying and the overlay
// set. Motion that is due sets off the motion actions. A window side may attach a view that
// repaints the composed picture; without one, composing can be kept going at the picture's own
// size (the format of the connected device, else 320 x 240), so a program with no window still
// has a picture to publish. User-interface thread.
class FrameFlow : public QObject {
    Q_OBJECT
public:
    static constexpr std::int32_t kNoDeviceWidth = 320;
    static constexpr std::int32_t kNoDeviceHeight = 240;

    // Everything passed in must outlive this object; `log` may be null.
    FrameFlow(ConfigTree& tree, CaptureController& capture, OverlaySet& overlays, EventLog* log);
    ~FrameFlow() override;

    FramePipeline& Pipeline() { return pipeline_; }
    MotionDetection& Motion() { return motion_; }

    // What motion sets off: one upload cycle now, one e-mail now. Either may be empty.
    void SetMotionActions(std::function<void()> publishNow, std::function<void()> sendNow);
    // Told of every frame with motion, whether or not an action is due. May be empty.
    void SetMotionObserver(std::function<void()> seen);
    // Shows the new composed picture (the window's video window). Empty: nothing to show.
    void SetRepaint(std::function<void()> repaint);
    // Told when the chroma key background becomes unusable (the reason) and usable again
    // (empty), after the event log has been told once.
    void SetBackgroundProblemSink(std::function<void(const std::string& problem)> sink);
    // Composes without a video window from now on, at the picture's own size.
    void ComposeWithoutWindow();

private:
    void FollowPictureSize();

    ConfigTree& tree_;
    CaptureController& capture_;
    MotionDetection motion_;
    FramePipeline pipeline_;
    std::function<void()> publishNow_;
    std::function<void()> sendNow_;
    std::function<void()> motionSeen_;
    std::function<void()> repaint_;
    std::function<void(const std::string&)> backgroundProblem_;
    bool windowless_ = false;
};

}  // namespace stillwave
