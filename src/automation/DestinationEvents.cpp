/*
 * Compares each queue's count and last failure with what seen_ kept from the previous call and
 * gives one event per difference, however far the count moved: 3 to 5 sent is one ok event.
 */
#include "automation/DestinationEvents.h"

namespace stillwave {

std::vector<DestinationEvents::Result> DestinationEvents::Follow(
    const std::vector<DestinationQueues::QueueState>& states, std::time_t now)
{
    std::vector<Result> events;
    std::map<int, Seen> seen;
    for (const DestinationQueues::QueueState& state : states) {
        const Seen before = seen_.count(state.number) ? seen_[state.number] : Seen();
        const std::string destination =
            "Destination " + std::to_string(state.number) + " (" + state.kind + ")";
        // A queue made anew (its destination changed) counts from 0 again.
        if (state.status.sent != before.sent && state.status.sent > 0)
            events.push_back({state.number, {destination, {}, true, {}, now}});
        if (!state.status.lastFailure.empty() && state.status.lastFailure != before.failure)
            events.push_back(
                {state.number, {destination, {}, false, state.status.lastFailure, now}});
        seen[state.number] = {state.status.sent, state.status.lastFailure};
    }
    // Built anew at each call, so a destination no longer listed is forgotten, and one whose
    // number comes back starts from zero.
    seen_ = std::move(seen);
    return events;
}

}  // namespace stillwave
