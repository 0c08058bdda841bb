#pragma once

#include "capture/GrabRelay.h"

#include <QImage>
#include <QObject>

#include <functional>

namespace stillwave {

class CaptureController;
class FramePipeline;

// The composed picture with a frame grabbed for it just now, for a worker thread that sends it
// somewhere: the grab runs on the user-interface thread, which composes the new frame before the
// worker copies the picture. So what goes out is what the camera sees at that moment, also when
// the preview is off or paused (a minimized window). Without a device, or once cancelled, the
// worker gets the picture composed last.
class FreshPicture {
public:
    // Both must outlive this object and every worker holding its call. Lives on the
    // user-interface thread.
    FreshPicture(CaptureController& capture, FramePipeline& pipeline);
    ~FreshPicture();  // Cancel()

    // The worker's call; it returns at once, with the last picture, once cancelled.
    std::function<QImage()> WorkerCall() const;
    // Before stopping a worker that may wait for a grab: the stop must not wait for a worker that
    // waits for this thread. Until Resume, workers get the last picture.
    void Cancel();
    void Resume();

private:
    QObject context_;  // the relay's receiver lives (and dies) with it, on this thread
    FramePipeline& pipeline_;
    GrabRelay grab_;
};

}  // namespace stillwave
