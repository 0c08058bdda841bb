#include "delivery/DialupService.h"

namespace stillwave {
namespace {

struct StateRow {
    DialState state;
    const char* name;  // as NetworkManager's command-line tool prints it
    const char* text;  // as the "Connecting..." window shows it
};

constexpr StateRow kStates[] = {
    {DialState::Activating, "activating", "Connecting device"},
    {DialState::Activated, "activated", "Connected"},
    {DialState::Deactivating, "deactivating", "Disconnecting"},
    {DialState::Deactivated, "deactivated", "Disconnected"},
};

}  // namespace

DialState DialStateFromName(std::string_view name)
{
    for (const StateRow& row : kStates) {
        if (name == row.name)
            return row.state;
    }
    return DialState::Unknown;
}

const char* DialStateText(DialState state)
{
    for (const StateRow& row : kStates) {
        if (state == row.state)
            return row.text;
    }
    return "Unknown";
}

}  // namespace stillwave
