// FTP and SMTP over TLS against real servers on loopback, with certificates the servers make at
// start (tests/net/test_certificates.py): the security settings, the certificate checks and
// what the servers saw.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "net/FtpWorker.h"
#include "net/LocalServer.h"
#include "net/SmtpTestSupport.h"
#include "net/SocketProbe.h"
#include "platform/UserStore.h"
#include "support/TempDir.h"
#include "support/Waiting.h"

namespace stillwave {
namespace {

namespace fs = std::filesystem;
using test::LocalServer;
using test::NetScript;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;
using ::testing::StartsWith;
using Lines = std::vector<std::string>;

constexpr int kWaitMs = 15000;

// A file that cannot be opened gives an empty list, the same as an empty file, so a missing record
// shows up as a failed comparison.
Lines ReadLines(const std::string& path)
{
    Lines lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Compares only the bits under kSeverityMask, so other bits set in a record's severity do not hide
// it. The result is empty when nothing matches, which lets a test check for "no warnings" with a
// plain comparison.
std::string LogText(const EventLog& log, std::uint32_t severity)
{
    std::string text;
    for (const LogRecord& record : log.Records()) {
        if ((record.severity & kSeverityMask) == severity)
            text += record.message + "\n";
    }
    return text;
}

class FtpTlsTest : public ::testing::Test {
protected:
    // Both paths are built from dir_, which is declared before them and so already exists here.
    // The user name and password must match the --user argument in StartServer, or no login
    // succeeds.
    FtpTlsTest() : home_(dir_.File("home")), certs_(dir_.File("certs"))
    {
        fs::create_directories(home_);
        fs::create_directories(certs_);
        worker_.SetConnectTimeoutMs(kWaitMs);
        worker_.Client().SetUserName("cam");
        worker_.Client().SetPassword("secret");
    }

    // A TLS server when `certKind` is given, else a plain one.
    void StartServer(const std::string& certKind = "", const std::string& certHost = "127.0.0.1",
                     const Lines& extra = {})
    {
        Lines args{"--home", home_, "--user", "cam:secret", "--record", record_};
        args.insert(args.end(), extra.begin(), extra.end());
        if (!certKind.empty())
            args.insert(args.end(), {"--tls-dir", certs_, "--cert-kind", certKind,
                                     "--cert-host", certHost});
        server_ = std::make_unique<LocalServer>(NetScript("ftp_server.py"), args,
                                                dir_.File("server.log"));
        ASSERT_TRUE(server_->Started()) << server_->Error();
    }
    std::string Trusted() const { return certs_ + "/trusted.pem"; }

    // Connecting is asynchronous: a false from worker_.Connect means it did not start, otherwise
    // this polls until the attempt is over. A timeout is recorded as a test failure, and the
    // return value still tells whether the login stands.
    bool Connect(FtpSecurity security, const std::string& trusted)
    {
        worker_.Client().SetSecurity(security, trusted);
        if (!worker_.Connect("127.0.0.1", server_->Port()))
            return false;
        EXPECT_TRUE(test::WaitUntil([&] { return !worker_.IsConnecting(); }, kWaitMs));
        return worker_.IsConnected();
    }
    // Returns true only if the job was accepted and ended as Done. The wait comes first because
    // LastJobResult is meant to describe this upload, not one still pending.
    bool Upload(const std::string& bytes, const std::string& remote)
    {
        if (!worker_.UploadBuffer(bytes.data(), static_cast<std::uint32_t>(bytes.size()), remote))
            return false;
        EXPECT_TRUE(test::WaitUntil([&] { return !worker_.JobPending(); }, kWaitMs));
        return worker_.LastJobResult().outcome == JobOutcome::Done;
    }
    Lines Recorded() const { return ReadLines(record_); }

    // Declared first and so destroyed last, after the server and worker that use files below it.
    test::TempDir dir_;
    const std::string home_;
    const std::string certs_;
    const std::string record_ = dir_.File("commands.txt");
    std::unique_ptr<LocalServer> server_;
    UserStore store_;
    mutable EventLog log_{store_};
    // Declared last so that it is destroyed first, while the log it points to still exists.
    FtpWorker worker_{&log_};
};

// Both TLS settings log in under TLS and protect every data connection; two uploads over the one
// kept connection show the data connections resume the control connection's session.
TEST_F(FtpTlsTest, UploadsUnderTlsWithProtectedDataConnections)
{
    for (const FtpSecurity security : {FtpSecurity::WhenOffered, FtpSecurity::Required}) {
        SCOPED_TRACE(static_cast<int>(security));
        StartServer("issued");
        ASSERT_TRUE(Connect(security, Trusted())) << LogText(log_, kSeverityError);
        EXPECT_TRUE(worker_.Client().TlsActive());
        // The sizes differ on purpose for the check below: 70000 bytes, then 13 under the same
        // remote name. The file equals the second text only if the upload replaced the first
        // content completely, with no tail left over.
        const std::string first(70000, 'x');
        const std::string second = "second upload";
        ASSERT_TRUE(Upload(first, "cam/one.jpg")) << LogText(log_, kSeverityError);
        ASSERT_TRUE(Upload(second, "cam/one.jpg")) << LogText(log_, kSeverityError);
        EXPECT_EQ(test::ReadFile(home_ + "/cam/one.jpg"), second);

        const Lines lines = Recorded();
        // The min keeps the end iterator in range when fewer than five lines were recorded; the
        // comparison then fails instead of reading past the end.
        const Lines opening(lines.begin(), lines.begin() + std::min<std::size_t>(5, lines.size()));
        // The order matters: the TLS commands must come before USER and PASS, so that the login is
        // not sent in the clear.
        EXPECT_EQ(opening, (Lines{"AUTH TLS", "PBSZ 0", "PROT P", "USER cam", "PASS secret"}));
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "DATA TLS"), 2);
        EXPECT_THAT(lines, Not(Contains("STOR PROT C")));
        EXPECT_EQ(LogText(log_, kSeverityWarning), "");
        worker_.Disconnect();
        server_.reset();
        // Without a fresh record, the data connections of this pass could be counted in the next
        // one, which also expects exactly 2.
        fs::remove(record_);
    }
}

// "When offered" logs in to a plain server in the clear and says so once; "required" never
// sends the user name to it.
TEST_F(FtpTlsTest, PlainServerIsUsedWithAWarningOrRefusedAsSet)
{
    StartServer();
    ASSERT_TRUE(Connect(FtpSecurity::WhenOffered, ""));
    EXPECT_FALSE(worker_.Client().TlsActive());
    EXPECT_THAT(LogText(log_, kSeverityWarning), HasSubstr("does not offer TLS"));
    ASSERT_TRUE(Upload("plain", "a.jpg"));
    worker_.Disconnect();

    // The same server keeps running, so the record is removed to leave only what the second
    // connect sends; the first one's USER line would break the exact comparison below.
    fs::remove(record_);
    EXPECT_FALSE(Connect(FtpSecurity::Required, ""));
    EXPECT_THAT(LogText(log_, kSeverityError), HasSubstr("does not offer TLS"));
    EXPECT_EQ(Recorded(), Lines{"AUTH TLS"});
    EXPECT_THAT(worker_.LastConnectFailure().text, HasSubstr("does not offer TLS"));
}

// A failed certificate check ends the connect with its reason and nothing is sent in the clear
// afterwards; the user's trusted PEM makes a server with its own certificate acceptable.
TEST_F(FtpTlsTest, CertificateChecksNameTheReason)
{
    // Each row isolates one cause. In the second, the authority is trusted and only the host name
    // differs from the address connected to; the two self-signed rows differ only in trust, which
    // turns a refusal into a login.
    const struct {
        const char* kind;
        const char* host;
        bool trust;
        const char* reason;  // empty: the login succeeds
    } cases[] = {
        {"issued", "127.0.0.1", false, "unknown authority"},
        {"issued", "cam.example.org", true, "for another host, not 127.0.0.1"},
        {"expired", "127.0.0.1", true, "has expired"},
        {"self-signed", "127.0.0.1", false, "unknown authority"},
        {"self-signed", "127.0.0.1", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.host);
        StartServer(c.kind, c.host);
        // WhenOffered is the setting that accepts a plain server, so it is the one that could fall
        // back to clear text. Using it here shows that a failed check does not lead to that
        // fallback.
        const bool loggedIn = Connect(FtpSecurity::WhenOffered, c.trust ? Trusted() : "");
        if (*c.reason == '\0') {
            EXPECT_TRUE(loggedIn) << LogText(log_, kSeverityError);
            EXPECT_TRUE(Upload("home server", "own.jpg"));
        } else {
            EXPECT_FALSE(loggedIn);
            EXPECT_THAT(worker_.LastConnectFailure().text, HasSubstr(c.reason));
            EXPECT_THAT(LogText(log_, kSeverityError), HasSubstr(c.reason));
            // Exactly one command: the server got no USER line after the failed check.
            EXPECT_EQ(Recorded(), Lines{"AUTH TLS"});
        }
        // Checked in every case, including the successful one, so the password must not leak into
        // an error text on either path.
        EXPECT_THAT(LogText(log_, kSeverityError), Not(HasSubstr("secret")));
        worker_.Disconnect();
        server_.reset();
        fs::remove(record_);
        // Two rows expect the same "unknown authority" text, so a message left from the first
        // could make the later one pass by mistake.
        log_.Clear();
    }
}

// The server connects as soon as it reads PORT, before STOR; the client hello goes out at once.
TEST_F(FtpTlsTest, ActiveModeDataConnectionRunsTlsToo)
{
    StartServer("issued");
    // Set before Connect, so the upload below uses a data connection that the server opens towards
    // the client.
    worker_.Client().SetPassive(false);
    ASSERT_TRUE(Connect(FtpSecurity::Required, Trusted()));
    ASSERT_TRUE(Upload(std::string(50000, 'a'), "active.jpg")) << LogText(log_, kSeverityError);
    EXPECT_EQ(test::ReadFile(home_ + "/active.jpg"), std::string(50000, 'a'));
    EXPECT_THAT(Recorded(), Contains("DATA TLS"));
}

// A data connection ends only once the server has ended it too. The server here sends a few
// bytes back while the upload is still on its way to it (as late TLS 1.3 session tickets come);
// a client that closes right after its last write leaves them unread, the system resets the
// connection, and the server keeps a prefix which it may take for the whole file.
TEST_F(FtpTlsTest, UploadsArriveWholeWhateverTheServerSendsBack)
{
    const struct {
        const char* certKind;  // empty: plain
        bool passive;
    } cases[] = {{"", true}, {"", false}, {"issued", true}, {"issued", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(*c.certKind ? "TLS" : "plain") +
                     (c.passive ? " passive" : " active"));
        StartServer(c.certKind, "127.0.0.1", {"--talk-back"});
        worker_.Client().SetPassive(c.passive);
        ASSERT_TRUE(*c.certKind ? Connect(FtpSecurity::Required, Trusted())
                                : Connect(FtpSecurity::Plain, ""))
            << LogText(log_, kSeverityError);
        for (char fill : {'a', 'b'}) {
            const std::string bytes(300000, fill);
            EXPECT_TRUE(Upload(bytes, "live.jpg")) << LogText(log_, kSeverityError);
            EXPECT_EQ(test::ReadFile(home_ + "/live.jpg").size(), bytes.size());
            EXPECT_TRUE(test::ReadFile(home_ + "/live.jpg") == bytes);
        }
        worker_.Disconnect();
        server_.reset();
        log_.Clear();
    }
}

// The same, many times over, against a server that sends nothing back but its session tickets.
TEST_F(FtpTlsTest, ManyUploadsArriveWholeInBothModes)
{
    StartServer("issued");
    for (const bool passive : {true, false}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        worker_.Client().SetPassive(passive);
        ASSERT_TRUE(Connect(FtpSecurity::Required, Trusted())) << LogText(log_, kSeverityError);
        for (int round = 0; round < 25; ++round) {
            std::string bytes(50000, '\0');
            for (std::size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<char>((i * 7 + round) & 0xFF);
            ASSERT_TRUE(Upload(bytes, "live.jpg")) << round << LogText(log_, kSeverityError);
            ASSERT_TRUE(test::ReadFile(home_ + "/live.jpg") == bytes) << "round " << round;
        }
        worker_.Disconnect();
    }
}

class SmtpTlsTest : public ::testing::Test {
protected:
    // Can be called again while a server is running: the new one is constructed first, and the
    // assignment then destroys the old one.
    void StartServer(Lines extra)
    {
        Lines args{"--dir", dir_.Path(), "--user", "cam:s3cret"};
        args.insert(args.end(), extra.begin(), extra.end());
        server_ = std::make_unique<LocalServer>(NetScript("smtp_server.py"), args,
                                                dir_.File("server.err"));
        ASSERT_TRUE(server_->Started()) << server_->Error();
    }
    // The TLS directory is the test's own directory, which is where Deliver looks for trusted.pem.
    Lines TlsServer(bool implicit)
    {
        Lines args{"--tls-dir", dir_.Path()};
        if (implicit)
            args.push_back("--implicit");
        return args;
    }
    // Returns true only for a delivery that ended in Done; a send that did not start, a timeout
    // and a Failed all give false. The && order also guards back(), because WaitForEnd returns
    // true only when at least one code was recorded.
    bool Deliver(EmailSecurity security, bool trust = true)
    {
        bench_.client.SetCredentials("cam", "s3cret");
        bench_.client.SetSecurity(security, trust ? dir_.File("trusted.pem") : "");
        return bench_.Start(server_->Port(), test::MakeMessage("a@x.org")) &&
               bench_.progress.WaitForEnd() &&
               bench_.progress.Codes().back() == SmtpProgress::Done;
    }
    // Reads until ReadLine has nothing more to give. The lines are kept only in the returned
    // vector, so a test that needs several checks on one delivery should store it or use a single
    // combined matcher.
    Lines Events()
    {
        Lines events;
        for (std::string line; server_->ReadLine(&line, 2000);)
            events.push_back(line);
        return events;
    }

    // Destruction runs from the bottom up: the client in bench_ goes first, then the server, then
    // the directory with its files.
    test::TempDir dir_;
    std::unique_ptr<LocalServer> server_;
    test::SmtpTestBench bench_;
};

TEST_F(SmtpTlsTest, DeliversOverStartTlsAndImplicitTls)
{
    // The flag has to agree with the setting: Implicit expects TLS from the first byte, while both
    // StartTls settings begin in the clear and upgrade.
    const struct {
        EmailSecurity security;
        bool implicit;
    } cases[] = {
        {EmailSecurity::StartTlsWhenOffered, false},
        {EmailSecurity::StartTlsRequired, false},
        {EmailSecurity::Implicit, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.security));
        StartServer(TlsServer(c.implicit));
        ASSERT_TRUE(Deliver(c.security)) << bench_.progress.Error();
        // The login came after TLS: aiosmtpd offers AUTH to the second EHLO as to the first.
        EXPECT_THAT(Events(), IsSupersetOf({"AUTH LOGIN cam ok", "SECURITY TLS",
                                            "MESSAGE 1 cam@example.org a@x.org"}));
        // The log is not cleared between passes, so this covers the earlier deliveries as well as
        // the current one.
        EXPECT_TRUE(bench_.LoggedErrors().empty());
        server_.reset();
    }
}

TEST_F(SmtpTlsTest, ServerWithoutStartTlsIsUsedInTheClearOnlyWhenOffered)
{
    StartServer({});
    ASSERT_TRUE(Deliver(EmailSecurity::StartTlsWhenOffered, false)) << bench_.progress.Error();
    EXPECT_THAT(Events(), Contains("MESSAGE 1 cam@example.org a@x.org"));
    std::string warnings = LogText(bench_.log, kSeverityWarning);
    EXPECT_THAT(warnings, HasSubstr("does not offer STARTTLS"));

    // False alone could also mean that the send did not start or timed out; the error text checked
    // next pins it to the missing STARTTLS.
    EXPECT_FALSE(Deliver(EmailSecurity::StartTlsRequired, false));
    EXPECT_THAT(bench_.progress.Error(), HasSubstr("does not offer STARTTLS"));
    // Refused before AUTH: the server saw no login and no message.
    EXPECT_THAT(Events(), Not(Contains(StartsWith("AUTH"))));
}

TEST_F(SmtpTlsTest, FailedCheckEndsTheDeliveryWithItsReason)
{
    StartServer(TlsServer(true));
    // Passing false gives an empty PEM path, so the server's certificate has no trusted authority
    // behind it.
    EXPECT_FALSE(Deliver(EmailSecurity::Implicit, false));
    EXPECT_THAT(bench_.progress.Error(), HasSubstr("unknown authority"));
    EXPECT_THAT(Events(), Not(Contains(StartsWith("AUTH"))));

    // Implicit TLS towards a server that talks in the clear.
    StartServer({});
    // Trust is on here, so the certificate setting is not what differs; the plain answer is. Start
    // cleared the earlier error, so the text below belongs to this delivery.
    EXPECT_FALSE(Deliver(EmailSecurity::Implicit));
    EXPECT_THAT(bench_.progress.Error(), HasSubstr("did not answer in TLS"));
}

}  // namespace
}  // namespace stillwave
