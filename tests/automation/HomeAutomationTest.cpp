// The home-automation side against a real mosquitto broker on 127.0.0.1, with mosquitto_sub and
// mosquitto_pub as the peer, and a webhook receiver of tests/publish.
#include "automation/HomeAutomation.h"

#include "MqttPeer.h"
#include "automation/AutomationTopics.h"
#include "automation/DestinationEvents.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "imaging/Picture.h"
#include "log/EventLog.h"
#include "net/LocalServer.h"
#include "platform/UserStore.h"
#include "publish/DestinationTestSupport.h"
#include "support/TempDir.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <optional>
#include <set>

namespace stillwave {
namespace {

constexpr int kWaitMs = 20000;  // generous for sanitizer builds
constexpr char kBase[] = "stillwave/porch";

bool IsOnline(const test::MqttMessage& m)
{
    return m.payload == topics::kOnline && m.retained;
}

class HomeAutomationTest : public ::testing::Test {
protected:
    HomeAutomationTest() : log_(store_), settings_(tree_) {}
    ~HomeAutomationTest() override
    {
        if (automation_)
            automation_->Stop();
    }

    bool StartBroker()
    {
        broker_ = test::StartBroker(dir_.Path());
        if (!broker_->Started())
            return false;
        port_ = broker_->Port();
        settings_.SetNumber(SettingId::MqttEnabled, 1);
        settings_.SetText(SettingId::MqttBroker, "127.0.0.1:" + std::to_string(port_));
        settings_.SetText(SettingId::MqttBaseTopic, kBase);
        return true;
    }

    void StartAutomation()
    {
        automation_ = std::make_unique<HomeAutomation>(tree_, log_, dir_.Path(), "porch");
        HomeAutomation::Actions actions;
        actions.command = [this](const AutomationCommand& command, const std::string& origin) {
            commands_.push_back({CommandName(command), origin});
        };
        actions.publishing = [] { return true; };
        actions.status = [] { return std::string(R"({"publishing":true})"); };
        automation_->SetActions(std::move(actions));
        automation_->Start();
    }

    bool Logged(const std::string& text) const
    {
        for (const LogRecord& record : log_.Records())
            if ((record.message + " " + record.location).find(text) != std::string::npos)
                return true;
        return false;
    }

    test::TempDir dir_;
    UserStore store_;
    EventLog log_;
    ConfigTree tree_;
    Settings settings_;
    std::unique_ptr<test::LocalServer> broker_;
    int port_ = 0;
    std::unique_ptr<HomeAutomation> automation_;
    std::vector<std::pair<std::string, std::string>> commands_;
};

QJsonObject Json(const std::string& text)
{
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.object();
}

std::string Field(const QJsonObject& object, const char* name)
{
    return object.value(QLatin1String(name)).toString().toStdString();
}

// Home Assistant takes an entity only with its component's required topic; it ties them to one
// device by the device's identifiers, and shows them unavailable by the availability topic.
TEST_F(HomeAutomationTest, DiscoveryTiesEveryEntityToOneDeviceWithAvailability)
{
    ASSERT_TRUE(StartBroker()) << broker_->Error();
    settings_.SetNumber(SettingId::MqttCommands, 1);
    test::MqttSubscriber peer(port_, "#");
    ASSERT_TRUE(peer.Started());
    StartAutomation();
    ASSERT_TRUE(peer.WaitFor(std::string(kBase) + "/availability", IsOnline, kWaitMs));

    struct Expected {
        const char* topic;
        std::map<std::string, std::string> fields;
    };
    const std::string node = "stillwave_porch";
    const std::vector<Expected> table = {
        {"camera", {{"topic", "stillwave/porch/image"}}},
        {"binary_sensor",
         {{"state_topic", "stillwave/porch/motion"}, {"device_class", "motion"},
          {"payload_on", "ON"}, {"payload_off", "OFF"}}},
        {"switch",
         {{"command_topic", "stillwave/porch/command/publishing"},
          {"state_topic", "stillwave/porch/publishing"}}},
        {"button", {{"command_topic", "stillwave/porch/command/publish_now"}}},
    };
    const std::vector<std::string> objects = {"camera", "motion", "publishing", "upload_now"};
    std::set<std::string> uniqueIds;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::string topic = "homeassistant/" + std::string(table[i].topic) + "/" + node +
                                  "/" + objects[i] + "/config";
        ASSERT_TRUE(peer.WaitFor(topic, [](const test::MqttMessage& m) { return m.retained; },
                                 kWaitMs))
            << topic;
        const QJsonObject entity = Json(peer.On(topic).back().payload);
        for (const auto& [name, value] : table[i].fields)
            EXPECT_EQ(Field(entity, name.c_str()), value) << topic << " " << name;
        EXPECT_EQ(Field(entity, "availability_topic"), "stillwave/porch/availability");
        EXPECT_EQ(Field(entity, "payload_available"), "online");
        EXPECT_EQ(Field(entity, "payload_not_available"), "offline");
        EXPECT_FALSE(Field(entity, "name").empty());
        uniqueIds.insert(Field(entity, "unique_id"));
        const QJsonObject device = entity.value(QLatin1String("device")).toObject();
        EXPECT_EQ(device.value(QLatin1String("identifiers")).toArray(),
                  QJsonArray{QString::fromStdString(node)});
    }
    EXPECT_EQ(uniqueIds.size(), table.size()) << "one unique id per entity";
    EXPECT_TRUE(peer.WaitFor("stillwave/porch/publishing", "ON", kWaitMs));
    EXPECT_TRUE(peer.WaitFor("stillwave/porch/status", R"({"publishing":true})", kWaitMs));

    // A clean end sends no last will: "offline" is said before the connection goes.
    automation_->Stop();
    EXPECT_TRUE(peer.WaitFor("stillwave/porch/availability", "offline", kWaitMs));
}

// While commands are off the switch and the button would do nothing: they are removed. With
// discovery switched off the whole device is.
TEST_F(HomeAutomationTest, WithCommandsOffTheSwitchAndButtonAreRemovedWithDiscoveryOffAll)
{
    ASSERT_TRUE(StartBroker()) << broker_->Error();
    test::MqttSubscriber peer(port_, "homeassistant/#");
    StartAutomation();
    const auto removed = [](const test::MqttMessage& m) { return m.payload.empty(); };
    const auto announced = [](const test::MqttMessage& m) { return !m.payload.empty(); };
    const std::string camera = "homeassistant/camera/stillwave_porch/camera/config";
    const std::string motion = "homeassistant/binary_sensor/stillwave_porch/motion/config";
    const std::string publishing = "homeassistant/switch/stillwave_porch/publishing/config";
    const std::string upload = "homeassistant/button/stillwave_porch/upload_now/config";
    EXPECT_TRUE(peer.WaitFor(camera, announced, kWaitMs));
    EXPECT_TRUE(peer.WaitFor(motion, announced, kWaitMs));
    EXPECT_TRUE(peer.WaitFor(publishing, removed, kWaitMs));
    EXPECT_TRUE(peer.WaitFor(upload, removed, kWaitMs));

    settings_.SetNumber(SettingId::MqttDiscovery, 0);
    automation_->Follow();
    for (const std::string& topic : {camera, motion, publishing, upload})
        EXPECT_TRUE(peer.WaitFor(topic, removed, kWaitMs)) << topic;
}

TEST_F(HomeAutomationTest, MotionIsOnAtOnceWithItsPictureAndOffAfterTheQuietTime)
{
    ASSERT_TRUE(StartBroker()) << broker_->Error();
    settings_.SetNumber(SettingId::MqttMotionOffSeconds, 1);
    test::MqttSubscriber peer(port_, "stillwave/porch/#");
    StartAutomation();
    ASSERT_TRUE(peer.WaitFor("stillwave/porch/availability", IsOnline, kWaitMs));
    ASSERT_TRUE(peer.WaitFor("stillwave/porch/motion", "OFF", kWaitMs));

    QImage frame(64, 48, QImage::Format_RGB32);
    frame.fill(Qt::red);
    automation_->MotionSeen(frame);
    automation_->MotionSeen(frame);  // the same motion: no second ON, no second picture
    ASSERT_TRUE(peer.WaitFor("stillwave/porch/motion", "ON", kWaitMs));
    ASSERT_TRUE(peer.WaitFor("stillwave/porch/motion", "OFF", kWaitMs));
    const auto motion = peer.On("stillwave/porch/motion");
    ASSERT_EQ(motion.size(), 3u);
    const auto images = peer.On("stillwave/porch/image");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_FALSE(images[0].retained);
    Picture picture;
    const std::string& jpeg = images[0].payload;
    ASSERT_TRUE(picture.Decode(jpeg.data(), jpeg.size(), ImageType::Jpeg));
    EXPECT_EQ(picture.Width(), 64);
    EXPECT_EQ(picture.Height(), 48);
}

// The picture and the event of a publishing cycle, as the upload worker hands them over.
TEST_F(HomeAutomationTest, PublishedPictureAndUploadEventReachTheirTopics)
{
    ASSERT_TRUE(StartBroker()) << broker_->Error();
    test::MqttSubscriber peer(port_, "stillwave/porch/#");
    StartAutomation();
    ASSERT_TRUE(peer.WaitFor("stillwave/porch/availability", IsOnline, kWaitMs));
    automation_->PicturePublished(std::string("\xff\xd8jpeg\0bytes", 12));
    automation_->UploadEnded({"ftp://ftp.example.org", "webcam.jpg", false, "530 Login incorrect",
                              1798812309});
    ASSERT_TRUE(peer.WaitFor("stillwave/porch/event",
                             [](const test::MqttMessage&) { return true; }, kWaitMs));
    ASSERT_EQ(peer.On("stillwave/porch/image").size(), 1u);
    EXPECT_EQ(peer.On("stillwave/porch/image")[0].payload, std::string("\xff\xd8jpeg\0bytes", 12));
    const QJsonObject event = Json(peer.On("stillwave/porch/event")[0].payload);
    EXPECT_EQ(Field(event, "destination"), "ftp://ftp.example.org");
    EXPECT_EQ(Field(event, "name"), "webcam.jpg");
    EXPECT_EQ(Field(event, "result"), "error");
    EXPECT_EQ(Field(event, "reason"), "530 Login incorrect");
    EXPECT_EQ(Field(event, "time"), "2027-01-01T14:05:09Z");
}

// Commands off: nothing is subscribed, so a command sent then is never obeyed, not even once
// they are switched on. Switched on, each command is handed over with where it came from.
TEST_F(HomeAutomationTest, CommandsAreObeyedOnlyOnceSwitchedOn)
{
    ASSERT_TRUE(StartBroker()) << broker_->Error();
    test::MqttSubscriber peer(port_, "stillwave/porch/availability");
    StartAutomation();
    ASSERT_TRUE(peer.WaitFor("stillwave/porch/availability", IsOnline, kWaitMs));
    ASSERT_TRUE(test::MqttPublish(port_, "stillwave/porch/command/publish_now", "PRESS"));

    settings_.SetNumber(SettingId::MqttCommands, 1);
    automation_->Follow();  // reconnects: a new subscription
    ASSERT_TRUE(test::MqttPublish(port_, "stillwave/porch/command/motion", "garbage"));
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return Logged("Unknown command ignored"); },
                                         kWaitMs));
    // The subscription is in place by now, so these arrive in order.
    ASSERT_TRUE(test::MqttPublish(port_, "stillwave/porch/command/publishing", "off"));
    ASSERT_TRUE(test::MqttPublish(port_, "stillwave/porch/command/email_now", ""));
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return commands_.size() >= 2; }, kWaitMs));
    ASSERT_EQ(commands_.size(), 2u);
    EXPECT_EQ(commands_[0].first, "publishing off");
    EXPECT_EQ(commands_[1].first, "e-mail now");
    EXPECT_NE(commands_[0].second.find("stillwave/porch/command/publishing"), std::string::npos);
    EXPECT_TRUE(Logged("Command \"publishing off\""));
}

TEST(AutomationTopics, CommandsAndTheirPayloads)
{
    using Kind = AutomationCommand::Kind;
    struct Case {
        const char* topic;
        const char* payload;
        std::optional<Kind> kind;
        bool on;
    };
    const Case cases[] = {
        {"cam/command/publish_now", "PRESS", Kind::PublishNow, false},
        {"cam/command/email_now", "", Kind::EmailNow, false},
        {"cam/command/publishing", "ON", Kind::Publishing, true},
        {"cam/command/publishing", "false", Kind::Publishing, false},
        {"cam/command/motion", "1", Kind::Motion, true},
        {"cam/command/motion", "maybe", std::nullopt, false},
        {"cam/command/reboot", "ON", std::nullopt, false},
        {"cam/commandx/motion", "ON", std::nullopt, false},
        {"other/command/motion", "ON", std::nullopt, false},
        {"cam/command/", "ON", std::nullopt, false},
    };
    for (const Case& c : cases) {
        const auto command = ParseCommand("cam", c.topic, c.payload);
        ASSERT_EQ(command.has_value(), c.kind.has_value()) << c.topic << " " << c.payload;
        if (command) {
            EXPECT_EQ(command->kind, *c.kind) << c.topic;
            EXPECT_EQ(command->on, c.on) << c.topic << " " << c.payload;
        }
    }
    EXPECT_EQ(DefaultBaseTopic("Front Door/#1"), "stillwave/front_door__1");
    EXPECT_EQ(DefaultBaseTopic(""), "stillwave/camera");
    for (const char* bad : {"", "a/+/b", "a/#", "$SYS/x", "a//b", "/a", "a/"})
        EXPECT_FALSE(UsableTopic(bad)) << bad;
    EXPECT_TRUE(UsableTopic("stillwave/porch"));
}

TEST_F(HomeAutomationTest, ReconnectsAndSaysOnlineAgainWhenTheBrokerComesBack)
{
    ASSERT_TRUE(StartBroker()) << broker_->Error();
    {
        test::MqttSubscriber peer(port_, "stillwave/porch/availability");
        StartAutomation();
        ASSERT_TRUE(peer.WaitFor("stillwave/porch/availability", IsOnline, kWaitMs));
    }
    broker_->Stop();
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return !automation_->Connected(); }, kWaitMs));
    // A new broker without persistence knows nothing retained: only our reconnect says online.
    broker_ = test::StartBroker(dir_.Path(), port_);
    ASSERT_TRUE(broker_->Started()) << broker_->Error();
    test::MqttSubscriber peer(port_, "stillwave/porch/availability");
    ASSERT_TRUE(peer.WaitFor("stillwave/porch/availability", IsOnline, kWaitMs));
    EXPECT_TRUE(Logged("Lost the connection to the broker"));
    EXPECT_TRUE(Logged("Connected to the broker again"));
}

// A broker that is not there at start is said once; it is joined as soon as it comes.
TEST_F(HomeAutomationTest, BrokerMissingAtStartIsToldOnceAndJoinedWhenItComes)
{
    ASSERT_TRUE(StartBroker()) << broker_->Error();
    broker_->Stop();
    StartAutomation();
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return Logged("Unable to reach the broker"); },
                                         kWaitMs));
    broker_ = test::StartBroker(dir_.Path(), port_);
    ASSERT_TRUE(broker_->Started()) << broker_->Error();
    test::MqttSubscriber peer(port_, "stillwave/porch/availability");
    ASSERT_TRUE(peer.WaitFor("stillwave/porch/availability", IsOnline, kWaitMs)) << [&] {
        std::string all;
        for (const LogRecord& record : log_.Records())
            all += record.message + " | " + record.location + "\n";
        return all;
    }();
    int told = 0;
    for (const LogRecord& record : log_.Records())
        told += record.message.find("Unable to reach the broker") != std::string::npos;
    EXPECT_EQ(told, 1);
}

// TLS: the broker's certificate is checked against the system's store and the user's trusted
// certificates; one that is not trusted is never talked to.
TEST_F(HomeAutomationTest, TlsBrokerIsJoinedOnlyWithItsCertificateTrusted)
{
    test::TempDir tls;
    broker_ = test::StartBroker(tls.Path(), 0, true);
    ASSERT_TRUE(broker_->Started()) << broker_->Error();
    settings_.SetNumber(SettingId::MqttEnabled, 1);
    settings_.SetNumber(SettingId::MqttSecurity, 1);
    settings_.SetText(SettingId::MqttBroker, "127.0.0.1:" + std::to_string(broker_->Port()));
    StartAutomation();
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return Logged("Unable to reach the broker"); },
                                         kWaitMs));
    EXPECT_FALSE(automation_->Connected());
    EXPECT_FALSE(Logged("Connected to the broker"));

    settings_.SetText(SettingId::TlsTrustedCertificates, tls.File("trusted.pem"));
    automation_->Follow();
    EXPECT_TRUE(test::ProcessEventsUntil([&] { return automation_->Connected(); }, kWaitMs));
}

// The broker's login: a wrong password is refused in the broker's words, said once; the right
// one gets in.
TEST_F(HomeAutomationTest, BrokerLoginRefusedIsToldAndTheRightOneGetsIn)
{
    broker_ = test::StartBroker(dir_.Path(), 0, false, "camera:right secret");
    ASSERT_TRUE(broker_->Started()) << broker_->Error();
    settings_.SetNumber(SettingId::MqttEnabled, 1);
    settings_.SetText(SettingId::MqttBroker, "127.0.0.1:" + std::to_string(broker_->Port()));
    settings_.SetText(SettingId::MqttUserName, "camera");
    settings_.SetText(SettingId::MqttPassword, "wrong secret");
    StartAutomation();
    const std::string refusal = "The broker refused the connection: Connection Refused: not "
                                "authorised";
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return Logged(refusal); }, kWaitMs));
    EXPECT_FALSE(Logged("wrong secret"));

    settings_.SetText(SettingId::MqttPassword, "right secret");
    automation_->Follow();
    EXPECT_TRUE(test::ProcessEventsUntil([&] { return automation_->Connected(); }, kWaitMs));
}

// The webhook receiver of the destination tests: the event's JSON and the picture as parts.
class WebhookTest : public HomeAutomationTest {
protected:
    std::unique_ptr<test::LocalServer> StartReceiver(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> args{"--tls-dir", certificates_.Path()};
        args.insert(args.end(), extra.begin(), extra.end());
        auto server = std::make_unique<test::LocalServer>(
            test::PublishScript("http_receiver.py"), args);
        if (server->Started()) {
            settings_.SetText(SettingId::TlsTrustedCertificates,
                              certificates_.File("trusted.pem"));
            settings_.SetText(SettingId::WebhookUrl,
                              "https://127.0.0.1:" + std::to_string(server->Port()) + "/hook");
        }
        return server;
    }

    test::TempDir certificates_;
};

TEST_F(WebhookTest, ReceiverGetsTheEventAndThePicture)
{
    const auto receiver = StartReceiver();
    ASSERT_TRUE(receiver->Started()) << receiver->Error();
    settings_.SetNumber(SettingId::WebhookOnUpload, 1);
    settings_.SetNumber(SettingId::WebhookOnMotion, 1);
    settings_.SetNumber(SettingId::WebhookPicture, 1);
    StartAutomation();  // no broker: the webhook works alone
    const std::string picture = test::TestPicture(5000);
    automation_->PicturePublished(picture);
    automation_->UploadEnded({"ftp://ftp.example.org", "webcam.jpg", true, "", 1798812309});
    std::string line;
    ASSERT_TRUE(receiver->ReadLine(&line, kWaitMs));
    EXPECT_NE(line.find("\"path\": \"/hook\""), std::string::npos) << line;
    EXPECT_NE(line.find("{\"name\": \"event\", \"filename\": null, \"type\": \"application/json\""),
              std::string::npos)
        << line;
    EXPECT_NE(line.find("{\"name\": \"picture\", \"filename\": \"picture.jpg\", \"type\": "
                        "\"image/jpeg\", \"size\": 5000, \"sha256\": \"" +
                        test::Sha256Hex(picture) + "\"}"),
              std::string::npos)
        << line;

    // Motion: the JSON alone when no picture is asked for.
    settings_.SetNumber(SettingId::WebhookPicture, 0);
    automation_->Follow();
    automation_->MotionSeen(QImage());
    ASSERT_TRUE(receiver->ReadLine(&line, kWaitMs));
    EXPECT_NE(line.find("\"content-type\": \"application/json\""), std::string::npos) << line;
    EXPECT_NE(line.find("\"parts\": []"), std::string::npos) << line;
}

TEST_F(WebhookTest, RefusalIsTriedOnceMoreAndLoggedWithTheReplyCode)
{
    const auto receiver = StartReceiver({"--status", "500", "--body", "receiver broke"});
    ASSERT_TRUE(receiver->Started()) << receiver->Error();
    settings_.SetNumber(SettingId::WebhookOnUpload, 1);
    StartAutomation();
    automation_->UploadEnded({"ftp://ftp.example.org", "webcam.jpg", true, "", 1798812309});
    std::string line;
    ASSERT_TRUE(receiver->ReadLine(&line, kWaitMs));
    ASSERT_TRUE(receiver->ReadLine(&line, kWaitMs)) << "tried once more";
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return Logged("The webhook failed"); }, kWaitMs));
    EXPECT_TRUE(Logged("500"));
    EXPECT_TRUE(Logged("receiver broke"));
}

// A password in the webhook's URL never travels over plain http, and is never logged.
TEST_F(WebhookTest, PasswordOverPlainHttpIsRefusedUnsent)
{
    const auto receiver = StartReceiver();
    ASSERT_TRUE(receiver->Started()) << receiver->Error();
    settings_.SetText(SettingId::WebhookUrl, "http://cam:hook%20secret@127.0.0.1:" +
                                                 std::to_string(receiver->Port()) + "/hook");
    settings_.SetNumber(SettingId::WebhookOnUpload, 1);
    StartAutomation();
    automation_->UploadEnded({"ftp://ftp.example.org", "webcam.jpg", true, "", 1798812309});
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return Logged("The webhook failed"); }, kWaitMs));
    EXPECT_TRUE(Logged("https://"));
    EXPECT_FALSE(Logged("hook%20secret"));
    std::string line;
    EXPECT_FALSE(receiver->ReadLine(&line, 0)) << line;
}

}  // namespace
}  // namespace stillwave

namespace stillwave {
namespace {

// What the added destinations' queues count becomes one event per change.
TEST(DestinationEvents, EachConfirmedUploadAndEachNewFailureIsOneEvent)
{
    DestinationEvents events;
    const auto state = [](int number, std::uint64_t sent, const char* failure) {
        DestinationQueues::QueueState queue;
        queue.number = number;
        queue.kind = "webdav";
        queue.status.sent = sent;
        queue.status.lastFailure = failure;
        return queue;
    };
    struct Step {
        std::vector<DestinationQueues::QueueState> states;
        std::vector<std::pair<int, bool>> expected;  // number, ok
    };
    const Step steps[] = {
        {{state(1, 0, ""), state(2, 0, "")}, {}},
        {{state(1, 1, ""), state(2, 0, "507 Insufficient Storage")}, {{1, true}, {2, false}}},
        {{state(1, 1, ""), state(2, 0, "507 Insufficient Storage")}, {}},  // nothing new
        {{state(1, 3, ""), state(2, 1, "")}, {{1, true}, {2, true}}},
        {{state(2, 1, "")}, {}},  // destination 1 removed
        {{state(1, 0, "connection refused"), state(2, 1, "")}, {{1, false}}},  // a new queue
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const auto results = events.Follow(steps[i].states, 1798812309);
        ASSERT_EQ(results.size(), steps[i].expected.size());
        for (std::size_t j = 0; j < results.size(); ++j) {
            EXPECT_EQ(results[j].number, steps[i].expected[j].first);
            EXPECT_EQ(results[j].event.ok, steps[i].expected[j].second);
            EXPECT_EQ(results[j].event.destination,
                      "Destination " + std::to_string(results[j].number) + " (webdav)");
        }
    }
}

}  // namespace
}  // namespace stillwave
