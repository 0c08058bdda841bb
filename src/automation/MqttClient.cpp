/*
 * Runs one broker connection on libmosquitto's own network thread. Start makes the handle, applies
 * the options, asks for the connection and starts that thread; the static callbacks then run
 * there, while Start, Stop and Tend come from the owner. handleMutex_ keeps Publish, which other
 * threads may call, from using a handle that Stop is destroying. lossLogged_ and unreachedTold_
 * keep a broker that stays down from filling the log at each retry.
 */
#include "automation/MqttClient.h"

#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "platform/TickCount.h"
#include "platform/TickSpan.h"

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace stillwave {
namespace {

constexpr char kTitle[] = "MQTT";
constexpr int kQos = 1;

// The library's global setup must come before the first handle; the once_flag holds this even when
// clients are made on several threads.
void InitialiseLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

std::string Where(const MqttClient::Options& options)
{
    return options.host + ":" + std::to_string(options.port);
}

}  // namespace

MqttClient::MqttClient(EventLog& log, Hooks hooks) : log_(log), hooks_(std::move(hooks))
{
    InitialiseLibrary();
}

MqttClient::~MqttClient()
{
    Stop();
}

bool MqttClient::Start(const Options& options, std::vector<Message> birth,
                       std::vector<std::string> subscriptions)
{
    // Ends an earlier connection, so Start can be called again with other options.
    Stop();
    options_ = options;
    birth_ = std::move(birth);
    subscriptions_ = std::move(subscriptions);
    stopping_ = false;
    // The argument true asks for a clean session: the broker keeps no subscriptions between
    // connections, so OnConnect subscribes each time. The callbacks get this object back as self.
    mosquitto* handle = mosquitto_new(options_.clientId.c_str(), true, this);
    {
        std::lock_guard lock(handleMutex_);
        handle_ = handle;
    }
    if (!handle_) {
        log_.Post(kTitle, "Unable to set up the broker connection", Where(options_),
                  kSeverityError);
        return false;
    }
    // Must precede the connect, because the last will, the login and TLS are part of making the
    // connection.
    if (!Configure(options_)) {
        Stop();
        return false;
    }
    mosquitto_connect_callback_set(handle_, &OnConnect);
    mosquitto_disconnect_callback_set(handle_, &OnDisconnect);
    mosquitto_message_callback_set(handle_, &OnMessage);
    // A broker that is down now is retried by the network thread like a lost connection.
    startedAt_ = TickCountMs();
    everConnectedSeen_ = false;
    unreachedTold_ = false;
    const int rc = mosquitto_connect_async(handle_, options_.host.c_str(), options_.port,
                                           options_.keepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        // errno holds the cause only for MOSQ_ERR_ERRNO; other codes have texts of their own.
        const std::string why =
            rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc);
        log_.Post(kTitle, "Unable to reach the broker (" + why + "); trying again",
                  Where(options_), kSeverityWarning);
        // Already told, so Tend and OnDisconnect keep quiet about the same outage, while Tend
        // takes over the attempts until one gets under way.
        unreachedTold_ = true;
        lossLogged_ = true;
        connectPending_ = true;
        lastTryAt_ = startedAt_;
        retryMs_ = static_cast<std::uint32_t>(options_.firstRetrySeconds) * 1000;
    }
    if (mosquitto_loop_start(handle_) != MOSQ_ERR_SUCCESS) {
        log_.Post(kTitle, "Unable to start the broker connection's thread", Where(options_),
                  kSeverityError);
        Stop();
        return false;
    }
    looping_ = true;
    return true;
}

bool MqttClient::Configure(const Options& options)
{
    const auto refused = [this, &options](const char* what) {
        log_.Post(kTitle, std::string("Unable to use the broker settings: ") + what,
                  Where(options), kSeverityError);
        return false;
    };
    mosquitto_int_option(handle_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // The last argument makes the waits between attempts grow exponentially, up to the longest.
    mosquitto_reconnect_delay_set(handle_, options.firstRetrySeconds, options.maxRetrySeconds,
                                  true);
    const char* offline = "offline";
    // The broker publishes this by itself when the connection breaks without a disconnect, so the
    // retained availability does not stay "online".
    if (mosquitto_will_set(handle_, options.availabilityTopic.c_str(),
                           static_cast<int>(std::strlen(offline)), offline, kQos,
                           true) != MOSQ_ERR_SUCCESS)
        return refused("the availability topic");
    // An empty password goes as null, meaning a user name alone.
    if (!options.userName.empty() &&
        mosquitto_username_pw_set(handle_, options.userName.c_str(),
                                  options.password.empty() ? nullptr : options.password.c_str()) !=
            MOSQ_ERR_SUCCESS)
        return refused("the user name");
    if (options.tls) {
        // The system's store, and the user's own certificates beside it; the broker's name is
        // checked against its certificate.
        mosquitto_int_option(handle_, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        if (!options.trustedCertificates.empty() &&
            mosquitto_tls_set(handle_, options.trustedCertificates.c_str(), nullptr, nullptr,
                              nullptr, nullptr) != MOSQ_ERR_SUCCESS)
            return refused("the trusted certificates (\"TlsTrustedCertificates\")");
        // The 1 demands a valid certificate from the broker.
        if (mosquitto_tls_opts_set(handle_, 1, nullptr, nullptr) != MOSQ_ERR_SUCCESS ||
            mosquitto_tls_insecure_set(handle_, false) != MOSQ_ERR_SUCCESS)
            return refused("TLS");
    }
    return true;
}

void MqttClient::Stop()
{
    mosquitto* handle = nullptr;
    {
        std::lock_guard lock(handleMutex_);
        // Taking the handle away under the lock comes first: a Publish in progress ends before it
        // and a later one finds null, so none can use the handle destroyed below.
        std::swap(handle, handle_);
    }
    if (!handle)
        return;
    stopping_ = true;
    // A clean disconnect makes the broker drop the last will, so "offline" must be said here.
    if (connected_) {
        const char* offline = "offline";
        mosquitto_publish(handle, nullptr, options_.availabilityTopic.c_str(),
                          static_cast<int>(std::strlen(offline)), offline, kQos, true);
    }
    mosquitto_disconnect(handle);
    // Waits for the network thread to end (false: no forced cancel), so that no callback runs once
    // the handle is destroyed. The thread exists only if Start got that far.
    if (looping_)
        mosquitto_loop_stop(handle, false);
    looping_ = false;
    connected_ = false;
    mosquitto_destroy(handle);
}

void MqttClient::Tend(std::uint32_t nowMs)
{
    if (!handle_)
        return;
    if (connectPending_ && TickSpanPassed(nowMs, lastTryAt_, retryMs_)) {
        lastTryAt_ = nowMs;
        // With a first retry of 5 s and a longest of 60 s the waits are 5, 10, 20, 40 and then 60
        // s each.
        retryMs_ = std::min<std::uint32_t>(retryMs_ * 2,
                                           static_cast<std::uint32_t>(options_.maxRetrySeconds) *
                                               1000);
        // Once under way, the network thread carries on (and retries) by itself.
        connectPending_ = mosquitto_reconnect_async(handle_) != MOSQ_ERR_SUCCESS;
    }
    // For a connect that has neither succeeded nor been reported as failed after kReachMs; told
    // once per Start.
    if (everConnectedSeen_ || unreachedTold_ || !TickSpanPassed(nowMs, startedAt_, kReachMs))
        return;
    unreachedTold_ = true;
    log_.Post(kTitle, "Unable to reach the broker; trying again", Where(options_),
              kSeverityWarning);
}

// Gives false, and queues nothing, while disconnected. True means that the library accepted the
// message, not that the broker has it.
bool MqttClient::Publish(const std::string& topic, const std::string& payload, bool retain)
{
    std::lock_guard lock(handleMutex_);
    if (!handle_ || !connected_)
        return false;
    return mosquitto_publish(handle_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                             payload.data(), kQos, retain) == MOSQ_ERR_SUCCESS;
}

void MqttClient::OnConnect(mosquitto* handle, void* self, int code)
{
    auto* client = static_cast<MqttClient*>(self);
    if (code != 0) {
        // Refused (a wrong password, say): said once; the network thread keeps trying.
        if (!client->lossLogged_)
            client->log_.Post(kTitle,
                              std::string("The broker refused the connection: ") +
                                  mosquitto_connack_string(code),
                              Where(client->options_), kSeverityError);
        client->lossLogged_ = true;
        return;
    }
    // Uses the handle passed in, since Stop may already have cleared handle_. The birth messages
    // go out before connected_ is set, so "online" and the discovery precede anything sent through
    // Publish.
    for (const Message& message : client->birth_)
        mosquitto_publish(handle, nullptr, message.topic.c_str(),
                          static_cast<int>(message.payload.size()), message.payload.data(), kQos,
                          message.retain);
    for (const std::string& filter : client->subscriptions_)
        mosquitto_subscribe(handle, nullptr, filter.c_str(), kQos);
    client->connected_ = true;
    client->everConnectedSeen_ = true;
    if (!client->everConnected_ || client->lossLogged_)
        client->log_.Post(kTitle, client->everConnected_ ? "Connected to the broker again"
                                                         : "Connected to the broker",
                          Where(client->options_), kSeverityInformation);
    client->everConnected_ = true;
    client->lossLogged_ = false;
    if (client->hooks_.connected)
        client->hooks_.connected();
}

void MqttClient::OnDisconnect(mosquitto*, void* self, int code)
{
    auto* client = static_cast<MqttClient*>(self);
    client->connected_ = false;
    // Quiet for our own Stop, for a disconnect that was asked for, and for an outage already
    // logged.
    if (client->stopping_ || code == 0 || client->lossLogged_)
        return;
    // Before any connection this is a connect that failed on the way (a certificate that is
    // not trusted, say).
    const std::string why = mosquitto_strerror(code);
    if (client->everConnected_)
        client->log_.Post(kTitle, "Lost the connection to the broker (" + why + "); trying again",
                          Where(client->options_), kSeverityWarning);
    else
        client->log_.Post(kTitle, "Unable to reach the broker (" + why + "); trying again",
                          Where(client->options_), kSeverityWarning);
    client->unreachedTold_ = true;
    client->lossLogged_ = true;
}

void MqttClient::OnMessage(mosquitto*, void* self, const mosquitto_message* message)
{
    auto* client = static_cast<MqttClient*>(self);
    if (!client->hooks_.message || !message->topic || message->payloadlen < 0)
        return;
    // The payload may hold NUL bytes, as its length is given separately. It is copied because the
    // library frees the message after the callback.
    const std::string payload(static_cast<const char*>(message->payload),
                              static_cast<std::size_t>(message->payloadlen));
    client->hooks_.message(message->topic, payload);
}

}  // namespace stillwave
