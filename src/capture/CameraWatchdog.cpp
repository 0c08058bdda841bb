#include "capture/CameraWatchdog.h"

#include "platform/TickSpan.h"

#include <algorithm>

namespace stillwave {

void CameraWatchdog::Start(std::uint32_t now)
{
    lost_ = false;
    reason_.clear();
    lastPicture_ = now;
    pauseMs_ = kFirstRetryMs;
}

CameraWatchdog::Event CameraWatchdog::PictureCame(std::uint32_t now)
{
    const bool wasLost = lost_;
    lastPicture_ = now;
    lost_ = false;
    pauseMs_ = kFirstRetryMs;
    return wasLost ? Event::Back : Event::None;
}

CameraWatchdog::Event CameraWatchdog::GrabFailed(std::uint32_t now, const std::string& reason,
                                                 std::uint32_t lostAfterMs)
{
    if (lost_)
        return Event::None;
    if (reason.empty()) {
        if (!TickSpanPassed(now, lastPicture_, lostAfterMs))
            return Event::None;
        reason_ = "no picture for " + std::to_string(lostAfterMs / 1000) + " s";
    } else {
        reason_ = reason;
    }
    lost_ = true;
    lastAttempt_ = now;
    pauseMs_ = kFirstRetryMs;
    return Event::Lost;
}

bool CameraWatchdog::RetryDue(std::uint32_t now)
{
    // The pause is over once it has passed in full: TickSpanPassed asks for more than the span.
    if (!lost_ || !TickSpanPassed(now + 1, lastAttempt_, pauseMs_))
        return false;
    lastAttempt_ = now;
    pauseMs_ = std::min(pauseMs_ * 2, kLongestRetryMs);
    return true;
}

std::uint32_t CameraWatchdog::SecondsAway(std::uint32_t now) const
{
    return (now - lastPicture_) / 1000;
}

}  // namespace stillwave
