#pragma once

#include <QObject>

namespace stillwave {

class CaptureController;
class ConfigTree;
class MotionDetector;

// Turns motion detection on and off ("MotionEnabled") with what that means for frame grabbing:
// detection needs frames at the preview rate even with preview off, so turning it on starts the
// frame-grab thread of a connected device when it is not already running; turning it off leaves
// preview off ("Preview" 0), stops the thread, sets the meters to 0 and grabs one frame. The
// check box of the motion dialog and the tool bar button both go through here.
class MotionSwitch : public QObject {
    Q_OBJECT
public:
    MotionSwitch(ConfigTree& tree, CaptureController& capture, MotionDetector& detector);

    bool IsEnabled() const;
    void SetEnabled(bool enabled);
    void Toggle() { SetEnabled(!IsEnabled()); }

Q_SIGNALS:
    void EnabledChanged(bool enabled);

private:
    ConfigTree& tree_;
    CaptureController& capture_;
    MotionDetector& detector_;
};

}  // namespace stillwave
