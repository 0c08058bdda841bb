#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace stillwave {

// A flag that threads wait on. Once set it stays set, waking every waiter present and future,
// until someone resets it; so a signal given before anybody waits is never lost. Safe to use
// from any thread.
class ManualResetEvent {
public:
    ManualResetEvent() = default;
    ManualResetEvent(const ManualResetEvent&) = delete;
    ManualResetEvent& operator=(const ManualResetEvent&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // Returns true as soon as the event is set (at once when it already is), false when
    // `timeoutMs` milliseconds pass first. A time-out of 0 only looks.
    bool Wait(std::uint32_t timeoutMs) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool set_ = false;
};

}  // namespace stillwave
