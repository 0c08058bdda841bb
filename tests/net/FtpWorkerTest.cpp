#include "net/FtpWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "net/LocalServer.h"
#include "net/SocketProbe.h"
#include "platform/UserStore.h"
#include "support/TempDir.h"

namespace stillwave {
namespace {

namespace fs = std::filesystem;
using test::LocalServer;
using test::NetScript;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using Commands = std::vector<std::string>;

constexpr int kWaitMs = 15000;  // bound of every wait: generous for sanitizer builds

bool WaitUntil(const std::function<bool()>& ready, int timeoutMs = kWaitMs)
{
    return test::WaitUntil(ready, timeoutMs);
}

std::string Pattern(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + seed) & 0xFF);
    return bytes;
}

// Commands a fresh connection sends after the login, for an upload of `remote`.
Commands Login()
{
    return {"USER cam", "PASS secret"};
}

Commands Transfer(const std::string& name, const std::string& dataCommand = "PASV")
{
    return {"DELE tmp_" + name, "TYPE I",      dataCommand,     "STOR tmp_" + name,
            "DELE " + name,     "RNFR tmp_" + name, "RNTO " + name};
}

Commands Join(Commands head, const Commands& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Records the reports, and whether the worker still had a job pending when each one came: the
// end of an upload must reach the window before the job stops being pending, or an owner that
// saw the job end could already have destroyed the window.
class RecordingProgressWindow : public FtpProgressWindow {
public:
    explicit RecordingProgressWindow(const FtpWorker& worker) : worker_(worker) {}
    void SendProgressMessage(std::uint32_t message, std::uint32_t kind,
                             std::uint32_t detail) override
    {
        const bool pending = worker_.JobPending();
        std::lock_guard lock(mutex_);
        reports_.push_back({message, kind, detail});
        pending_.push_back(pending);
    }
    std::vector<std::array<std::uint32_t, 3>> Reports()
    {
        std::lock_guard lock(mutex_);
        return reports_;
    }
    std::vector<bool> PendingAtReports()
    {
        std::lock_guard lock(mutex_);
        return pending_;
    }

private:
    const FtpWorker& worker_;
    std::mutex mutex_;
    std::vector<std::array<std::uint32_t, 3>> reports_;
    std::vector<bool> pending_;
};

class FtpWorkerTest : public ::testing::Test {
protected:
    FtpWorkerTest() : home_(dir_.File("home")), record_(dir_.File("commands.txt"))
    {
        fs::create_directories(home_);
        worker_.SetConnectTimeoutMs(kWaitMs);
    }

    void StartServer(const std::string& script, std::vector<std::string> args)
    {
        args.insert(args.end(), {"--record", record_});
        server_ = std::make_unique<LocalServer>(NetScript(script), args, dir_.File("server.log"));
        ASSERT_TRUE(server_->Started()) << server_->Error();
    }
    void StartFtpServer(std::vector<std::string> extra = {})
    {
        std::vector<std::string> args{"--home", home_, "--user", "cam:secret",
                                      "--readonly", "viewer:view"};
        args.insert(args.end(), extra.begin(), extra.end());
        StartServer("ftp_server.py", args);
    }

    // Connects and waits for the outcome; true when logged in.
    bool ConnectAs(const std::string& user, const std::string& password,
                   const std::string& host = "127.0.0.1", std::uint16_t port = 0)
    {
        worker_.Client().SetUserName(user);
        worker_.Client().SetPassword(password);
        if (!worker_.Connect(host, port ? port : server_->Port()))
            return false;
        EXPECT_TRUE(WaitUntil([&] { return !worker_.IsConnecting(); }));
        return worker_.IsConnected();
    }
    void Upload(const std::string& bytes, const std::string& remote)
    {
        ASSERT_TRUE(worker_.UploadBuffer(bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                                         remote));
        ASSERT_TRUE(WaitUntil([&] { return !worker_.JobPending(); }));
    }

    Commands RecordedCommands() const
    {
        Commands lines;
        std::ifstream in(record_);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    void ClearCommands() { WriteFile(record_, ""); }

    bool Logged(std::uint32_t severity, const std::string& message) const
    {
        for (const auto& record : log_.Records()) {
            if (record.title == "FTP" && (record.severity & kSeverityMask) == severity &&
                record.message.find(message) != std::string::npos)
                return true;
        }
        return false;
    }
    std::string LogText() const
    {
        std::string text;
        for (const auto& record : log_.Records())
            text += record.title + ": " + record.message + "\n";
        return text;
    }

    TempDir dir_;
    const std::string home_;
    const std::string record_;
    std::unique_ptr<LocalServer> server_;
    UserStore store_;
    mutable EventLog log_{store_};
    FtpWorker worker_{&log_};
};

TEST_F(FtpWorkerTest, FreshConnectionEntersTheDirectoryThenStoresUnderATemporaryName)
{
    struct Case {
        const char* remote;
        const char* existingDirectory;  // null: none
        Commands directoryCommands;
        const char* landsAt;
    };
    const Case cases[] = {
        {"cam/live.jpg", nullptr, {"MKD cam", "CWD cam"}, "cam/live.jpg"},
        {"cam/live.jpg", "cam", {"MKD cam", "CWD cam"}, "cam/live.jpg"},  // MKD answered 550
        {"/live.jpg", nullptr, {}, "live.jpg"},
        {"live.jpg", nullptr, {}, "live.jpg"},
        {"a/live.jpg", "a", {"CWD a"}, "a/live.jpg"},
    };
    StartFtpServer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remote);
        fs::remove_all(home_);
        fs::create_directories(home_);
        if (c.existingDirectory)
            fs::create_directories(home_ + "/" + c.existingDirectory);
        ClearCommands();
        ASSERT_TRUE(ConnectAs("cam", "secret")) << LogText();
        const std::string bytes = Pattern(5000, 7);
        Upload(bytes, c.remote);
        EXPECT_EQ(RecordedCommands(),
                  Join(Join(Login(), c.directoryCommands), Transfer("live.jpg")));
        EXPECT_EQ(ReadFile(home_ + "/" + c.landsAt), bytes);
        EXPECT_FALSE(fs::exists(fs::path(home_ + "/" + c.landsAt).parent_path() / "tmp_live.jpg"));
        EXPECT_TRUE(worker_.IsConnected());
    }
    EXPECT_FALSE(Logged(kSeverityError, "")) << LogText();
}

TEST_F(FtpWorkerTest, SecondUploadOnTheConnectionStartsAtDeleAndReplacesTheFile)
{
    StartFtpServer();
    RecordingProgressWindow window(worker_);
    worker_.Client().SetProgressWindow(&window, 1125);
    ASSERT_TRUE(ConnectAs("cam", "secret")) << LogText();
    Upload(Pattern(3000, 1), "cam/live.jpg");
    EXPECT_EQ(worker_.LastJobResult().outcome, JobOutcome::Done);

    // From a file this time, of a size that is no multiple of the chunk size.
    const std::string bytes = Pattern(70001, 2);
    const std::string local = dir_.File("picture.jpg");
    WriteFile(local, bytes);
    ClearCommands();
    ASSERT_TRUE(worker_.UploadFile(local, "cam/live.jpg"));
    EXPECT_FALSE(worker_.UploadBuffer(bytes.data(), 1, "other.jpg"));  // one job at a time
    ASSERT_TRUE(WaitUntil([&] { return !worker_.JobPending(); }));

    EXPECT_EQ(RecordedCommands(), Transfer("live.jpg"));
    EXPECT_EQ(ReadFile(home_ + "/cam/live.jpg"), bytes);
    using Report = std::array<std::uint32_t, 3>;
    EXPECT_EQ(window.Reports(),
              (std::vector<Report>{{1125, 1, 3}, {1125, 2, 0}, {1125, 2, 0}}));
    EXPECT_EQ(window.PendingAtReports(), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(worker_.LastJobResult().outcome, JobOutcome::Done);
}

TEST_F(FtpWorkerTest, ActiveModeAcceptsTheDataConnectionOnlyFromTheServer)
{
    StartFtpServer({"--intruder"});
    const std::uint16_t dataPort = test::UnusedPort();
    worker_.Client().SetPassive(false);
    worker_.Client().SetActiveDataPort(dataPort);
    ASSERT_TRUE(ConnectAs("cam", "secret")) << LogText();
    const std::string local = dir_.File("picture.jpg");
    const std::string bytes = Pattern(100000, 3);
    WriteFile(local, bytes);
    ASSERT_TRUE(worker_.UploadFile(local, "live.jpg"));
    ASSERT_TRUE(WaitUntil([&] { return !worker_.JobPending(); }));

    char port[64];
    std::snprintf(port, sizeof port, "PORT 127,0,0,1,%u,%u", dataPort >> 8, dataPort & 0xFF);
    Commands transfer = Transfer("live.jpg", port);
    transfer.insert(transfer.begin() + 3, "INTRUDER closed");
    EXPECT_EQ(RecordedCommands(), Join(Login(), transfer));
    EXPECT_EQ(ReadFile(home_ + "/live.jpg"), bytes);

    // The data port is free again for the next upload.
    const std::string second = Pattern(2000, 4);
    Upload(second, "live.jpg");
    EXPECT_EQ(ReadFile(home_ + "/live.jpg"), second);
    EXPECT_TRUE(worker_.IsConnected()) << LogText();
}

TEST_F(FtpWorkerTest, PassiveReplyNamingAForeignAddressStillUsesTheServersAddress)
{
    StartFtpServer({"--masquerade", "10.255.255.1"});
    ASSERT_TRUE(ConnectAs("cam", "secret")) << LogText();
    const std::string bytes = Pattern(4096, 5);
    Upload(bytes, "live.jpg");
    EXPECT_EQ(ReadFile(home_ + "/live.jpg"), bytes);
    EXPECT_TRUE(worker_.IsConnected()) << LogText();
}

TEST_F(FtpWorkerTest, WrongPasswordIsLoggedByCodeAndNoPasswordIsEverLogged)
{
    StartFtpServer();
    EXPECT_FALSE(ConnectAs("cam", "wrong-password"));
    ASSERT_TRUE(WaitUntil([&] { return Logged(kSeverityError, "Error Code: 86"); })) << LogText();
    EXPECT_TRUE(Logged(kSeverityError, "Error Code: 86\r\nUnknown Winsock error"));
    EXPECT_FALSE(worker_.IsConnecting());
    // The refusal, not the time-out that the wait for a login still runs into afterwards.
    EXPECT_EQ(worker_.LastConnectFailure().code, 86);
    EXPECT_EQ(LogText().find("wrong-password"), std::string::npos);
    EXPECT_EQ(LogText().find("secret"), std::string::npos);
}

TEST_F(FtpWorkerTest, RefusedStoreLogsTheServersReplyEndsTheJobAndDisconnects)
{
    StartFtpServer();
    ASSERT_TRUE(ConnectAs("viewer", "view")) << LogText();
    Upload(Pattern(1000, 6), "live.jpg");
    EXPECT_FALSE(worker_.IsConnected());  // already settled when the job ended
    const JobResult result = worker_.LastJobResult();
    EXPECT_EQ(result.outcome, JobOutcome::Failed);
    EXPECT_EQ(result.reason.rfind("550 ", 0), 0u) << result.reason;
    EXPECT_TRUE(Logged(kSeverityError, "550 ")) << LogText();
    EXPECT_FALSE(Logged(kSeverityError, "Error Code")) << LogText();  // no invented cause
    EXPECT_FALSE(fs::exists(home_ + "/live.jpg"));
    const Commands commands = RecordedCommands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), "STOR tmp_live.jpg");
}

TEST_F(FtpWorkerTest, ServerDroppingTheSessionMidTransferEndsTheJobWithoutRenaming)
{
    StartFtpServer({"--drop-after", "4096"});
    ASSERT_TRUE(ConnectAs("cam", "secret")) << LogText();
    Upload(Pattern(400000, 8), "live.jpg");
    EXPECT_TRUE(WaitUntil([&] { return !worker_.IsConnected(); }));
    EXPECT_FALSE(fs::exists(home_ + "/live.jpg"));
    for (const auto& command : RecordedCommands())
        EXPECT_NE(command.rfind("RNFR", 0), 0u) << command;
}

// A server that logs the client in and then goes quiet. The kept connection is not dropped while
// nothing is due; the upload ends at the reply deadline as failed, the reason logged and the
// connection already closed when the job stops being pending.
TEST_F(FtpWorkerTest, SilentServerEndsTheJobAtTheReplyDeadline)
{
    const std::string noAnswer = "The server did not answer within 0.2 seconds";
    StartServer("scripted_ftp_server.py", {"--reply", "DELE=<silence>"});
    worker_.Client().SetReplyTimeoutMs(200);
    ASSERT_TRUE(ConnectAs("cam", "secret")) << LogText();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // three deadlines, idle
    ASSERT_TRUE(worker_.IsConnected()) << LogText();

    Upload(Pattern(1000, 9), "live.jpg");
    EXPECT_FALSE(worker_.IsConnected());
    const JobResult result = worker_.LastJobResult();
    EXPECT_EQ(result.outcome, JobOutcome::Failed);
    EXPECT_EQ(result.reason, noAnswer);
    EXPECT_TRUE(Logged(kSeverityError, noAnswer)) << LogText();
    EXPECT_EQ(RecordedCommands(), Join(Login(), {"DELE tmp_live.jpg"}));
}

// A job the owner ends by disconnecting is abandoned, which is nothing to log.
TEST_F(FtpWorkerTest, DisconnectAbandonsThePendingJob)
{
    StartServer("scripted_ftp_server.py", {"--reply", "DELE=<silence>"});
    ASSERT_TRUE(ConnectAs("cam", "secret")) << LogText();
    const std::string bytes = Pattern(1000, 10);
    ASSERT_TRUE(worker_.UploadBuffer(bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                                     "live.jpg"));
    ASSERT_TRUE(WaitUntil([&] { return RecordedCommands().size() == 3; }));  // DELE is out
    worker_.Disconnect();
    EXPECT_FALSE(worker_.JobPending());
    EXPECT_EQ(worker_.LastJobResult().outcome, JobOutcome::Abandoned);
    EXPECT_FALSE(Logged(kSeverityError, "")) << LogText();
}

TEST_F(FtpWorkerTest, LoginRepliesOfAScriptedServer)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool loggedIn;
        const char* logged;  // error message expected, or null
        Commands commands;
    };
    const Case cases[] = {
        {"multi-line greeting in pieces",
         {"--greeting", "220-Welcome\\r\\n", "--greeting", "220-to the test\\r\\n", "--greeting",
          "220 Ready\\r\\n"},
         true, nullptr, Login()},
        {"USER refused", {"--reply", "USER=530 Not allowed"}, false,
         "Error Code: 87\r\nOne or mor parameters are invalid", {"USER cam"}},
        {"greeting refused", {"--greeting", "421 Too many users\\r\\n"}, false,
         "Error Code: 10061\r\nConnection refused", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearCommands();
        StartServer("scripted_ftp_server.py", c.args);
        EXPECT_EQ(ConnectAs("cam", "secret"), c.loggedIn) << LogText();
        if (c.logged) {
            EXPECT_TRUE(WaitUntil([&] { return Logged(kSeverityError, c.logged); })) << LogText();
        }
        EXPECT_TRUE(WaitUntil([&] { return RecordedCommands() == c.commands; }))
            << ::testing::PrintToString(RecordedCommands());
        worker_.Disconnect();
    }
}

TEST_F(FtpWorkerTest, ConnectFailuresEndTheAttemptWithTheirReason)
{
    test::PlainListener silent;  // accepts at the kernel's level and never greets
    struct Case {
        const char* name;
        std::string host;
        std::uint16_t port;
        std::uint32_t severity;
        const char* logged;
    };
    const Case cases[] = {
        {"no greeting", "127.0.0.1", silent.Port(), kSeverityWarning,
         "Timeout waiting for connection"},
        {"refused", "127.0.0.1", test::UnusedPort(), kSeverityError,
         "Error Code: 10061\r\nConnection refused"},
        {"unknown host", "no-such-host.invalid", 21, kSeverityError, "Error Code: 1100"},
    };
    worker_.SetConnectTimeoutMs(500);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        worker_.Client().SetUserName("cam");
        ASSERT_TRUE(worker_.Connect(c.host, c.port));
        EXPECT_TRUE(WaitUntil([&] { return !worker_.IsConnecting(); }));
        EXPECT_FALSE(worker_.IsConnected());
        EXPECT_TRUE(WaitUntil([&] { return Logged(c.severity, c.logged); })) << LogText();
        EXPECT_NE(worker_.LastConnectFailure().text.find(c.logged), std::string::npos)
            << worker_.LastConnectFailure().text;
    }
}

}  // namespace
}  // namespace stillwave
