#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/WorkerThread.h"

namespace stillwave {

class EventLog;

// Highest preview rate; faster settings are capped to it.
inline constexpr std::uint32_t kMaxGrabFramesPerSecond = 60;
// Period used when the rate is 0 (four frames a second).
inline constexpr std::uint32_t kIdleGrabPeriodMs = 250;

// 1000 / fps in whole milliseconds, with fps capped at 60; 250 ms when fps is 0.
std::uint32_t GrabPeriodMs(std::uint32_t framesPerSecond);

// How long the grab thread waits before its next grab, given the tick of the last grab and the
// tick now: the rest of the period when the last grab lies less than a period back, else a whole
// period. So a grab that took longer than the period is followed by a full period (the rate
// drops rather than grabs piling up), and a tick counter that wrapped also gets a full period.
std::uint32_t GrabWaitMs(std::uint32_t framesPerSecond, std::uint32_t lastGrabTick,
                         std::uint32_t now);

// Whether the preview's grab thread runs: a connected driver and either motion detection on or
// the preview mode 1.
bool GrabThreadShallRun(bool connected, bool motionEnabled, int mode);

// Asks for one frame at a time at the preview rate. It only waits and calls `grab`; the capture
// session hands in a call that runs the grab on the user-interface thread and returns when the
// frame has been composed. That call must not block on the user-interface thread without also
// watching the stop event, since the user-interface thread may itself be waiting in Stop.
//
// What a grab step touches lives in a block it shares with this object, so a step still inside
// `grab` when Stop gives up on it can finish after the object is gone; `grab` and `connected`
// themselves must then stay callable (they are kept alive, not their targets).
class FrameGrabThread : public WorkerThread {
public:
    using Check = std::function<bool()>;
    using TickSource = std::function<std::uint32_t()>;

    // `grab` grabs one frame; `connected` tells whether a driver is connected (no grab when
    // not). `tick` is the millisecond tick counter.
    FrameGrabThread(EventLog* log, Check grab, Check connected, TickSource tick = TickCountMs);
    ~FrameGrabThread() override;  // Stop(true, 3000)

    // Takes effect from the next wait; 0 means four frames a second, above 60 counts as 60.
    void SetFramesPerSecond(std::uint32_t framesPerSecond);
    std::uint32_t FramesPerSecond() const;

protected:
    bool DoWork(std::uint32_t parameter) override;

private:
    struct State {
        State(Check grabFrame, Check isConnected, TickSource tickSource)
            : grab(std::move(grabFrame)),
              connected(std::move(isConnected)),
              tick(std::move(tickSource))
        {
        }
        const Check grab;
        const Check connected;
        const TickSource tick;
        std::atomic<std::uint32_t> framesPerSecond{0};
        std::atomic<std::uint32_t> lastGrabTick{0};  // touched by the grab thread only
    };

    const std::shared_ptr<State> state_;
};

}  // namespace stillwave
