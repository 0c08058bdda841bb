#include "app/Publisher.h"

#include "capture/CaptureController.h"
#include "compose/FramePipeline.h"

namespace stillwave {

Publisher::Publisher(const ConfigTree& tree, EventLog& log, CaptureController& capture,
                     FramePipeline& pipeline)
    : tree_(tree),
      log_(log),
      pipeline_(pipeline),
      grab_(this, [&capture] { return capture.IsConnected() && capture.GrabFrame(); })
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

void Publisher::Start()
{
    if (!worker_) {
        UploadWorker::Hooks hooks = hooks_;
        // The grab runs on this thread and composes the new frame before the worker copies it;
        // a grab refused (no device, or shutting down) leaves the last composed picture.
        hooks.freshPicture = [grab = grab_.WorkerCall(), &pipeline = pipeline_] {
            grab();
            return pipeline.ComposedCopy();
        };
        worker_ = std::make_unique<UploadWorker>(tree_, log_, std::move(hooks));
    }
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
