#pragma once

#include <cstdint>
#include <string>

namespace stillwave {

class SettingsReader;

// What the home-automation side reads of "Settings", taken at once so that one connection runs
// with one consistent set; a change is a new set (HomeAutomation::Follow).
struct AutomationSettings {
    static constexpr std::uint16_t kPlainPort = 1883;
    static constexpr std::uint16_t kTlsPort = 8883;

    bool mqtt = false;  // "MqttEnabled" with a usable broker address
    std::string brokerText;  // as written, for the log
    std::string host;
    std::uint16_t port = kPlainPort;
    std::string userName;
    std::string password;
    bool tls = false;
    std::string trustedCertificates;  // "TlsTrustedCertificates"
    std::string clientId;
    std::string baseTopic;
    bool commands = false;
    bool discovery = true;
    std::string discoveryPrefix;
    std::uint32_t motionOffSeconds = 30;

    std::string webhookUrl;
    bool webhookOnMotion = false;
    bool webhookOnUpload = false;
    bool webhookPicture = false;

    // `cameraName` names the base topic when "MqttBaseTopic" is empty. A broker that is not a
    // server address leaves `mqtt` off and says why in `problem`.
    static AutomationSettings Read(const SettingsReader& settings, const std::string& cameraName,
                                   std::string* problem = nullptr);

    // Whether the broker connection would be the same (no need to reconnect).
    bool SameConnection(const AutomationSettings& other) const;
    bool WebhookWanted() const
    {
        return !webhookUrl.empty() && (webhookOnMotion || webhookOnUpload);
    }
};

}  // namespace stillwave
