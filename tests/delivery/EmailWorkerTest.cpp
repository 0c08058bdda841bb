#include "delivery/EmailWorker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MailParts.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "net/Base64.h"
#include "net/LocalServer.h"
#include "net/ScriptedSmtpServer.h"
#include "platform/UserStore.h"
#include "support/TempDir.h"
#include "support/Waiting.h"

namespace stillwave {
namespace {

using Texts = std::vector<std::string>;

constexpr int kWaitMs = 20000;  // bound of every wait: generous for sanitizer builds
constexpr char kConnecting[] = "Connecting to e-mail server";
constexpr char kInitialising[] = "Initializing e-mail connection";
constexpr char kIdle[] = "Idle";
constexpr char kMessage1[] = "MESSAGE 1 cam@example.org ops+cam@example.net";
// The clock starts just before the tick counter wraps, so the first period spans the wrap.
constexpr std::uint32_t kStartTick = UINT32_MAX - 30000;
constexpr std::uint32_t kFirstPass = kStartTick + 1000;  // the first reading, 1 s on

bool IsSendingText(const std::string& text)
{
    return text.rfind("Sending e-mail: ", 0) == 0;
}

// The worker against the SMTP test servers, with a clock that moves on by one second at every
// reading (the worker reads it once per pass, so a pass stands for a second) and stands still
// from "Connecting" until the delivery has ended, so a delivery takes no time on it.
class EmailWorkerTest : public ::testing::Test {
protected:
    EmailWorkerTest()
    {
        settings_.SetText(SettingId::EmailFrom, "Front Door <cam@example.org>");
        settings_.SetText(SettingId::EmailTo, "ops+cam@example.net");
        settings_.SetText(SettingId::EmailSubject, "Motion");
        settings_.SetText(SettingId::EmailFilename, "webcam.jpg");
        // The test servers speak no TLS, and these tests pin the dialogue in the clear.
        settings_.SetNumber(SettingId::EmailSecurity, 0);
        settings_.SetText(SettingId::EmailBody, "Motion seen.");
    }
    ~EmailWorkerTest() override { worker_.reset(); }

    void StartServer(std::vector<std::string> options = {})
    {
        options.insert(options.begin(), {"--dir", dir_.Path()});
        server_ = std::make_unique<test::LocalServer>(test::NetScript("smtp_server.py"), options,
                                                      dir_.File("server.err"));
        ASSERT_TRUE(server_->Started()) << server_->Error();
        UseServer(server_->Port());
    }
    // "EmailServer" with the port: the worker reads it as host:port.
    void UseServer(std::uint16_t port)
    {
        settings_.SetText(SettingId::EmailServer, "127.0.0.1:" + std::to_string(port));
    }

    void StartWorker(std::uint32_t replyTimeoutMs = kWaitMs)
    {
        EmailWorker::Hooks hooks;
        hooks.status = [this](const std::string& text) {
            std::lock_guard lock(mutex_);
            if (text == kConnecting) {
                sendTicks_.push_back(now_);
                step_ = 0;
            } else if (text != kInitialising && !IsSendingText(text)) {
                step_ = 1000;  // the delivery ended
            }
            statuses_.push_back(text);
        };
        hooks.picture = [this] {
            ++pictures_;
            QImage picture(160, 120, QImage::Format_RGB32);
            picture.fill(QColor(200, 40, 90));
            return picture;
        };
        hooks.tick = [this] {
            const std::uint32_t now = now_ += step_;
            if (onTick_)
                onTick_(now);
            return now;
        };
        worker_ = std::make_unique<EmailWorker>(tree_, log_, std::move(hooks), 1);
        worker_->Client().SetReplyTimeoutMs(replyTimeoutMs);
        ASSERT_TRUE(worker_->StartDefault());
    }

    std::string NextEvent()
    {
        std::string line;
        return server_->ReadLine(&line, kWaitMs) ? line : "<no event>";
    }
    Texts Statuses()
    {
        std::lock_guard lock(mutex_);
        return statuses_;
    }
    bool Shown(const std::string& text)
    {
        const Texts texts = Statuses();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    std::vector<std::uint32_t> SendTicks()
    {
        std::lock_guard lock(mutex_);
        return sendTicks_;
    }
    Texts Logged(std::uint32_t severity)
    {
        Texts texts;
        for (const LogRecord& record : log_.Records()) {
            if ((record.severity & kSeverityMask) == severity)
                texts.push_back(record.title + ": " + record.message);
        }
        return texts;
    }

    test::TempDir dir_;
    ConfigTree tree_;
    Settings settings_{tree_};
    UserStore store_;
    EventLog log_{store_};
    std::unique_ptr<test::LocalServer> server_;

    std::mutex mutex_;
    Texts statuses_;
    std::vector<std::uint32_t> sendTicks_;
    std::atomic<std::uint32_t> now_{kStartTick};
    std::atomic<std::uint32_t> step_{1000};
    std::function<void(std::uint32_t)> onTick_;  // on the worker thread, before it reads settings
    std::atomic<int> pictures_{0};
    std::unique_ptr<EmailWorker> worker_;
};

// "EmailDelay" 90: each e-mail goes out at the first pass more than 90 s after the period began,
// the first one across the tick counter's wrap.
TEST_F(EmailWorkerTest, TimedEmailGoesOutEveryPeriod)
{
    settings_.SetNumber(SettingId::EmailSend, 1);
    settings_.SetNumber(SettingId::EmailDelay, 90);
    StartServer();
    StartWorker();
    ASSERT_EQ(NextEvent(), kMessage1);
    ASSERT_EQ(NextEvent(), "MESSAGE 2 cam@example.org ops+cam@example.net");
    worker_.reset();

    const std::vector<std::uint32_t> ticks = SendTicks();
    ASSERT_GE(ticks.size(), 2u);
    EXPECT_EQ(ticks[0] - kFirstPass, 91000u);
    EXPECT_EQ(ticks[1] - ticks[0], 91000u);
    EXPECT_EQ(Logged(kSeverityError), Texts{});
}

TEST_F(EmailWorkerTest, ChangedDelayRestartsTheCount)
{
    settings_.SetNumber(SettingId::EmailSend, 1);
    settings_.SetNumber(SettingId::EmailDelay, 90);
    onTick_ = [this](std::uint32_t now) {
        if (now == kFirstPass + 50000)
            settings_.SetNumber(SettingId::EmailDelay, 60);
    };
    StartServer();
    StartWorker();
    ASSERT_EQ(NextEvent(), kMessage1);
    worker_.reset();
    EXPECT_EQ(SendTicks().front() - kFirstPass, 50000u + 61000u);
}

// The e-mail as a mail program reads it: headers as the message builder makes them, the
// profile's Latin-1 subject and UTF-8 text with bare line ends intact, and the composed picture
// as a JPEG of its size.
TEST_F(EmailWorkerTest, MessageCarriesTheComposedPicture)
{
    settings_.SetText(SettingId::EmailSubject, "Bewegung an der T\xfcr");
    settings_.SetText(SettingId::EmailBody, "Motion seen.\n.\nT\xc3\xbcr offen");
    StartServer();
    StartWorker();
    worker_->SendNow();
    ASSERT_EQ(NextEvent(), kMessage1);
    ASSERT_TRUE(test::WaitUntil([&] { return Shown(kIdle); }, kWaitMs));
    Texts statuses = Statuses();
    ASSERT_GE(statuses.size(), 4u);
    EXPECT_EQ(statuses[0], kConnecting);
    EXPECT_EQ(statuses[1], kInitialising);
    // The last progress before the end: all of it, "Sending e-mail: 100% (n/n)".
    const std::string sent = statuses[statuses.size() - 2];
    const std::string length = std::to_string(worker_->Client().DataLength());
    EXPECT_EQ(sent, "Sending e-mail: 100% (" + length + "/" + length + ")");
    EXPECT_EQ(statuses.back(), kIdle);
    EXPECT_EQ(pictures_, 1);

    const test::MailParts mail = test::ReadMailParts(dir_.File("1.eml"));
    ASSERT_EQ(mail.error, "");
    EXPECT_EQ(mail.defects, Texts{});
    EXPECT_EQ(mail.HeaderNames(), (Texts{"From", "To", "Subject", "Date", "MIME-Version",
                                         "Content-Type", "X-Time-Zone", "X-Priority",
                                         "X-MIME-Encoder"}));
    EXPECT_THAT(mail.Header("From"), ::testing::HasSubstr("cam@example.org"));
    EXPECT_THAT(mail.Header("To"), ::testing::HasSubstr("ops+cam@example.net"));
    EXPECT_EQ(mail.Header("Subject"), "Bewegung an der T\xc3\xbcr");
    EXPECT_EQ(mail.Header("X-Priority"), "3");
    EXPECT_EQ(mail.Header("X-MIME-Encoder"), "Orvello MIME Encoder (www.orvello.example) 1.01");
    ASSERT_EQ(mail.parts.size(), 2u);
    EXPECT_EQ(mail.parts[0].type, "text/plain");
    EXPECT_EQ(mail.parts[0].charset, "utf-8");
    EXPECT_EQ(mail.parts[0].text, "Motion seen.\r\n.\r\nT\xc3\xbcr offen\r\n");
    EXPECT_EQ(mail.parts[1].type, "image/jpeg");
    EXPECT_EQ(mail.parts[1].fileName, "webcam.jpg");
    EXPECT_EQ(mail.parts[1].disposition, "attachment");
    EXPECT_EQ(test::JpegSize(mail.parts[1].data), std::make_pair(160, 120));
    EXPECT_EQ(mail.bareLineEnds, 0);
    EXPECT_LE(mail.longestLine, 998);
}

// A file name of no known type: the e-mail goes with its text alone, no picture is even taken,
// and nothing is reported.
TEST_F(EmailWorkerTest, GifNameSendsWithoutAttachment)
{
    settings_.SetText(SettingId::EmailFilename, "snapshot.gif");
    StartServer();
    StartWorker();
    worker_->SendNow();
    ASSERT_EQ(NextEvent(), kMessage1);
    EXPECT_EQ(pictures_, 0);
    EXPECT_EQ(log_.Records().size(), 0u);

    const test::MailParts mail = test::ReadMailParts(dir_.File("1.eml"));
    ASSERT_EQ(mail.parts.size(), 1u) << mail.error;
    EXPECT_EQ(mail.parts[0].text, "Motion seen.\r\n");
}

// The login settings are read for every e-mail: with login and "Base64 (LOGIN)" chosen the
// client greets with EHLO and logs in with AUTH LOGIN; with login switched off afterwards it
// greets with HELO and does not log in.
TEST_F(EmailWorkerTest, LoginSettingsChooseGreetingAndMechanism)
{
    settings_.SetNumber(SettingId::EmailLogin, 1);
    settings_.SetNumber(SettingId::EmailAuthDetect, 0);
    settings_.SetNumber(SettingId::EmailAuthType, 2);
    settings_.SetText(SettingId::EmailUsername, "cam");
    settings_.SetText(SettingId::EmailPassword, "secret");
    const std::map<std::string, std::vector<std::string>> script = {
        {"EHLO example.org", {"250-mail.test.example\r\n250 AUTH PLAIN LOGIN CRAM-MD5\r\n"}},
        {"AUTH LOGIN", {"334 VXNlcm5hbWU6\r\n"}},
        {Base64::EncodeLine("cam"), {"334 UGFzc3dvcmQ6\r\n"}},
        {Base64::EncodeLine("secret"), {"235 2.7.0 Authentication successful\r\n"}},
    };
    const Texts delivery = {"MAIL FROM:<cam@example.org>", "RCPT TO:<ops+cam@example.net>",
                            "DATA", "<message>", "QUIT"};
    test::ScriptedSmtpServer withLogin([&script](const std::string& line) {
        const auto found = script.find(line);
        return found != script.end() ? found->second : test::StandardReply(line);
    });
    UseServer(withLogin.Port());
    StartWorker();
    worker_->SendNow();
    ASSERT_TRUE(withLogin.WaitForEnd(kWaitMs));
    Texts expected = {"EHLO example.org", "AUTH LOGIN", Base64::EncodeLine("cam"),
                      Base64::EncodeLine("secret")};
    expected.insert(expected.end(), delivery.begin(), delivery.end());
    EXPECT_EQ(withLogin.Lines(), expected);
    ASSERT_TRUE(test::WaitUntil([&] { return Shown(kIdle); }, kWaitMs));

    settings_.SetNumber(SettingId::EmailLogin, 0);
    test::ScriptedSmtpServer withoutLogin(test::StandardReply);
    UseServer(withoutLogin.Port());
    worker_->SendNow();
    ASSERT_TRUE(withoutLogin.WaitForEnd(kWaitMs));
    expected = {"HELO example.org"};
    expected.insert(expected.end(), delivery.begin(), delivery.end());
    EXPECT_EQ(withoutLogin.Lines(), expected);
}

// A server that goes quiet in the middle of a delivery holds up that delivery alone: a request
// made meanwhile does nothing, the delivery ends at the reply deadline with the reason in the
// status pane and the event log, and the next request goes out.
TEST_F(EmailWorkerTest, QuietServerHoldsUpOnlyItsOwnDelivery)
{
    constexpr std::uint32_t kReplyTimeoutMs = 2000;
    const std::string noAnswer = NoAnswerText("e-mail server", kReplyTimeoutMs);
    StartServer({"--quiet-once"});
    StartWorker(kReplyTimeoutMs);
    worker_->SendNow();
    ASSERT_EQ(NextEvent(), "QUIET cam@example.org");
    worker_->SendNow();
    ASSERT_TRUE(test::WaitUntil([&] { return !worker_->SendNowRequested(); }, kWaitMs));
    EXPECT_FALSE(Shown(noAnswer)) << "the request did not come while the delivery ran";

    ASSERT_TRUE(test::WaitUntil([&] { return Shown(noAnswer); }, kWaitMs));
    worker_->SendNow();
    ASSERT_EQ(NextEvent(), kMessage1);
    ASSERT_TRUE(test::WaitUntil([&] { return Shown(kIdle); }, kWaitMs));

    Texts statuses = Statuses();
    statuses.erase(std::remove_if(statuses.begin(), statuses.end(), IsSendingText), statuses.end());
    EXPECT_EQ(statuses, (Texts{kConnecting, kInitialising, noAnswer, kConnecting, kInitialising,
                               kIdle}));
    EXPECT_EQ(Logged(kSeverityError), Texts{"SMTP (E-mail): " + noAnswer});
}

// The envelope holds the settings' addresses alone: an address in a display name or a comment
// gets no mail, and a value holding a line break sends nothing and says so once, naming the
// setting.
TEST_F(EmailWorkerTest, EnvelopeCarriesOnlyTheRealAddresses)
{
    const Texts refused = {"SMTP (E-mail): E-mail cannot be sent: the setting \"EmailTo\" holds "
                           "a line break"};
    settings_.SetText(SettingId::EmailFrom, "\"cam@home.test\" <cam@example.org>");
    settings_.SetText(SettingId::EmailTo, "ops+cam@example.net\r\nBcc: x@corp.test");
    StartServer();
    StartWorker();
    worker_->SendNow();
    ASSERT_TRUE(test::WaitUntil([&] { return Logged(kSeverityWarning) == refused; }, kWaitMs));

    settings_.SetText(SettingId::EmailTo, "\"boss@corp.test via cam\" <ops+cam@example.net>, "
                                          "Me (copy to other@corp.test) <me@example.test>");
    worker_->SendNow();
    // The first message the server sees: the refused value sent nothing.
    ASSERT_EQ(NextEvent(), "MESSAGE 1 cam@example.org ops+cam@example.net,me@example.test");
    worker_.reset();
    EXPECT_EQ(Logged(kSeverityWarning), refused);
    EXPECT_EQ(Logged(kSeverityError), Texts{});
    const std::string sent = test::ReadFile(dir_.File("1.eml"));
    EXPECT_NE(sent.find("To: <ops+cam@example.net>,\r\n\t<me@example.test>\r\n"), std::string::npos);
    EXPECT_NE(sent.find("From: <cam@example.org>\r\n"), std::string::npos);
    EXPECT_EQ(sent.find("corp.test"), std::string::npos);
    EXPECT_EQ(sent.find("home.test"), std::string::npos);
}

// Timed e-mail with nowhere to send to: one warning, then silence however many periods pass;
// a change of the settings that is still unusable warns once more.
TEST_F(EmailWorkerTest, UnusableSettingsWarnOncePerChange)
{
    step_ = 30000;
    settings_.SetNumber(SettingId::EmailSend, 1);
    settings_.SetNumber(SettingId::EmailDelay, 90);
    StartWorker();
    ASSERT_TRUE(test::WaitUntil([&] { return now_ - kStartTick > 600000; }, kWaitMs));
    worker_->SendNow();
    ASSERT_TRUE(test::WaitUntil([&] { return !worker_->SendNowRequested(); }, kWaitMs));
    settings_.SetText(SettingId::EmailTo, "ops at example.net");
    const std::uint32_t changed = now_;
    ASSERT_TRUE(test::WaitUntil([&] { return now_ - changed > 600000; }, kWaitMs));
    worker_.reset();

    EXPECT_EQ(Logged(kSeverityWarning),
              (Texts{"SMTP (E-mail): E-mail cannot be sent: no e-mail server",
                     "SMTP (E-mail): E-mail cannot be sent: no e-mail server, no recipient address"}));
    EXPECT_EQ(Statuses(), Texts{});
}

}  // namespace
}  // namespace stillwave
