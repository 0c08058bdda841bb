#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace stillwave::test {

// Waits that poll: none of them asserts on time, they only give up after `timeoutMs`.

// Checks `ready` every `pollMs` until it holds or `timeoutMs` has passed; whether it held.
// For work on other threads; this thread's Qt events are not processed meanwhile.
bool WaitUntil(const std::function<bool()>& ready, int timeoutMs = 5000, int pollMs = 1);

// Runs this thread's Qt events (queued calls, timers, deferred deletes) until `ready` holds or
// `timeoutMs` has passed; whether it held.
bool ProcessEventsUntil(const std::function<bool()>& ready, int timeoutMs = 5000);

// Runs this thread's Qt events for `ms` milliseconds.
void ProcessEventsFor(int ms);

// For work with no deadline of its own that must not hang: when the watchdog is still alive
// after `timeoutMs`, it says what hung and aborts the test program, so a hang fails the test
// instead of stalling the run. Make the time generous: it only tells a hang from slow work.
class Watchdog {
public:
    Watchdog(int timeoutMs, std::string what);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable disarmed_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace stillwave::test
