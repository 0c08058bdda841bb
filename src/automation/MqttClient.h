#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace stillwave {

class EventLog;

// One connection to an MQTT broker over libmosquitto, on libmosquitto's own network thread. It
// connects in the background and, whenever the connection is lost (or never came), tries again
// after a pause growing from 1 s to 60 s. The broker keeps a retained "offline" as the last will
// on the availability topic; every connect publishes the retained birth messages ("online" and
// whatever the owner gives) and subscribes again, since a broker may have forgotten us.
//
// Publish may be called from any thread (libmosquitto queues it under its own lock); a message
// published while disconnected is dropped. The hooks run on the network thread.
class MqttClient {
public:
    struct Options {
        std::string host;
        int port = 1883;
        std::string clientId;
        std::string userName;
        std::string password;
        bool tls = false;
        std::string trustedCertificates;  // PEM file trusted beside the system's store
        std::string availabilityTopic;
        int keepAliveSeconds = 30;
        int firstRetrySeconds = 1;
        int maxRetrySeconds = 60;
    };
    struct Message {
        std::string topic;
        std::string payload;
        bool retain = true;
    };
    struct Hooks {
        // After each connect, once the birth messages are out.
        std::function<void()> connected;
        // A message on a subscribed topic.
        std::function<void(const std::string& topic, const std::string& payload)> message;
    };

    MqttClient(EventLog& log, Hooks hooks);
    ~MqttClient();  // Stop()
    MqttClient(const MqttClient&) = delete;
    MqttClient& operator=(const MqttClient&) = delete;

    // Starts connecting; false (logged) when libmosquitto refuses the options. `birth` is
    // published retained after each connect, `subscriptions` subscribed to.
    bool Start(const Options& options, std::vector<Message> birth,
               std::vector<std::string> subscriptions);
    // Publishes a retained "offline" (a clean end sends no last will), disconnects and ends the
    // network thread.
    void Stop();

    bool Publish(const std::string& topic, const std::string& payload, bool retain);
    bool IsConnected() const { return connected_; }
    // Called about every second by the thread that started the client. libmosquitto's thread
    // tries again only once a first connect got under way: a connect refused at once (nothing
    // listening) is tried again from here, with the same growing pause. A broker not reached
    // for a while since Start is said once in the log, as libmosquitto tells nothing of the
    // attempts that fail before a connection.
    void Tend(std::uint32_t nowMs);
    static constexpr std::uint32_t kReachMs = 10000;

private:
    static void OnConnect(mosquitto* handle, void* self, int code);
    static void OnDisconnect(mosquitto* handle, void* self, int code);
    static void OnMessage(mosquitto* handle, void* self, const mosquitto_message* message);
    bool Configure(const Options& options);

    EventLog& log_;
    const Hooks hooks_;
    Options options_;
    std::vector<Message> birth_;
    std::vector<std::string> subscriptions_;
    // Set and cleared by the starting thread; Publish, from any thread, uses it under the lock,
    // so a handle is never destroyed under a publish.
    std::mutex handleMutex_;
    mosquitto* handle_ = nullptr;
    bool looping_ = false;
    std::atomic<bool> connected_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> everConnectedSeen_{false};
    std::atomic<bool> unreachedTold_{false};
    std::uint32_t startedAt_ = 0;
    // The starting thread's own retries of a connect refused at once.
    bool connectPending_ = false;
    std::uint32_t lastTryAt_ = 0;
    std::uint32_t retryMs_ = 0;
    // Network thread only: the loss of a connection is logged once until it is back.
    bool lossLogged_ = false;
    bool everConnected_ = false;
};

}  // namespace stillwave
