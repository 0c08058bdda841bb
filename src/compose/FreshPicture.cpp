/*
 * Builds a call with which a worker thread first requests a grab, then copies the composed
 * picture.
 */
#include "compose/FreshPicture.h"

#include "capture/CaptureController.h"
#include "compose/FramePipeline.h"

namespace stillwave {

FreshPicture::FreshPicture(CaptureController& capture, FramePipeline& pipeline)
    : pipeline_(pipeline),
      grab_(&context_, [&capture] { return capture.IsConnected() && capture.GrabFrame(); })
{
}

FreshPicture::~FreshPicture()
{
    Cancel();
}

std::function<QImage()> FreshPicture::WorkerCall() const
{
    return [grab = grab_.WorkerCall(), pipeline = &pipeline_] {
        grab();
        // The grab's result is ignored: a failed or cancelled grab still yields the picture
        // composed last.
        return pipeline->ComposedCopy();
    };
}

void FreshPicture::Cancel()
{
    grab_.Cancel();
}

void FreshPicture::Resume()
{
    grab_.Resume();
}

}  // namespace stillwave
