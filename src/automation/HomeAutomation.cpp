/*
 * Carries the camera's states, pictures and events to an MQTT broker and a webhook, and the
 * broker's commands back to the owner. Start reads the settings, opens both and begins the
 * one-second refresh; Follow compares new settings with old and renews what changed. Callbacks
 * from the broker's network thread are posted to this object's thread, while PicturePublished and
 * UploadEnded read just the members under mutex_. Client and webhook are copied out as shared
 * pointers, so the lock is not held while publishing, sending or stopping.
 */
#include "automation/HomeAutomation.h"

#include "automation/Discovery.h"
#include "automation/MqttClient.h"
#include "automation/Webhook.h"
#include "config/Settings.h"
#include "imaging/Picture.h"
#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "platform/CallRelay.h"
#include "platform/TickCount.h"
#include "platform/TickSpan.h"
#include "publish/DestinationFactory.h"

#include <QImage>
#include <QTimer>

#include <ctime>

namespace stillwave {
namespace {

constexpr char kTitle[] = "MQTT";
constexpr int kRefreshMs = 1000;
// The status carries its time, so it changes every second: sent at most this often.
constexpr std::uint32_t kStatusSpacingMs = 10000;
constexpr int kMotionJpegQuality = 80;

std::string Jpeg(const QImage& image)
{
    std::string bytes;
    if (image.isNull())
        return bytes;
    Picture picture(image);
    picture.SetJpegQuality(kMotionJpegQuality);
    if (!picture.Encode(ImageType::Jpeg, bytes))
        bytes.clear();
    return bytes;
}

}  // namespace

HomeAutomation::HomeAutomation(const ConfigTree& tree, EventLog& log, std::string programFolder,
                               std::string cameraName, QObject* parent)
    : QObject(parent),
      tree_(tree),
      log_(log),
      programFolder_(std::move(programFolder)),
      cameraName_(std::move(cameraName)),
      relay_(new CallRelay(this)),
      motionOff_(new QTimer(this)),
      refresh_(new QTimer(this))
{
    motionOff_->setSingleShot(true);
    connect(motionOff_, &QTimer::timeout, this, [this] { MotionQuiet(); });
    connect(refresh_, &QTimer::timeout, this, [this] { Refresh(); });
}

HomeAutomation::~HomeAutomation()
{
    Stop();
}

void HomeAutomation::SetActions(Actions actions)
{
    actions_ = std::move(actions);
}

void HomeAutomation::Start()
{
    ReadSettings();
    Connect();
    MakeWebhook();
    refresh_->start(kRefreshMs);
}

// ReadSettings overwrites settings_, so the comparisons need the old copy. The connection is
// renewed after the new settings are in, so that Connect uses them.
void HomeAutomation::Follow()
{
    const AutomationSettings before = settings_;
    ReadSettings();
    if (!settings_.SameConnection(before)) {
        Disconnect();
        Connect();
    }
    if (settings_.webhookUrl != before.webhookUrl ||
        settings_.WebhookWanted() != before.WebhookWanted())
        MakeWebhook();
}

// A setting that keeps the broker unused is said once, until it changes.
void HomeAutomation::ReadSettings()
{
    std::string problem;
    settings_ = AutomationSettings::Read(SettingsReader(tree_), cameraName_, &problem);
    if (!problem.empty() && problem != lastProblem_)
        log_.Post(kTitle, "Not connecting to the broker: " + problem, {}, kSeverityError);
    lastProblem_ = problem;
    // PicturePublished and UploadEnded may run on other threads and must not read settings_ while
    // it is being written. They get an unchanging copy, swapped whole; one they already hold stays
    // valid after the swap.
    std::lock_guard lock(mutex_);
    shared_ = std::make_shared<const AutomationSettings>(settings_);
}

// The timers stop first so that no refresh or motion end runs later. Can be called again: client
// and webhook are moved out the first time, and a second call, such as the destructor's, finds
// none.
void HomeAutomation::Stop()
{
    refresh_->stop();
    motionOff_->stop();
    Disconnect();
    std::shared_ptr<Webhook> webhook;
    {
        std::lock_guard lock(mutex_);
        webhook = std::move(webhook_);
    }
    if (webhook)
        webhook->Stop();
}

void HomeAutomation::Connect()
{
    if (!settings_.mqtt)
        return;
    const std::string& base = settings_.baseTopic;
    MqttClient::Options options;
    options.host = settings_.host;
    options.port = settings_.port;
    options.clientId = settings_.clientId;
    options.userName = settings_.userName;
    options.password = settings_.password;
    options.tls = settings_.tls;
    options.trustedCertificates = settings_.trustedCertificates;
    options.availabilityTopic = Topic(base, topics::kAvailability);

    // The client sends these after each successful connect, "online" first, which replaces the
    // retained "offline" of the last will.
    std::vector<MqttClient::Message> birth{{options.availabilityTopic, topics::kOnline, true}};
    if (UsableTopic(settings_.discoveryPrefix))
        for (DiscoveryMessage& message : DiscoveryMessages(settings_))
            birth.push_back({std::move(message.topic), std::move(message.payload), true});
    std::vector<std::string> subscriptions;
    // Commands off: nothing is subscribed, so nothing sent to the command topics reaches us.
    if (settings_.commands)
        subscriptions.push_back(CommandFilter(base));

    MqttClient::Hooks hooks;
    // The hooks are called on the client's network thread, so they do no more than post. Topic and
    // payload are captured by value because the references end with the call.
    const CallPoster poster = relay_->Poster();
    hooks.connected = [poster, this] { poster.Post([this] { OnConnected(); }); };
    hooks.message = [poster, this](const std::string& topic, const std::string& payload) {
        poster.Post([this, topic, payload] { OnMessage(topic, payload); });
    };
    auto client = std::make_shared<MqttClient>(log_, std::move(hooks));
    log_.Post(kTitle, "Connecting to the broker", settings_.host + ":" +
                                                       std::to_string(settings_.port),
              kSeverityInformation);
    if (!client->Start(options, std::move(birth), std::move(subscriptions)))
        return;
    // Kept only once started. A connection made before this line still finds the client in
    // OnConnected, which is posted to this thread and runs after Connect returns.
    std::lock_guard lock(mutex_);
    client_ = std::move(client);
}

void HomeAutomation::Disconnect()
{
    std::shared_ptr<MqttClient> client;
    {
        std::lock_guard lock(mutex_);
        client = std::move(client_);
    }
    // Another thread may still hold it for a publish; it ends here all the same.
    if (client)
        client->Stop();
    // Forgotten so that the next motion counts as a new start and the next connection sends the
    // switch state and the status afresh.
    motionOn_ = false;
    publishingShown_.reset();
    statusShown_.clear();
}

void HomeAutomation::MakeWebhook()
{
    std::shared_ptr<Webhook> webhook;
    if (settings_.WebhookWanted())
        webhook = std::make_shared<Webhook>(
            settings_.webhookUrl, CurlOptionsFrom(SettingsReader(tree_), programFolder_), log_);
    // The swap happens under the lock and the stop after it, so a thread in UploadEnded is not
    // held up while the old webhook ends.
    std::shared_ptr<Webhook> old;
    {
        std::lock_guard lock(mutex_);
        old = std::move(webhook_);
        webhook_ = std::move(webhook);
    }
    if (old)
        old->Stop();
}

std::shared_ptr<MqttClient> HomeAutomation::Client() const
{
    std::lock_guard lock(mutex_);
    return client_;
}

std::shared_ptr<Webhook> HomeAutomation::Hook() const
{
    std::lock_guard lock(mutex_);
    return webhook_;
}

bool HomeAutomation::Connected() const
{
    const auto client = Client();
    return client && client->IsConnected();
}

// After every connect: the broker may have lost what it kept, so the states go out again.
void HomeAutomation::OnConnected()
{
    // This call was posted, so Disconnect may have taken the client away in the meantime.
    const auto client = Client();
    if (!client)
        return;
    client->Publish(Topic(settings_.baseTopic, topics::kMotion),
                    motionOn_ ? topics::kOn : topics::kOff, true);
    PublishState(true);
}

void HomeAutomation::OnMessage(const std::string& topic, const std::string& payload)
{
    // A message already posted can arrive after commands were switched off.
    if (!settings_.commands)
        return;
    const std::optional<AutomationCommand> command =
        ParseCommand(settings_.baseTopic, topic, payload);
    if (!command) {
        // Said once until a command is understood again: a peer that keeps sending one must
        // not fill the log.
        if (!unknownCommandLogged_)
            log_.Post(kTitle, "Unknown command ignored", topic, kSeverityWarning);
        unknownCommandLogged_ = true;
        return;
    }
    unknownCommandLogged_ = false;
    const std::string origin =
        "MQTT topic " + topic + " on " + settings_.host + ":" + std::to_string(settings_.port);
    log_.Post(kTitle, std::string("Command \"") + CommandName(*command) + "\"", origin,
              kSeverityInformation);
    if (actions_.command)
        actions_.command(*command, origin);
    // The command may have switched publishing; the new state goes out now rather than at the next
    // refresh.
    PublishState(false);
}

void HomeAutomation::MotionSeen(const QImage& composed)
{
    const bool wanted = settings_.mqtt || (settings_.webhookOnMotion && settings_.WebhookWanted());
    if (!wanted)
        return;
    // Each sighting restarts the timer, so "OFF" comes that many seconds after the last one. The
    // cap of 86400 seconds gives 86,400,000 ms, which fits an int; a much larger setting would
    // overflow it.
    motionOff_->start(static_cast<int>(std::min<std::uint32_t>(settings_.motionOffSeconds, 86400)) *
                      1000);
    // Later sightings of the same motion merely prolong it; the picture and the webhook belong to
    // its start.
    if (motionOn_)
        return;
    motionOn_ = true;
    const std::string jpeg = Jpeg(composed);
    if (const auto client = Client()) {
        client->Publish(Topic(settings_.baseTopic, topics::kMotion), topics::kOn, true);
        if (!jpeg.empty())
            client->Publish(Topic(settings_.baseTopic, topics::kImage), jpeg, false);
    }
    if (settings_.webhookOnMotion)
        if (const auto webhook = Hook())
            webhook->Send({MotionEventJson(std::time(nullptr), settings_.baseTopic),
                           settings_.webhookPicture ? jpeg : std::string()});
}

void HomeAutomation::MotionQuiet()
{
    motionOn_ = false;
    if (const auto client = Client())
        client->Publish(Topic(settings_.baseTopic, topics::kMotion), topics::kOff, true);
}

// Tend needs this regular call, since it retries a connection that could not be started.
void HomeAutomation::Refresh()
{
    if (const auto client = Client())
        client->Tend(TickCountMs());
    PublishState(false);
}

// With force both states go out even when unchanged and the status spacing is skipped, as needed
// after a connect; without it changes alone are sent.
void HomeAutomation::PublishState(bool force)
{
    const auto client = Client();
    if (!client || !client->IsConnected())
        return;
    if (actions_.publishing) {
        const bool on = actions_.publishing();
        // publishingShown_ is empty after a disconnect, which differs from both true and false, so
        // the state counts as changed.
        if (force || publishingShown_ != on)
            client->Publish(Topic(settings_.baseTopic, topics::kPublishing),
                            on ? topics::kOn : topics::kOff, true);
        publishingShown_ = on;
    }
    const std::uint32_t now = TickCountMs();
    // Within the spacing the status is not even asked for. statusAt_ moves only when something is
    // sent, so once ten seconds have passed an unchanged status is compared at every refresh, and
    // a change goes out at the next one.
    if (actions_.status && (force || TickSpanPassed(now, statusAt_, kStatusSpacingMs))) {
        const std::string status = actions_.status();
        if (!status.empty() && (force || status != statusShown_)) {
            client->Publish(Topic(settings_.baseTopic, topics::kStatus), status, true);
            statusAt_ = now;
        }
        statusShown_ = status;
    }
}

void HomeAutomation::PicturePublished(const std::string& encoded)
{
    std::shared_ptr<MqttClient> client;
    std::shared_ptr<const AutomationSettings> settings;
    {
        std::lock_guard lock(mutex_);
        client = client_;
        settings = shared_;
        // Kept for UploadEnded to send with its event; the copy is spared when no webhook wants a
        // picture.
        if (webhook_ && shared_ && shared_->webhookPicture)
            lastPicture_ = encoded;
    }
    if (client && settings)
        client->Publish(Topic(settings->baseTopic, topics::kImage), encoded, false);
}

void HomeAutomation::UploadEnded(const UploadEvent& event)
{
    std::shared_ptr<MqttClient> client;
    std::shared_ptr<Webhook> webhook;
    std::shared_ptr<const AutomationSettings> settings;
    std::string picture;
    {
        // Copied under one lock, then used without it: a client or webhook replaced meanwhile
        // stays alive through these pointers until the calls are done.
        std::lock_guard lock(mutex_);
        client = client_;
        webhook = webhook_;
        settings = shared_;
        picture = lastPicture_;
    }
    if (!settings)
        return;
    const std::string json = UploadEventJson(event, settings->baseTopic);
    if (client)
        client->Publish(Topic(settings->baseTopic, topics::kEvent), json, false);
    if (webhook && settings->webhookOnUpload)
        webhook->Send({json, settings->webhookPicture ? picture : std::string()});
}

}  // namespace stillwave
