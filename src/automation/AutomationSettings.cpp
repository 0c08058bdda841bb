/*
 * Gathers the home-automation settings into one value and tells whether two such values need the
 * same broker connection. Read copies the fields and fills in defaults first, then checks what
 * MQTT needs; host, port and `mqtt` are set only when every check passes, so `mqtt` alone tells
 * whether to connect. The webhook fields are filled in either way.
 */
#include "automation/AutomationSettings.h"

#include "automation/AutomationTopics.h"
#include "config/Settings.h"
#include "net/ServerAddress.h"

#include <tuple>

namespace stillwave {

AutomationSettings AutomationSettings::Read(const SettingsReader& settings,
                                            const std::string& cameraName, std::string* problem)
{
    AutomationSettings read;
    read.tls = settings.Number(SettingId::MqttSecurity) == 1;
    read.brokerText = settings.Text(SettingId::MqttBroker);
    read.userName = settings.Text(SettingId::MqttUserName);
    read.password = settings.Text(SettingId::MqttPassword);
    read.trustedCertificates = settings.Text(SettingId::TlsTrustedCertificates);
    read.baseTopic = settings.Text(SettingId::MqttBaseTopic);
    if (read.baseTopic.empty())
        read.baseTopic = DefaultBaseTopic(cameraName);
    read.clientId = settings.Text(SettingId::MqttClientId);
    // Derived from the base topic, so that has to have its default by now.
    if (read.clientId.empty())
        read.clientId = DefaultClientId(read.baseTopic);
    read.commands = settings.Switch(SettingId::MqttCommands);
    read.discovery = settings.Number(SettingId::MqttDiscovery) == 1;
    read.discoveryPrefix = settings.Text(SettingId::MqttDiscoveryPrefix);
    read.motionOffSeconds = settings.Number(SettingId::MqttMotionOffSeconds);
    read.webhookUrl = settings.Text(SettingId::WebhookUrl);
    read.webhookOnMotion = settings.Switch(SettingId::WebhookOnMotion);
    read.webhookOnUpload = settings.Switch(SettingId::WebhookOnUpload);
    read.webhookPicture = settings.Switch(SettingId::WebhookPicture);

    // With MQTT off nothing is checked, and `problem` is left untouched.
    if (!settings.Switch(SettingId::MqttEnabled))
        return read;
    const auto address = ParseServerAddress(read.brokerText, read.tls ? kTlsPort : kPlainPort);
    std::string why;
    if (!address)
        why = "\"MqttBroker\" is no server address: \"" + read.brokerText + "\"";
    else if (!UsableTopic(read.baseTopic))
        why = "\"MqttBaseTopic\" cannot be used as a topic: \"" + read.baseTopic + "\"";
    else if (read.discovery && !UsableTopic(read.discoveryPrefix))
        why = "\"MqttDiscoveryPrefix\" cannot be used as a topic: \"" + read.discoveryPrefix + "\"";
    // The checks form one chain, so only the first problem is reported, and the discovery prefix
    // matters only with discovery on.
    if (!why.empty()) {
        if (problem)
            *problem = why;
        return read;
    }
    read.host = address->host;
    read.port = address->port;
    read.mqtt = true;
    return read;
}

bool AutomationSettings::SameConnection(const AutomationSettings& other) const
{
    // std::tie compares references, without copying the strings. The motion-off time and the
    // webhook fields are left out, so changing them keeps the connection; a new field the
    // connection depends on must be added here.
    const auto key = [](const AutomationSettings& s) {
        return std::tie(s.mqtt, s.host, s.port, s.userName, s.password, s.tls,
                        s.trustedCertificates, s.clientId, s.baseTopic, s.commands, s.discovery,
                        s.discoveryPrefix);
    };
    return key(*this) == key(other);
}

}  // namespace stillwave
