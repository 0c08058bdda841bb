#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace stillwave {

// The topics under the base topic, and what arrives on its command topics.
namespace topics {
inline constexpr char kAvailability[] = "availability";
inline constexpr char kMotion[] = "motion";
inline constexpr char kImage[] = "image";
inline constexpr char kStatus[] = "status";
inline constexpr char kEvent[] = "event";
inline constexpr char kPublishing[] = "publishing";  // the switch's state

inline constexpr char kOnline[] = "online";
inline constexpr char kOffline[] = "offline";
inline constexpr char kOn[] = "ON";
inline constexpr char kOff[] = "OFF";

// Under "<base>/command/".
inline constexpr char kCommandPublishNow[] = "publish_now";
inline constexpr char kCommandPublishing[] = "publishing";
inline constexpr char kCommandMotion[] = "motion";
inline constexpr char kCommandEmailNow[] = "email_now";
}  // namespace topics

// "<base>/<leaf>".
std::string Topic(const std::string& base, std::string_view leaf);
// "<base>/command/<leaf>"; `CommandFilter` is "<base>/command/+".
std::string CommandTopic(const std::string& base, std::string_view leaf);
std::string CommandFilter(const std::string& base);

// "stillwave/<name>" with the name made safe as one topic level and as an id: lower case
// letters, digits, "-" and "_" (anything else becomes "_"); "camera" for an empty name.
std::string DefaultBaseTopic(const std::string& cameraName);
// "stillwave-" and the base topic's letters, digits, "-" and "_", at most 23 bytes in all.
std::string DefaultClientId(const std::string& baseTopic);
// A topic we may publish under: not empty, at most 1024 bytes, no wildcard, no NUL, no empty
// level, no leading "$".
bool UsableTopic(std::string_view topic);

// What a command message asks for.
struct AutomationCommand {
    enum class Kind { PublishNow, Publishing, Motion, EmailNow };
    Kind kind = Kind::PublishNow;
    bool on = false;  // Publishing and Motion
};

// The command a message on `topic` carries; none for another topic or a payload that is not
// "ON"/"OFF" (any letter case, also "1"/"0", "true"/"false") where the command needs one. The
// "now" commands take any payload (a button sends "PRESS").
std::optional<AutomationCommand> ParseCommand(const std::string& base, std::string_view topic,
                                              std::string_view payload);
const char* CommandName(const AutomationCommand& command);

}  // namespace stillwave
