#pragma once

#include "automation/AutomationSettings.h"
#include "automation/AutomationTopics.h"
#include "automation/EventJson.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class QImage;
class QTimer;

namespace stillwave {

class CallRelay;
class ConfigTree;
class EventLog;
class MqttClient;
class Webhook;

// The camera in home automation: one MQTT connection (availability with a last will, motion,
// the published pictures, one event per upload, the status, Home Assistant's discovery, and the
// commands when they are switched on) and a webhook for motion and uploads. What it obeys it
// hands to its owner's command action on this object's thread, with the command's origin.
//
// Start, Follow, Stop, MotionSeen and Refresh belong to the thread this object lives on (the
// user-interface thread); PicturePublished and UploadEnded may be called from any thread (the
// upload worker's).
class HomeAutomation : public QObject {
    Q_OBJECT
public:
    struct Actions {
        // A command from the broker, with a text saying where it came from.
        std::function<void(const AutomationCommand& command, const std::string& origin)> command;
        // The status JSON; empty or missing: none is published.
        std::function<std::string()> status;
        // Whether publishing is on, for the publishing switch's state.
        std::function<bool()> publishing;
    };

    // The tree and the log must outlive this object. `cameraName` names the default base topic.
    HomeAutomation(const ConfigTree& tree, EventLog& log, std::string programFolder,
                   std::string cameraName, QObject* parent = nullptr);
    ~HomeAutomation() override;  // Stop()

    void SetActions(Actions actions);  // before Start
    // Reads the settings and starts what they switch on.
    void Start();
    // The settings were changed or read again: a changed broker, topic or credential reconnects,
    // a changed webhook URL makes a new one; anything else applies from the next message.
    void Follow();
    // Says "offline", disconnects and ends the webhook's thread.
    void Stop();

    // Motion was seen in `composed`: "ON" at once (with the picture and the motion webhook at
    // the start of each motion), "OFF" once no motion was seen for "MqttMotionOffSeconds".
    void MotionSeen(const QImage& composed);
    // Publishes the publishing switch's state and the status when they changed.
    void Refresh();

    // The encoded camera picture of a publishing cycle. Any thread.
    void PicturePublished(const std::string& encoded);
    // How one upload ended. Any thread.
    void UploadEnded(const UploadEvent& event);

    bool Connected() const;
    const AutomationSettings& SettingsInForce() const { return settings_; }

private:
    void ReadSettings();
    void Connect();
    void Disconnect();
    void MakeWebhook();
    void OnConnected();
    void OnMessage(const std::string& topic, const std::string& payload);
    void MotionQuiet();
    void PublishState(bool force);
    std::shared_ptr<MqttClient> Client() const;
    std::shared_ptr<Webhook> Hook() const;

    const ConfigTree& tree_;
    EventLog& log_;
    const std::string programFolder_;
    const std::string cameraName_;
    Actions actions_;
    AutomationSettings settings_;  // this thread
    std::string lastProblem_;

    // What other threads read; each replaced whole under the lock.
    mutable std::mutex mutex_;
    std::shared_ptr<MqttClient> client_;
    std::shared_ptr<Webhook> webhook_;
    std::shared_ptr<const AutomationSettings> shared_;
    std::string lastPicture_;

    CallRelay* relay_ = nullptr;
    QTimer* motionOff_ = nullptr;
    QTimer* refresh_ = nullptr;
    bool motionOn_ = false;
    bool unknownCommandLogged_ = false;
    std::optional<bool> publishingShown_;
    std::string statusShown_;
    std::uint32_t statusAt_ = 0;  // tick of the last status sent
};

}  // namespace stillwave
