#pragma once

#include <cstdint>
#include <string>

namespace stillwave {

// Tells a camera that stopped giving pictures from one that is merely slow, and paces the
// attempts to get it back. Fed with every grab's outcome and the tick it happened at; holds no
// clock of its own, so tests drive it with any ticks they like.
//
// Live: a grab that fails with a reason (a read error, the end of the stream, an unplugged
// camera) loses the camera at once; grabs that only find no new picture lose it once no picture
// has come for the watchdog's span. Lost: a retry is due 1 s after the loss, then after a pause
// that doubles up to 60 s; the first picture brings the camera back.
class CameraWatchdog {
public:
    static constexpr std::uint32_t kFirstRetryMs = 1000;
    static constexpr std::uint32_t kLongestRetryMs = 60000;

    enum class Event { None, Lost, Back };

    // Connected: live, as if a picture had just come.
    void Start(std::uint32_t now);
    Event PictureCame(std::uint32_t now);
    // `reason` empty: there was just no new picture. `lostAfterMs`: the watchdog's span.
    Event GrabFailed(std::uint32_t now, const std::string& reason, std::uint32_t lostAfterMs);
    // Lost and the pause since the last attempt is over; counts the attempt (the next pause
    // doubles).
    bool RetryDue(std::uint32_t now);

    bool IsLost() const { return lost_; }
    const std::string& Reason() const { return reason_; }
    // Whole seconds from the last picture to `now` (ask before PictureCame for the time away).
    std::uint32_t SecondsAway(std::uint32_t now) const;

private:
    bool lost_ = false;
    std::string reason_;
    std::uint32_t lastPicture_ = 0;
    std::uint32_t lastAttempt_ = 0;
    std::uint32_t pauseMs_ = kFirstRetryMs;
};

}  // namespace stillwave
