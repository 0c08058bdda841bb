#pragma once

#include "net/LocalServer.h"
#include "support/ChildProcess.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace stillwave::test {

// A mosquitto broker of this test's own (mqtt_broker.py), on a free port of 127.0.0.1 or on a
// given one (a broker started again where the last one was).
// With `user` ("name:password") it lets in only that user.
std::unique_ptr<LocalServer> StartBroker(const std::string& folder, int port = 0,
                                         bool tls = false, const std::string& user = {});

// One message as a peer saw it.
struct MqttMessage {
    std::string topic;
    bool retained = false;
    std::string payload;
};

// mosquitto_sub as the peer: every message on `filter` as it comes. The constructor returns once
// the subscription is in place (a retained marker of its own has come back).
class MqttSubscriber {
public:
    MqttSubscriber(int port, const std::string& filter);
    bool Started() const { return started_; }
    // Reads messages until one on `topic` satisfies `wanted` (with the event loop running);
    // false after `timeoutMs`. Only messages after the one the last successful wait found
    // count, so waits in a row find messages in that order. Everything read is in Seen().
    bool WaitFor(const std::string& topic,
                 const std::function<bool(const MqttMessage&)>& wanted, int timeoutMs);
    bool WaitFor(const std::string& topic, const std::string& payload, int timeoutMs);
    const std::vector<MqttMessage>& Seen() const { return seen_; }
    std::vector<MqttMessage> On(const std::string& topic) const;

private:
    bool ReadOne(int timeoutMs);

    std::unique_ptr<ChildProcess> child_;
    bool started_ = false;
    std::vector<MqttMessage> seen_;
    std::size_t next_ = 0;  // the first message the next wait looks at
};

// mosquitto_pub: one message; true when it went out.
bool MqttPublish(int port, const std::string& topic, const std::string& payload,
                 bool retain = false);

std::string AutomationScript(const std::string& name);

}  // namespace stillwave::test
