/*
 * Builds and checks MQTT topic names and turns messages on command topics into commands. A topic
 * is a base with a leaf joined to it, and commands sit one level deeper. CommandFilter and
 * ParseCommand share that level's text, so the parser takes apart just what the filter subscribes
 * to. Nothing here keeps state.
 */
#include "automation/AutomationTopics.h"

#include "platform/AsciiCase.h"

namespace stillwave {
namespace {

constexpr char kCommandLevel[] = "/command/";
constexpr std::size_t kMaxTopicBytes = 1024;
constexpr std::size_t kMaxClientIdBytes = 23;  // what every 3.1.1 broker must accept

bool IdCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

std::optional<bool> SwitchPayload(std::string_view payload)
{
    for (const char* on : {"on", "1", "true"})
        if (EqualsIgnoringAsciiCase(payload, on))
            return true;
    for (const char* off : {"off", "0", "false"})
        if (EqualsIgnoringAsciiCase(payload, off))
            return false;
    // Anything else is neither on nor off, so ParseCommand drops the message instead of guessing.
    return std::nullopt;
}

}  // namespace

std::string Topic(const std::string& base, std::string_view leaf)
{
    return base + "/" + std::string(leaf);
}

std::string CommandTopic(const std::string& base, std::string_view leaf)
{
    return base + kCommandLevel + std::string(leaf);
}

std::string CommandFilter(const std::string& base)
{
    // "+" stands for exactly one level: "home/cam/command/+" takes in "home/cam/command/x" but not
    // "home/cam/command/x/y".
    return CommandTopic(base, "+");
}

std::string DefaultBaseTopic(const std::string& cameraName)
{
    std::string level;
    for (char c : cameraName) {
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        // "Front Door" becomes "front_door". Replacing byte by byte also keeps "/", "+" and "#"
        // out of the level, and a two-byte UTF-8 letter turns into "__".
        level += IdCharacter(lower) ? lower : '_';
    }
    return "stillwave/" + (level.empty() ? std::string("camera") : level);
}

std::string DefaultClientId(const std::string& baseTopic)
{
    std::string id = "stillwave-";
    const std::size_t slash = baseTopic.find('/');
    const std::string_view name = slash == std::string::npos
                                      ? std::string_view(baseTopic)
                                      : std::string_view(baseTopic).substr(slash + 1);
    // The prefix takes 10 of the 23 bytes, leaving 13: "stillwave/front_door_camera" gives
    // "stillwave-front_door_ca". Characters that do not fit the set are dropped, not replaced.
    for (char c : name)
        if (IdCharacter(c) && id.size() < kMaxClientIdBytes)
            id += c;
    return id;
}

bool UsableTopic(std::string_view topic)
{
    // Emptiness is tested first because front and back need a character. A leading "$" is reserved
    // for the broker's own topics, and the slash tests refuse empty levels.
    if (topic.empty() || topic.size() > kMaxTopicBytes || topic.front() == '$' ||
        topic.front() == '/' || topic.back() == '/' || topic.find("//") != std::string_view::npos)
        return false;
    // "+" and "#" are wildcards, valid in filters but not in a topic published to, and MQTT
    // forbids the null character.
    for (char c : topic)
        if (c == '+' || c == '#' || c == '\0')
            return false;
    return true;
}

std::optional<AutomationCommand> ParseCommand(const std::string& base, std::string_view topic,
                                              std::string_view payload)
{
    const std::string prefix = base + kCommandLevel;
    // A topic that ends right after the prefix has no leaf and is refused as well.
    if (topic.size() <= prefix.size() || topic.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    const std::string_view leaf = topic.substr(prefix.size());
    using Kind = AutomationCommand::Kind;
    // The two "now" commands act on any payload, even an empty one.
    if (leaf == topics::kCommandPublishNow)
        return AutomationCommand{Kind::PublishNow};
    if (leaf == topics::kCommandEmailNow)
        return AutomationCommand{Kind::EmailNow};
    const bool publishing = leaf == topics::kCommandPublishing;
    if (!publishing && leaf != topics::kCommandMotion)
        return std::nullopt;
    const std::optional<bool> on = SwitchPayload(payload);
    if (!on)
        return std::nullopt;
    return AutomationCommand{publishing ? Kind::Publishing : Kind::Motion, *on};
}

const char* CommandName(const AutomationCommand& command)
{
    switch (command.kind) {
    case AutomationCommand::Kind::PublishNow:
        return "publish now";
    case AutomationCommand::Kind::EmailNow:
        return "e-mail now";
    case AutomationCommand::Kind::Publishing:
        return command.on ? "publishing on" : "publishing off";
    case AutomationCommand::Kind::Motion:
        return command.on ? "motion detection on" : "motion detection off";
    }
    return "";
}

}  // namespace stillwave
