#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stillwave {

class ConfigTree;

// One network camera as the profile keeps it: group "Camera N" (N from 1). The profile file is
// enciphered as a whole, so the password is a plain entry like "Password" of "Settings"; it is
// never logged or shown.
struct NetworkCameraSettings {
    static constexpr std::string_view kGroupPrefix = "Camera ";
    static constexpr std::string_view kUdp = "udp";

    int number = 0;         // N of the group name
    std::string name;       // "Name": what lists and the event log call it
    std::string url;        // "Url": rtsp://, http:// or https://
    std::string userName;   // "UserName"
    std::string password;   // "Password"
    std::string transport;  // "Transport": RTSP over "tcp" (empty, the default) or "udp"

    // The entries of a group, all texts; "Password" is the secret one.
    static constexpr std::string_view kKeys[] = {"Name", "Url", "UserName", "Password",
                                                 "Transport"};

    static std::string GroupName(int number);
    // N of a group named "Camera N" (in any letter case; N from 1, no leading zero).
    static std::optional<int> GroupNumber(std::string_view group);
    // The camera of group "Camera <number>"; none when the group is missing.
    static std::optional<NetworkCameraSettings> Read(const ConfigTree& tree, int number);
    // Every camera, "Camera 1" upwards until the first number without a group.
    static std::vector<NetworkCameraSettings> ReadAll(const ConfigTree& tree);
    // Stores every camera as "Camera 1" to "Camera n" in the given order and removes the groups
    // of numbers beyond, so the list has no gap.
    static bool WriteAll(ConfigTree& tree, const std::vector<NetworkCameraSettings>& cameras);
    bool Write(ConfigTree& tree) const;

    // The name shown and logged: "Name", else the URL without its password.
    std::string DisplayName() const;
    // The URL as it may be logged or shown.
    std::string SafeUrl() const;

    bool operator==(const NetworkCameraSettings&) const = default;
};

}  // namespace stillwave
