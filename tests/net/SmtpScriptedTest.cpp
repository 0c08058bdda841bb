// The client's dialogue against a scripted server that records every line it receives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/Base64.h"
#include "net/ScriptedSmtpServer.h"
#include "net/SmtpData.h"
#include "net/SmtpTestSupport.h"

namespace stillwave {
namespace {

using test::MakeMessage;
using test::ScriptedSmtpServer;
using test::StandardReply;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using Lines = std::vector<std::string>;
using Script = std::map<std::string, std::vector<std::string>>;

constexpr SmtpProgress kConnecting = SmtpProgress::Connecting;
constexpr SmtpProgress kInitialising = SmtpProgress::Initialising;
constexpr SmtpProgress kSending = SmtpProgress::Sending;
constexpr SmtpProgress kDone = SmtpProgress::Done;
constexpr SmtpProgress kFailed = SmtpProgress::Failed;

const std::string kEhloAll = "250-mail.test.example\r\n250-AUTH PLAIN LOGIN CRAM-MD5\r\n250 HELP\r\n";
const std::string kRefused = "535 5.7.8 Authentication credentials invalid\r\n";

// Replies from `script` where it has the line, else those of a willing server.
ScriptedSmtpServer::Responder Scripted(Script script)
{
    return [script = std::move(script)](const std::string& line) {
        const auto found = script.find(line);
        return found != script.end() ? found->second : StandardReply(line);
    };
}

std::string B64(const std::string& text)
{
    return Base64::EncodeLine(text);
}

Lines Delivery(const Lines& recipients)
{
    Lines lines{"MAIL FROM:<cam@example.org>"};
    for (const std::string& recipient : recipients)
        lines.push_back("RCPT TO:<" + recipient + ">");
    lines.insert(lines.end(), {"DATA", "<message>", "QUIT"});
    return lines;
}

Lines Join(Lines first, const Lines& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

class SmtpScriptedTest : public ::testing::Test {
protected:
    test::SmtpTestBench bench_;
};

TEST_F(SmtpScriptedTest, WithoutUserNameSpeaksHeloAndNamesEveryRecipient)
{
    ScriptedSmtpServer server(StandardReply);
    MimeMessage message = MakeMessage("a@x.org; b@y.org, Carol <c@z.org>",
                                      "Cam <cam@example.org>, other@example.org");
    ASSERT_TRUE(message.AddText("first line\r\n.starts with a dot\r\n..two dots"));
    ASSERT_TRUE(bench_.Start(server.Port(), message));
    ASSERT_TRUE(bench_.progress.WaitForEnd());
    ASSERT_TRUE(server.WaitForEnd());

    EXPECT_EQ(server.Lines(), Join({"HELO example.org"}, Delivery({"a@x.org", "b@y.org", "c@z.org"})));
    EXPECT_EQ(server.Message(), DotStuffMessage(message.Write()));
    EXPECT_THAT(server.Message(), HasSubstr("\r\n..starts with a dot\r\n...two dots\r\n"));
    const auto codes = bench_.progress.Codes();
    EXPECT_THAT(codes, ElementsAreArray({kConnecting, kInitialising, kSending, kDone}));
    EXPECT_FALSE(bench_.progress.BusyAtEnd());
    EXPECT_EQ(bench_.client.DataPosition(), bench_.client.DataLength());
    EXPECT_TRUE(bench_.LoggedErrors().empty());
}

// The same client delivers again; a greeting domain cannot carry a second command.
TEST_F(SmtpScriptedTest, DeliversAgainWithTheGivenGreetingDomain)
{
    const MimeMessage message = MakeMessage("a@x.org");
    for (const char* domain : {"cam.example.net", "evil.example\r\nRSET"}) {
        ScriptedSmtpServer server(StandardReply);
        ASSERT_TRUE(bench_.Start(server.Port(), message, domain));
        ASSERT_TRUE(bench_.progress.WaitForEnd());
        ASSERT_TRUE(server.WaitForEnd());
        const std::string helo = domain[0] == 'c' ? "HELO cam.example.net" : "HELO evil.example";
        EXPECT_EQ(server.Lines(), Join({helo}, Delivery({"a@x.org"})));
    }
}

TEST_F(SmtpScriptedTest, PicksTheMechanismFromTheEhloReply)
{
    const std::string cramChallenge = "PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+";
    const std::string cramAnswer = "dGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw";
    const Script common = {
        {"AUTH LOGIN", {"334 VXNlcm5hbWU6\r\n"}},
        {B64("tim"), {"334 UGFzc3dvcmQ6\r\n"}},
        {"AUTH PLAIN", {"334 \r\n"}},
        {"AUTH CRAM-MD5", {"334 " + cramChallenge + "\r\n"}},
    };
    const struct {
        const char* authLine;
        bool autoDetect;
        SmtpAuthMethod method;
        Lines login;
    } cases[] = {
        {"AUTH LOGIN PLAIN", true, SmtpAuthMethod::CramMd5,
         {"AUTH LOGIN", B64("tim"), B64("tanstaaftanstaaf")}},
        {"AUTH CRAM-MD5 LOGIN", true, SmtpAuthMethod::CramMd5, {"AUTH CRAM-MD5", cramAnswer}},
        {"AUTH DIGEST-MD5", true, SmtpAuthMethod::CramMd5, {"AUTH CRAM-MD5", cramAnswer}},
        {"AUTH=PLAIN", true, SmtpAuthMethod::CramMd5,
         {"AUTH PLAIN", B64(std::string("\0tim\0tanstaaftanstaaf", 21))}},
        {"AUTH CRAM-MD5 LOGIN", false, SmtpAuthMethod::Login,
         {"AUTH LOGIN", B64("tim"), B64("tanstaaftanstaaf")}},
    };
    bench_.client.SetCredentials("tim", "tanstaaftanstaaf");
    const MimeMessage message = MakeMessage("a@x.org");
    for (const auto& c : cases) {
        Script script = common;
        script["EHLO example.org"] = {"250-mail.test.example\r\n250-" + std::string(c.authLine) +
                                      "\r\n250 HELP\r\n"};
        ScriptedSmtpServer server(Scripted(script));
        bench_.client.SetAuthentication(c.autoDetect, c.method);
        ASSERT_TRUE(bench_.Start(server.Port(), message));
        ASSERT_TRUE(bench_.progress.WaitForEnd()) << c.authLine;
        ASSERT_TRUE(server.WaitForEnd());
        EXPECT_EQ(server.Lines(), Join(Join({"EHLO example.org"}, c.login), Delivery({"a@x.org"})))
            << c.authLine;
    }
    EXPECT_TRUE(bench_.LoggedErrors().empty());
}

// Where EHLO offers PIPELINING the envelope goes out as one group, without waiting for the
// reply to MAIL FROM, and the replies are then taken in turn; elsewhere each command waits for
// the reply to the one before.
TEST_F(SmtpScriptedTest, EnvelopeGoesOutAsOneGroupWhereTheServerOffersPipelining)
{
    const Lines login{"EHLO example.org", "AUTH LOGIN", B64("cam"), B64("pw")};
    const Lines recipients{"a@x.org", "b@y.org"};
    const Lines group{"MAIL FROM:<cam@example.org>", "RCPT TO:<a@x.org>", "RCPT TO:<b@y.org>",
                      "DATA"};
    const struct {
        const char* name;
        bool offered;
        Script silent;  // left unanswered (and all after it)
        Lines lines;
        JobOutcome outcome;
    } cases[] = {
        {"offered", true, {}, Join(login, Delivery(recipients)), JobOutcome::Done},
        {"offered, MAIL unanswered", true, {{"MAIL FROM:<cam@example.org>", {}}},
         Join(login, group), JobOutcome::Failed},
        {"not offered, MAIL unanswered", false, {{"MAIL FROM:<cam@example.org>", {}}},
         Join(login, {"MAIL FROM:<cam@example.org>"}), JobOutcome::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Script script = c.silent;
        script["EHLO example.org"] = {std::string("250-mail.test.example\r\n") +
                                      (c.offered ? "250-PIPELINING\r\n" : "") +
                                      "250 AUTH LOGIN\r\n"};
        script["AUTH LOGIN"] = {"334 VXNlcm5hbWU6\r\n"};
        script[B64("cam")] = {"334 UGFzc3dvcmQ6\r\n"};
        test::SmtpTestBench bench;
        bench.client.SetReplyTimeoutMs(200);
        bench.client.SetCredentials("cam", "pw");
        ScriptedSmtpServer server(Scripted(script));
        ASSERT_TRUE(bench.Start(server.Port(), MakeMessage("a@x.org, b@y.org")));
        ASSERT_TRUE(bench.progress.WaitForEnd());
        ASSERT_TRUE(server.WaitForEnd());
        EXPECT_EQ(server.Lines(), c.lines);
        EXPECT_EQ(bench.progress.ResultAtEnd().outcome, c.outcome);
    }
}

// Replies split over several reads still count once: a two-line greeting, an EHLO reply whose
// AUTH line comes later.
TEST_F(SmtpScriptedTest, RepliesSplitOverReadsAreTakenWhole)
{
    ScriptedSmtpServer::Options options;
    options.greeting = {"220-mail.test.example\r\n", "220 ESMTP ready\r\n"};
    ScriptedSmtpServer server(
        Scripted({{"EHLO example.org",
                   {"250-mail.test.example\r\n", "250-AUTH LOGIN\r\n250 HELP\r\n"}},
                  {"AUTH LOGIN", {"334 VXNlcm5hbWU6\r\n"}},
                  {B64("cam"), {"334 UGFzc3dvcmQ6\r\n"}}}),
        options);
    bench_.client.SetCredentials("cam", "pw");
    ASSERT_TRUE(bench_.Start(server.Port(), MakeMessage("a@x.org")));
    ASSERT_TRUE(bench_.progress.WaitForEnd());
    ASSERT_TRUE(server.WaitForEnd());
    EXPECT_EQ(server.Lines(),
              Join({"EHLO example.org", "AUTH LOGIN", B64("cam"), B64("pw")}, Delivery({"a@x.org"})));
    EXPECT_THAT(bench_.progress.Codes(),
                ElementsAreArray({kConnecting, kInitialising, kSending, kDone}));
}

// Every refusal ends the delivery with report 5, the reason readable and logged, the connection
// closed; none leaves the client waiting.
TEST_F(SmtpScriptedTest, FailuresEndTheDelivery)
{
    const std::string user = B64("cam");
    const std::string password = B64("pw");
    const struct {
        const char* name;
        Script script;
        std::vector<std::string> greeting;
        bool login;
        bool autoDetect;
        Lines lines;
        std::string error;
    } cases[] = {
        {"recipient refused",
         {{"RCPT TO:<b@y.org>", {"550 5.1.1 <b@y.org>: Recipient address rejected\r\n"}}},
         {},
         false,
         true,
         {"HELO example.org", "MAIL FROM:<cam@example.org>", "RCPT TO:<a@x.org>",
          "RCPT TO:<b@y.org>"},
         "550 5.1.1 <b@y.org>: Recipient address rejected"},
        {"message refused",
         {{"<message>", {"554 5.7.1 Message rejected\r\n"}}},
         {},
         false,
         true,
         {"HELO example.org", "MAIL FROM:<cam@example.org>", "RCPT TO:<a@x.org>",
          "RCPT TO:<b@y.org>", "RCPT TO:<c@z.org>", "DATA", "<message>"},
         "554 5.7.1 Message rejected"},
        {"no service", {}, {"554 No SMTP service here\r\n"}, false, true, {},
         "554 No SMTP service here"},
        {"server hangs up",
         {{"MAIL FROM:<cam@example.org>", {"<hang up>"}}},
         {},
         false,
         true,
         {"HELO example.org", "MAIL FROM:<cam@example.org>"},
         "The e-mail server closed the connection"},
        {"no AUTH offered",
         {{"EHLO example.org", {"250-mail.test.example\r\n250 PIPELINING\r\n"}}},
         {},
         true,
         true,
         {"EHLO example.org"},
         "The e-mail server does not offer a login (no AUTH in its reply to EHLO)"},
        {"login refused, method fixed",
         {{"EHLO example.org", {kEhloAll}},
          {"AUTH LOGIN", {"334 VXNlcm5hbWU6\r\n"}},
          {user, {"334 UGFzc3dvcmQ6\r\n"}},
          {password, {kRefused}}},
         {},
         true,
         false,
         {"EHLO example.org", "AUTH LOGIN", user, password},
         "Login refused by the e-mail server: 535 5.7.8 Authentication credentials invalid"},
        {"every mechanism refused",
         {{"EHLO example.org", {kEhloAll}},
          {"AUTH CRAM-MD5", {kRefused}},
          {"AUTH LOGIN", {kRefused}},
          {"AUTH PLAIN", {kRefused}}},
         {},
         true,
         true,
         {"EHLO example.org", "AUTH CRAM-MD5", "EHLO example.org", "AUTH LOGIN",
          "EHLO example.org", "AUTH PLAIN"},
         "Login refused by the e-mail server: 535 5.7.8 Authentication credentials invalid"},
    };
    const MimeMessage message = MakeMessage("a@x.org; b@y.org; c@z.org");
    for (const auto& c : cases) {
        test::SmtpTestBench bench;
        ScriptedSmtpServer::Options options;
        if (!c.greeting.empty())
            options.greeting = c.greeting;
        ScriptedSmtpServer server(Scripted(c.script), options);
        bench.client.SetCredentials(c.login ? "cam" : "", "pw");
        bench.client.SetAuthentication(c.autoDetect, SmtpAuthMethod::Login);
        ASSERT_TRUE(bench.Start(server.Port(), message)) << c.name;
        ASSERT_TRUE(bench.progress.WaitForEnd()) << c.name;
        ASSERT_TRUE(server.WaitForEnd()) << c.name;  // the client hung up

        EXPECT_EQ(server.Lines(), c.lines) << c.name;
        EXPECT_EQ(bench.progress.Codes().back(), kFailed) << c.name;
        EXPECT_EQ(bench.progress.Error(), c.error) << c.name;
        EXPECT_FALSE(bench.progress.BusyAtEnd()) << c.name;
        EXPECT_EQ(bench.LoggedErrors(), Lines{c.error}) << c.name;
    }
}

// A server that stops answering ends the delivery at the reply deadline, the connection closed
// and the result final before the report; silence after QUIT does not undo a delivered message.
TEST_F(SmtpScriptedTest, SilentServerEndsTheDeliveryAtTheReplyDeadline)
{
    const std::string noAnswer = "The e-mail server did not answer within 0.2 seconds";
    const Lines uptoMail{"HELO example.org", "MAIL FROM:<cam@example.org>"};
    const struct {
        const char* name;
        Script silentAfter;  // lines the server leaves unanswered (and all after them)
        bool greets;
        Lines lines;
        JobOutcome outcome;
    } cases[] = {
        {"no greeting", {}, false, {}, JobOutcome::Failed},
        {"silent after MAIL", {{"MAIL FROM:<cam@example.org>", {}}}, true, uptoMail,
         JobOutcome::Failed},
        {"silent after the message", {{"<message>", {}}}, true,
         Join(uptoMail, {"RCPT TO:<a@x.org>", "DATA", "<message>"}), JobOutcome::Failed},
        {"silent after QUIT", {{"QUIT", {}}}, true, Join({"HELO example.org"}, Delivery({"a@x.org"})),
         JobOutcome::Done},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::SmtpTestBench bench;
        bench.client.SetReplyTimeoutMs(200);
        ScriptedSmtpServer::Options options;
        if (!c.greets)
            options.greeting.clear();
        ScriptedSmtpServer server(Scripted(c.silentAfter), options);
        ASSERT_TRUE(bench.Start(server.Port(), MakeMessage("a@x.org")));
        ASSERT_TRUE(bench.progress.WaitForEnd());
        ASSERT_TRUE(server.WaitForEnd());  // the client hung up

        EXPECT_EQ(server.Lines(), c.lines);
        EXPECT_FALSE(bench.progress.BusyAtEnd());
        const JobResult result = bench.progress.ResultAtEnd();
        EXPECT_EQ(result.outcome, c.outcome);
        if (c.outcome == JobOutcome::Failed) {
            EXPECT_EQ(bench.progress.Codes().back(), kFailed);
            EXPECT_EQ(result.reason, noAnswer);
            EXPECT_EQ(bench.LoggedErrors(), Lines{noAnswer});
        } else {
            EXPECT_EQ(bench.progress.Codes().back(), kDone);
            EXPECT_TRUE(bench.LoggedErrors().empty());
        }
    }
}

// The owner's Close abandons a delivery that is waiting for the server; that is nothing to report
// or to log.
TEST_F(SmtpScriptedTest, CloseAbandonsAWaitingDelivery)
{
    ScriptedSmtpServer server(Scripted({{"MAIL FROM:<cam@example.org>", {}}}));
    ASSERT_TRUE(bench_.Start(server.Port(), MakeMessage("a@x.org")));
    ASSERT_TRUE(test::WaitUntil([&] { return server.Lines().size() == 2; }));
    bench_.client.Close();
    EXPECT_EQ(bench_.client.Result().outcome, JobOutcome::Abandoned);
    ASSERT_TRUE(server.WaitForEnd());
    EXPECT_THAT(bench_.progress.Codes(), ElementsAreArray({kConnecting, kInitialising}));
    EXPECT_TRUE(bench_.LoggedErrors().empty());
}

TEST_F(SmtpScriptedTest, RefusesWhatItCannotStart)
{
    MimeMessage noRecipient = MakeMessage("nobody");
    MimeMessage noSender = MakeMessage("a@x.org", "");
    EXPECT_FALSE(bench_.Start(test::UnusedPort(), noRecipient));
    EXPECT_FALSE(bench_.Start(test::UnusedPort(), noSender));
    EXPECT_FALSE(bench_.client.Send(MakeMessage("a@x.org"), {}, "", nullptr, 0));
    EXPECT_TRUE(bench_.progress.Codes().empty());

    // Nothing listens: the refusal ends the delivery instead of leaving it "connecting".
    const bool started = bench_.Start(test::UnusedPort(), MakeMessage("a@x.org"));
    ASSERT_TRUE(bench_.progress.WaitForEnd());
    EXPECT_THAT(bench_.progress.Codes(), ElementsAreArray({kConnecting, kFailed}));
    EXPECT_THAT(bench_.progress.Error(), HasSubstr("Unable to connect to the e-mail server"));
    EXPECT_EQ(bench_.LoggedErrors().size(), 1u) << "started: " << started;
}

// A message bigger than the socket takes at once (the server reads nothing for a while) goes out
// over several writable notifications, reported after each batch, and arrives whole.
TEST_F(SmtpScriptedTest, LargeMessageGoesOutInBatches)
{
    ScriptedSmtpServer::Options options;
    options.receiveBufferBytes = 16384;
    options.messageReadDelayMs = 300;
    ScriptedSmtpServer server(StandardReply, options);
    MimeMessage message = MakeMessage("a@x.org");
    std::string picture(4 << 20, '\0');  // well past what loopback buffers take
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<char>(i * 131 + i / 977);
    ASSERT_TRUE(message.AddAttachment("cam.jpg", picture.data(), picture.size()));

    ASSERT_TRUE(bench_.Start(server.Port(), message));
    ASSERT_TRUE(bench_.progress.WaitForEnd(20000));
    ASSERT_TRUE(server.WaitForEnd());
    EXPECT_EQ(server.Message(), DotStuffMessage(message.Write()));
    const auto codes = bench_.progress.Codes();
    EXPECT_GT(std::count(codes.begin(), codes.end(), kSending), 1);
    EXPECT_EQ(codes.back(), kDone);
    EXPECT_EQ(bench_.client.DataPosition(), bench_.client.DataLength());
}

}  // namespace
}  // namespace stillwave
