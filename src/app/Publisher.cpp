#include "app/Publisher.h"

#include "capture/CaptureController.h"
#include "compose/FramePipeline.h"
#include "config/Settings.h"

#include <ctime>

namespace stillwave {

Publisher::Publisher(const ConfigTree& tree, EventLog& log, CaptureController& capture,
                     FramePipeline& pipeline, std::string programFolder)
    : tree_(tree),
      log_(log),
      pipeline_(pipeline),
      grab_(this,
            [this, &capture] {
                cameraConnected_ = capture.IsConnected();
                const bool grabbed = cameraConnected_ && capture.GrabFrame();
                signalLost_ = capture.SignalLost();
                return grabbed;
            }),
      destinations_(tree, log, std::move(programFolder))
{
}

Publisher::~Publisher()
{
    Stop();
}

void Publisher::SetUserHooks(UploadWorker::Hooks hooks)
{
    hooks_ = std::move(hooks);
}

void Publisher::SetObservers(std::function<void(const std::string&)> picture,
                             std::function<void(const UploadOutcome&)> outcome)
{
    pictureObserver_ = std::move(picture);
    outcomeObserver_ = std::move(outcome);
}

void Publisher::Start()
{
    if (!worker_) {
        UploadWorker::Hooks hooks = hooks_;
        // The grab runs on this thread and composes the new frame before the worker copies
        // it; a grab that failed, or was refused while shutting down, leaves the last composed
        // picture. Without a device what is composed is no camera image, so there is none to
        // publish.
        // A lost camera's last picture goes out marked only when the user asked for that;
        // otherwise publishing waits for the camera.
        hooks.freshPicture = [this, grab = grab_.WorkerCall(), &pipeline = pipeline_] {
            if (!grab() && !cameraConnected_)
                return QImage();
            if (signalLost_ && !SettingsReader(tree_).Switch(SettingId::PublishWhileLost))
                return QImage();
            return pipeline.ComposedCopy();
        };
        hooks.outcome = [this, user = hooks_.outcome](UploadOutcome outcome) {
            {
                std::lock_guard lock(outcomeMutex_);
                lastOutcome_ = outcome;
            }
            if (user)
                user(std::move(outcome));
        };
        hooks.cameraLost = [this] { return signalLost_.load(); };
        hooks.addedDestinations = [this] { return destinations_.Count() > 0; };
        hooks.shareCameraPicture = [this](const std::string& encoded) {
            destinations_.Submit(encoded, std::time(nullptr));
        };
        hooks.cameraPicture = pictureObserver_;
        if (outcomeObserver_) {
            hooks.outcome = [user = hooks.outcome, observer = outcomeObserver_](
                                UploadOutcome outcome) {
                observer(outcome);
                if (user)
                    user(std::move(outcome));
            };
        }
        worker_ = std::make_unique<UploadWorker>(tree_, log_, std::move(hooks));
    }
    running_ = true;
    destinations_.Follow();
    grab_.Resume();
    worker_->StartDefault();
}

void Publisher::Stop()
{
    // A worker waiting for a grab on this thread is let go first; then the stop cannot wait for
    // a worker that waits for us.
    grab_.Cancel();
    if (worker_)
        worker_->StopDefault();
    running_ = false;
    destinations_.Stop();
}

void Publisher::FollowDestinations()
{
    if (running_)
        destinations_.Follow();
}

std::optional<UploadOutcome> Publisher::LastOutcome() const
{
    std::lock_guard lock(outcomeMutex_);
    return lastOutcome_;
}

void Publisher::PublishNow()
{
    if (worker_)
        worker_->RequestPublishNow();
}

void Publisher::UploadOneFrame()
{
    if (!worker_)
        return;
    worker_->ResetConnection();
    worker_->RequestPublishNow();
}

}  // namespace stillwave
