#include "capture/FrameGrabThread.h"

#include "log/WorkerWarnings.h"

#include <algorithm>

namespace stillwave {

std::uint32_t GrabPeriodMs(std::uint32_t framesPerSecond)
{
    if (framesPerSecond == 0)
        return kIdleGrabPeriodMs;
    return 1000 / std::min(framesPerSecond, kMaxGrabFramesPerSecond);
}

std::uint32_t GrabWaitMs(std::uint32_t framesPerSecond, std::uint32_t lastGrabTick,
                         std::uint32_t now)
{
    const std::uint32_t period = GrabPeriodMs(framesPerSecond);
    const std::uint32_t elapsed = now - lastGrabTick;
    if (lastGrabTick < now && elapsed < period)
        return period - elapsed;
    return period;
}

bool GrabThreadShallRun(bool connected, bool motionEnabled, int mode)
{
    return connected && (motionEnabled || mode == 1);
}

FrameGrabThread::FrameGrabThread(EventLog* log, Check grab, Check connected, TickSource tick)
    : WorkerThread("FrameGrabThread", WarnInLog(log)),
      state_(std::make_shared<State>(std::move(grab), std::move(connected), std::move(tick)))
{
}

FrameGrabThread::~FrameGrabThread()
{
    // Before the base destructor: DoWork must not run on a half-destroyed object.
    Stop(true, kDefaultStopTimeoutMs);
}

void FrameGrabThread::SetFramesPerSecond(std::uint32_t framesPerSecond)
{
    state_->framesPerSecond = framesPerSecond;
}

std::uint32_t FrameGrabThread::FramesPerSecond() const
{
    return state_->framesPerSecond;
}

bool FrameGrabThread::DoWork(std::uint32_t)
{
    // Copies first: from here on the step touches nothing of this object.
    const std::shared_ptr<State> state = state_;
    const std::shared_ptr<ManualResetEvent> stop = SharedStopEvent();

    const std::uint32_t wait =
        GrabWaitMs(state->framesPerSecond, state->lastGrabTick, state->tick());
    if (stop->Wait(wait))
        return false;
    state->lastGrabTick = state->tick();
    if (state->connected())
        state->grab();
    return true;
}

}  // namespace stillwave
