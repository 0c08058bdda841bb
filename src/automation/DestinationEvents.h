#pragma once

#include "automation/EventJson.h"
#include "publish/DestinationQueues.h"

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace stillwave {

// The added destinations' uploads as events: their queues upload on threads of their own and
// only count what they did, so the counts are looked at now and then and each change becomes
// one event: an upload confirmed since the last look (ok), or a failure that was not there
// before (error, with the destination's reason). One thread.
class DestinationEvents {
public:
    struct Result {
        int number = 0;  // N of "Destination N"
        // `destination` is "Destination N (kind)"; `name` is left for the caller to fill.
        UploadEvent event;
    };
    std::vector<Result> Follow(const std::vector<DestinationQueues::QueueState>& states,
                                    std::time_t now);

private:
    struct Seen {
        std::uint64_t sent = 0;
        std::string failure;
    };
    std::map<int, Seen> seen_;  // by the destination's number
};

}  // namespace stillwave
