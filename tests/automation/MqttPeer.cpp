/*
 * Lets a test talk to an MQTT broker through the mosquitto command-line clients. A subscriber owns
 * a running mosquitto_sub; ReadOne() turns its output lines into entries of seen_, and WaitFor()
 * walks next_ along that list, so no message satisfies two waits. MqttPublish() runs mosquitto_pub
 * to its end for one message, and the subscriber's constructor uses it to learn that its own
 * subscription works.
 */
#include "MqttPeer.h"

#include "support/Waiting.h"

#include <QCoreApplication>

#include <unistd.h>

namespace stillwave::test {
namespace {

constexpr int kSliceMs = 50;

int Nibble(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Two digits make one byte: "6f6e" gives 6*16+15 = 111 and 6*16+14 = 110, which is "on". An odd
// digit at the end is dropped.
std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(Nibble(hex[i]) * 16 + Nibble(hex[i + 1]));
    return bytes;
}

}  // namespace

std::string AutomationScript(const std::string& name)
{
    return std::string(STILLWAVE_AUTOMATION_SCRIPTS) + "/" + name;
}

std::unique_ptr<LocalServer> StartBroker(const std::string& folder, int port, bool tls,
                                         const std::string& user)
{
    std::vector<std::string> args{"--dir", folder};
    if (port != 0)
        args.insert(args.end(), {"--port", std::to_string(port)});
    if (tls)
        args.push_back("--tls");
    if (!user.empty())
        args.insert(args.end(), {"--user", user});
    return std::make_unique<LocalServer>(AutomationScript("mqtt_broker.py"), args,
                                         folder + "/broker-" + std::to_string(port) + ".err");
}

MqttSubscriber::MqttSubscriber(int port, const std::string& filter)
{
    // Process id and counter keep the markers of several subscribers on one broker apart.
    static int count = 0;
    const std::string marker = "peer/ready/" + std::to_string(getpid()) + "/" +
                               std::to_string(++count);
    // Hex payloads keep spaces and line breaks out of the line format. Without
    // --retain-as-published, an MQTT 5 option, the broker would clear the retain flag on messages
    // sent to a subscription that already exists.
    child_ = std::make_unique<ChildProcess>(
        "/usr/bin/mosquitto_sub",
        std::vector<std::string>{"-h", "127.0.0.1", "-p", std::to_string(port), "-q", "1", "-t",
                                 filter, "-t", marker, "-V", "mqttv5", "--retain-as-published",
                                 "-F", "%t %r %x"});
    // The marker is retained, so it arrives whether the subscription is made before or after it is
    // published.
    if (!child_->Started() || !MqttPublish(port, marker, "ready", true))
        return;
    started_ = WaitFor(marker, "ready", 20000);
    // The marker goes again, and the messages before it stay out of the next waits.
    MqttPublish(port, marker, "", true);
}

bool MqttSubscriber::ReadOne(int timeoutMs)
{
    std::string line;
    if (!child_->ReadLine(&line, timeoutMs))
        return false;
    // In "a/b 1 6f6e" the space is at 3, the retain flag at 4 and the payload starts at 6. A line
    // too short for a flag is skipped, yet returns true because a line was read.
    const std::size_t space = line.find(' ');
    if (space == std::string::npos || space + 2 > line.size())
        return true;
    MqttMessage message;
    message.topic = line.substr(0, space);
    message.retained = line[space + 1] == '1';
    message.payload = space + 3 <= line.size() ? FromHex(line.substr(space + 3)) : "";
    seen_.push_back(message);
    return true;
}

bool MqttSubscriber::WaitFor(const std::string& topic,
                             const std::function<bool(const MqttMessage&)>& wanted, int timeoutMs)
{
    // Only silent slices count towards the time-out, 50 ms each. The messages already read are
    // looked at first, so even a time-out of 0 can succeed.
    for (int waited = 0;; waited += kSliceMs) {
        for (; next_ < seen_.size(); ++next_) {
            if (seen_[next_].topic == topic && wanted(seen_[next_])) {
                ++next_;
                return true;
            }
        }
        if (waited >= timeoutMs)
            return false;
        QCoreApplication::processEvents();
        while (ReadOne(kSliceMs))
            QCoreApplication::processEvents();
    }
}

bool MqttSubscriber::WaitFor(const std::string& topic, const std::string& payload, int timeoutMs)
{
    return WaitFor(topic, [&](const MqttMessage& m) { return m.payload == payload; }, timeoutMs);
}

std::vector<MqttMessage> MqttSubscriber::On(const std::string& topic) const
{
    std::vector<MqttMessage> found;
    for (const MqttMessage& message : seen_)
        if (message.topic == topic)
            found.push_back(message);
    return found;
}

bool MqttPublish(int port, const std::string& topic, const std::string& payload, bool retain)
{
    std::vector<std::string> args{"-h", "127.0.0.1", "-p", std::to_string(port), "-q", "1",
                                  "-t", topic, "-m", payload};
    if (retain)
        args.push_back("-r");
    // At QoS 1 mosquitto_pub waits for the broker's acknowledgement, so success means the broker
    // has the message.
    const RunResult result = RunProgram("/usr/bin/mosquitto_pub", args, 10000);
    return result.finished && result.exitCode == 0;
}

}  // namespace stillwave::test
