#pragma once

#include <string>
#include <vector>

namespace stillwave {

struct AutomationSettings;

// One retained message of Home Assistant's MQTT discovery.
struct DiscoveryMessage {
    std::string topic;    // "<prefix>/<component>/<node>/<object>/config"
    std::string payload;  // the entity's JSON; empty removes the entity
};

// The entities that make the camera a device in Home Assistant: a camera on the image topic, a
// motion binary sensor, and, while commands are on, a publishing switch and an "Upload now"
// button (while they are off these two are removed, so nothing shows that would do nothing).
// Each carries the availability topic and the same device. With discovery off every entity is
// removed, so switching it off takes the device out of Home Assistant again.
std::vector<DiscoveryMessage> DiscoveryMessages(const AutomationSettings& settings);

// The node id of the device: the base topic's letters, digits, "-" and "_", "/" as "_".
std::string DiscoveryNodeId(const std::string& baseTopic);

}  // namespace stillwave
