#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stillwave {

// The activation states of a NetworkManager connection, numbered as NetworkManager numbers
// them. Activated is the state in which the link carries traffic.
enum class DialState : std::uint8_t {
    Unknown = 0,
    Activating = 1,
    Activated = 2,
    Deactivating = 3,
    Deactivated = 4,
};

// The state NetworkManager's command-line tool names ("activating", "activated",
// "deactivating", "deactivated"); Unknown for any other word.
DialState DialStateFromName(std::string_view name);
// What the "Connecting..." window shows for a state ("Connected" for Activated, "Unknown" for
// a state without a text of its own).
const char* DialStateText(DialState state);

// The most bytes of the connection name, user name and password passed to a dial.
inline constexpr std::size_t kMaxDialTextBytes = 256;

struct DialRequest {
    std::string connection;  // the name of the connection profile to bring up
    std::string userName;    // empty: the profile's own
    std::string password;    // empty: the secrets the profile already has
};

struct DialStatus {
    DialState state = DialState::Unknown;
    // Not empty when the attempt or the link failed: the service's text for it.
    std::string error;
};

// The system's dialling service: the connection profiles that dial (mobile broadband, PPPoE,
// VPN), bringing one up with a user name and password, its state, and bringing it down.
//
// Threads: ListConnections may be called from any thread. The other calls concern the one
// connection of the last Dial; they come from one thread at a time (the dial-up worker's) and
// may block for a few seconds at most.
class DialupService {
public:
    virtual ~DialupService() = default;

    // The names of the connection profiles that dial, at most `most` of them, in the service's
    // order. False (and no names) when the service cannot list them.
    virtual bool ListConnections(std::vector<std::string>& names, std::size_t most) = 0;

    // Starts bringing the named profile up and returns without waiting for the link. False when
    // the attempt fails at once, with the service's text in `error`; nothing is then left to
    // bring down.
    virtual bool Dial(const DialRequest& request, std::string& error) = 0;
    // The state of the connection of the last Dial. Once an error is reported it stays.
    virtual DialStatus Status() = 0;
    // Asks for the connection of the last Dial to be brought down; nothing happens when there
    // is none.
    virtual void HangUp() = 0;
    // Whether nothing of the last Dial is active any more, so the line is free for a new one.
    virtual bool Released() = 0;
};

}  // namespace stillwave
