#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace stillwave {

class EventLog;

// What the event log needs from its window. The log calls these only on the user-interface
// thread, always from that thread's event queue (a post from any thread is queued), never while
// holding its lock, so an implementation may read the log (EventLog::Records, EventLog::Find).
class EventLogView {
public:
    virtual ~EventLogView() = default;

    // A record was appended. The record may already be gone (cleared or rolled over) or already
    // shown by a refill; the view checks both and then shows it as the newest entry.
    virtual void RecordAdded(std::uint64_t id) = 0;
    // The records changed wholesale (cleared, rolled over, or the view was just created): show
    // what the log holds now.
    virtual void Refill() = 0;
    // An alerting event arrived: bring the window up in its normal state, on top, without
    // activating, moving or sizing it, and sound the alert for `severity`.
    virtual void Alert(std::uint32_t severity) = 0;
    // The user asked for the window: show it in its normal state.
    virtual void ShowNormal() = 0;
};

// Makes the window, on the user-interface thread; returns null when it cannot be made.
using EventLogViewFactory = std::function<std::unique_ptr<EventLogView>(EventLog&)>;

}  // namespace stillwave
