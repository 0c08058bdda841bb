/*
 * Builds the retained messages by which Home Assistant learns of the camera. DiscoveryMessages
 * derives the node id from the base topic, builds each entity's JSON on the shared part from
 * Entity, and pairs it with a config topic. The list holds the same four entities whatever the
 * settings switch off; only their payloads become empty, because an empty retained payload is what
 * removes an entity.
 */
#include "automation/Discovery.h"

#include "automation/AutomationSettings.h"
#include "automation/AutomationTopics.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace stillwave {
namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The identifiers entry holds just the node id and is the same in every entity, which lets Home
// Assistant group them under one device.
QJsonObject Device(const AutomationSettings& settings, const std::string& node)
{
    QJsonObject device;
    device[QLatin1String("identifiers")] = QJsonArray{Q(node)};
    device[QLatin1String("name")] = Q("Orvello Stillwave " + settings.baseTopic);
    device[QLatin1String("manufacturer")] = QLatin1String("Orvello");
    device[QLatin1String("model")] = QLatin1String("Stillwave");
    return device;
}

// What every entity of the device shares.
QJsonObject Entity(const AutomationSettings& settings, const std::string& node,
                   const std::string& object, const char* name)
{
    QJsonObject entity;
    entity[QLatin1String("name")] = QLatin1String(name);
    // Prefixed with the node id, since object names such as "motion" are the same for each camera:
    // node "stillwave_front" gives "stillwave_front_motion".
    entity[QLatin1String("unique_id")] = Q(node + "_" + object);
    entity[QLatin1String("object_id")] = Q(node + "_" + object);
    entity[QLatin1String("availability_topic")] =
        Q(Topic(settings.baseTopic, topics::kAvailability));
    entity[QLatin1String("payload_available")] = QLatin1String(topics::kOnline);
    entity[QLatin1String("payload_not_available")] = QLatin1String(topics::kOffline);
    entity[QLatin1String("device")] = Device(settings, node);
    return entity;
}

std::string Text(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace

// Bytes are judged one by one, so the result is as long as the base topic and a UTF-8 letter of
// two bytes becomes two underscores; "stillwave/front" gives "stillwave_front".
std::string DiscoveryNodeId(const std::string& baseTopic)
{
    std::string node;
    for (char c : baseTopic) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_';
        node += keep ? c : '_';
    }
    return node;
}

std::vector<DiscoveryMessage> DiscoveryMessages(const AutomationSettings& settings)
{
    const std::string node = DiscoveryNodeId(settings.baseTopic);
    const std::string& base = settings.baseTopic;
    const auto topicOf = [&](const char* component, const char* object) {
        // With the prefix "homeassistant" and the node "stillwave_front", the motion sensor gets
        // "homeassistant/binary_sensor/stillwave_front/motion/config".
        return settings.discoveryPrefix + "/" + component + "/" + node + "/" + object + "/config";
    };
    std::vector<DiscoveryMessage> messages;

    QJsonObject camera = Entity(settings, node, "camera", "Camera");
    camera[QLatin1String("topic")] = Q(Topic(base, topics::kImage));
    messages.push_back({topicOf("camera", "camera"), Text(camera)});

    QJsonObject motion = Entity(settings, node, "motion", "Motion");
    motion[QLatin1String("state_topic")] = Q(Topic(base, topics::kMotion));
    motion[QLatin1String("device_class")] = QLatin1String("motion");
    motion[QLatin1String("payload_on")] = QLatin1String(topics::kOn);
    motion[QLatin1String("payload_off")] = QLatin1String(topics::kOff);
    messages.push_back({topicOf("binary_sensor", "motion"), Text(motion)});

    // Both stay empty while commands are off and are sent all the same: the broker may still hold
    // the retained configuration from when commands were on, and leaving the message out would
    // keep the entity.
    std::string switchConfig;
    std::string buttonConfig;
    if (settings.commands) {
        QJsonObject publishing = Entity(settings, node, "publishing", "Publishing");
        publishing[QLatin1String("command_topic")] =
            Q(CommandTopic(base, topics::kCommandPublishing));
        publishing[QLatin1String("state_topic")] = Q(Topic(base, topics::kPublishing));
        publishing[QLatin1String("payload_on")] = QLatin1String(topics::kOn);
        publishing[QLatin1String("payload_off")] = QLatin1String(topics::kOff);
        switchConfig = Text(publishing);

        QJsonObject upload = Entity(settings, node, "upload_now", "Upload now");
        upload[QLatin1String("command_topic")] = Q(CommandTopic(base, topics::kCommandPublishNow));
        upload[QLatin1String("payload_press")] = QLatin1String("PRESS");
        buttonConfig = Text(upload);
    }
    messages.push_back({topicOf("switch", "publishing"), switchConfig});
    messages.push_back({topicOf("button", "upload_now"), buttonConfig});
    // The payloads alone are cleared; the topics must stay as they were, since they name the
    // retained configurations to delete.
    if (!settings.discovery)
        for (DiscoveryMessage& message : messages)
            message.payload.clear();
    return messages;
}

}  // namespace stillwave
