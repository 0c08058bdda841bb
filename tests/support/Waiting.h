#pragma once

#include <functional>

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

}  // namespace stillwave::test
