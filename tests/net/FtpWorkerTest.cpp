#include "net/FtpWorker.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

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

// The file is renamed over the one it replaces, so the final name never goes missing.
Commands Transfer(const std::string& name, const std::string& dataCommand = "PASV")
{
    return {dataCommand, "STOR tmp_" + name, "RNFR tmp_" + name, "RNTO " + name};
}

// The first upload of a connection sets the transfer type, once for the connection.
Commands FirstTransfer(const std::string& name, const std::string& dataCommand = "PASV")
{
    Commands commands = Transfer(name, dataCommand);
    commands.insert(commands.begin(), "TYPE I");
    return commands;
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
    // Before it first leaves its login folder a connection asks where that is (PWD).
    const Case cases[] = {
        {"cam/live.jpg", nullptr, {"PWD", "MKD cam", "CWD cam"}, "cam/live.jpg"},
        {"cam/live.jpg", "cam", {"PWD", "MKD cam", "CWD cam"}, "cam/live.jpg"},  // MKD: 550
        {"/live.jpg", nullptr, {}, "live.jpg"},
        {"live.jpg", nullptr, {}, "live.jpg"},
        {"a/live.jpg", nullptr, {"PWD", "MKD a", "CWD a"}, "a/live.jpg"},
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
                  Join(Join(Login(), c.directoryCommands), FirstTransfer("live.jpg")));
        EXPECT_EQ(ReadFile(home_ + "/" + c.landsAt), bytes);
        EXPECT_FALSE(fs::exists(fs::path(home_ + "/" + c.landsAt).parent_path() / "tmp_live.jpg"));
        EXPECT_TRUE(worker_.IsConnected());
    }
    EXPECT_FALSE(Logged(kSeverityError, "")) << LogText();
}

TEST_F(FtpWorkerTest, SecondUploadOnTheConnectionGoesStraightToItsTransferAndReplacesTheFile)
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

// Uploads on one connection each go to their own folder, wherever the one before went; the
// folder is made when it is missing. Only a change of folder costs commands.
TEST_F(FtpWorkerTest, EveryUploadLandsInItsOwnFolder)
{
    struct Step {
        const char* remote;
        Commands folderCommands;
        const char* landsAt;
    };
    const Step steps[] = {
        {"cam/live.jpg", {"PWD", "MKD cam", "CWD cam"}, "cam/live.jpg"},
        {"cam/next.jpg", {}, "cam/next.jpg"},
        {"other/live.jpg", {"MKD /other", "CWD /other"}, "other/live.jpg"},
        {"live.jpg", {"CWD /"}, "live.jpg"},
        {"b/live.jpg", {"MKD b", "CWD b"}, "b/live.jpg"},
        {"/www/cam/live.jpg", {"MKD /www/cam", "CWD /www/cam"}, "www/cam/live.jpg"},
        {"/live.jpg", {"CWD /"}, "live.jpg"},
    };
    fs::create_directories(home_ + "/www");
    StartFtpServer();
    ASSERT_TRUE(ConnectAs("cam", "secret")) << LogText();
    unsigned seed = 20;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.remote);
        ClearCommands();
        const std::string bytes = Pattern(3000, ++seed);
        Upload(bytes, step.remote);
        EXPECT_EQ(worker_.LastJobResult().outcome, JobOutcome::Done) << LogText();
        EXPECT_TRUE(ReadFile(home_ + "/" + step.landsAt) == bytes) << "not at " << step.landsAt;
        const std::string name = FileNamePart(step.remote);
        EXPECT_EQ(RecordedCommands(), Join(step.folderCommands, &step == steps
                                                                    ? FirstTransfer(name)
                                                                    : Transfer(name)));
    }
    EXPECT_TRUE(worker_.IsConnected());
}

// A folder of several levels is made as deep as the name needs; an existing tree costs no more
// than MKD and CWD, and only the levels beyond it fail their MKD.
TEST_F(FtpWorkerTest, DeepFoldersAreMadeLevelByLevel)
{
    struct Case {
        const char* existing;  // made before the upload; null: an empty home
        Commands folderCommands;
    };
    const Commands walk{"MKD webcam", "MKD webcam/2027", "MKD webcam/2027/01",
                        "MKD webcam/2027/01/03", "CWD webcam/2027/01/03"};
    const Case cases[] = {
        {nullptr, Join({"PWD", "MKD webcam/2027/01/03", "CWD webcam/2027/01/03"}, walk)},
        {"webcam/2027", Join({"PWD", "MKD webcam/2027/01/03", "CWD webcam/2027/01/03"}, walk)},
        {"webcam/2027/01/03", {"PWD", "MKD webcam/2027/01/03", "CWD webcam/2027/01/03"}},
    };
    StartFtpServer();
    unsigned seed = 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.existing ? c.existing : "empty home");
        fs::remove_all(home_);
        fs::create_directories(home_);
        if (c.existing)
            fs::create_directories(home_ + "/" + c.existing);
        ClearCommands();
        ASSERT_TRUE(ConnectAs("cam", "secret")) << LogText();
        const std::string bytes = Pattern(20000, ++seed);
        Upload(bytes, "webcam/2027/01/03/cam.jpg");
        EXPECT_EQ(worker_.LastJobResult().outcome, JobOutcome::Done) << LogText();
        EXPECT_TRUE(ReadFile(home_ + "/webcam/2027/01/03/cam.jpg") == bytes);
        EXPECT_FALSE(fs::exists(home_ + "/webcam/2027/01/03/tmp_cam.jpg"));
        EXPECT_EQ(RecordedCommands(),
                  Join(Join(Login(), c.folderCommands), FirstTransfer("cam.jpg")));
    }

    // Away from the login folder the levels are named from it, as the folder is.
    ClearCommands();
    const std::string bytes = Pattern(3000, 70);
    Upload(bytes, "deep/a/b/cam.jpg");
    EXPECT_EQ(worker_.LastJobResult().outcome, JobOutcome::Done) << LogText();
    EXPECT_TRUE(ReadFile(home_ + "/deep/a/b/cam.jpg") == bytes);
    EXPECT_EQ(RecordedCommands(),
              Join({"MKD /deep/a/b", "CWD /deep/a/b", "MKD /deep", "MKD /deep/a", "MKD /deep/a/b",
                    "CWD /deep/a/b"},
                   Transfer("cam.jpg")));
}

// A level that is a file cannot be made into a folder: the upload fails with the server's reply
// to entering the folder, and nothing is stored or renamed.
TEST_F(FtpWorkerTest, DeepFolderBlockedByAFileFailsWithTheServersReply)
{
    fs::create_directories(home_ + "/webcam");
    WriteFile(home_ + "/webcam/2027", "not a folder");
    StartFtpServer();
    ASSERT_TRUE(ConnectAs("cam", "secret")) << LogText();
    Upload(Pattern(3000, 80), "webcam/2027/01/03/cam.jpg");

    EXPECT_EQ(worker_.LastJobResult().outcome, JobOutcome::Failed);
    EXPECT_NE(worker_.LastJobResult().reason.find("550"), std::string::npos)
        << worker_.LastJobResult().reason;
    EXPECT_TRUE(Logged(kSeverityError, worker_.LastJobResult().reason)) << LogText();
    const Commands commands = RecordedCommands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), "CWD webcam/2027/01/03");
    for (const std::string& command : commands)
        EXPECT_TRUE(command.rfind("STOR", 0) != 0 && command.rfind("RNFR", 0) != 0) << command;
    EXPECT_EQ(ReadFile(home_ + "/webcam/2027"), "not a folder");
}

// A server that will not name its login folder leaves a connection unable to come back once it
// has left it: the upload that needs to is refused with the reason, the connection closes, and
// the next connection starts from the login folder again.
TEST_F(FtpWorkerTest, LeavingAFolderNeedsTheLoginFolderNamed)
{
    StartFtpServer({"--hide-folder"});
    ASSERT_TRUE(ConnectAs("cam", "secret")) << LogText();
    Upload(Pattern(1000, 40), "cam/live.jpg");
    EXPECT_EQ(worker_.LastJobResult().outcome, JobOutcome::Done) << LogText();

    ClearCommands();
    const std::string bytes = Pattern(1000, 41);
    Upload(bytes, "other/live.jpg");
    EXPECT_EQ(worker_.LastJobResult().outcome, JobOutcome::Failed);
    EXPECT_FALSE(worker_.IsConnected());
    EXPECT_TRUE(Logged(kSeverityError, "The server did not name its login folder")) << LogText();
    EXPECT_EQ(RecordedCommands(), Commands{});

    ASSERT_TRUE(ConnectAs("cam", "secret")) << LogText();
    Upload(bytes, "other/live.jpg");
    EXPECT_EQ(worker_.LastJobResult().outcome, JobOutcome::Done) << LogText();
    EXPECT_TRUE(ReadFile(home_ + "/other/live.jpg") == bytes);
}

// A server that cannot rename onto an existing file refuses RNTO: the old file is deleted and
// the rename tried again, so such servers still get every picture.
TEST_F(FtpWorkerTest, RefusedRenameOverAnExistingFileDeletesItAndRenamesAgain)
{
    StartFtpServer({"--no-replace"});
    ASSERT_TRUE(ConnectAs("cam", "secret")) << LogText();
    Upload(Pattern(2000, 30), "live.jpg");
    ClearCommands();
    const std::string bytes = Pattern(2500, 31);
    Upload(bytes, "live.jpg");

    EXPECT_EQ(worker_.LastJobResult().outcome, JobOutcome::Done) << LogText();
    EXPECT_EQ(RecordedCommands(), Join(Transfer("live.jpg"),
                                       {"DELE live.jpg", "RNFR tmp_live.jpg", "RNTO live.jpg"}));
    EXPECT_TRUE(ReadFile(home_ + "/live.jpg") == bytes);
    EXPECT_FALSE(fs::exists(home_ + "/tmp_live.jpg"));
    EXPECT_TRUE(worker_.IsConnected());
    EXPECT_EQ(LogText(), "");
}

// A refusal for now (4xx) says nothing of whether the server can replace a file: the upload
// fails and the published picture stays. Only a refusal for good deletes it to rename again.
TEST_F(FtpWorkerTest, RenameRefusedForNowKeepsThePublishedPicture)
{
    const struct {
        const char* reply;
        Commands before;  // the case before failed after its STOR: its temporary may be left
        Commands after;   // what follows the refused RNTO
    } cases[] = {
        {"450 File busy.", {}, {}},
        {"550 Cannot replace.", {"DELE tmp_live.jpg"},
         {"DELE live.jpg", "RNFR tmp_live.jpg", "RNTO live.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        const std::string published = Pattern(1500, 50);
        WriteFile(home_ + "/live.jpg", published);
        ClearCommands();
        StartFtpServer({"--refuse-rename", c.reply});
        ASSERT_TRUE(ConnectAs("cam", "secret")) << LogText();
        Upload(Pattern(2500, 51), "live.jpg");

        EXPECT_EQ(worker_.LastJobResult().outcome, JobOutcome::Failed);
        EXPECT_TRUE(Logged(kSeverityError, c.reply)) << LogText();
        EXPECT_EQ(RecordedCommands(),
                  Join(Join(Join(Login(), c.before), FirstTransfer("live.jpg")), c.after));
        if (c.after.empty()) {
            EXPECT_TRUE(ReadFile(home_ + "/live.jpg") == published);
        }
        worker_.Disconnect();
        log_.Clear();
    }
}

// Active mode listens on a port the system picks, on the address of the control connection
// alone: uploaders never collide on a fixed port, and only the server may deliver the data.
TEST_F(FtpWorkerTest, ActiveModeListensOnAFreePortOfTheControlAddressForTheServerAlone)
{
    // The port the client once always took is busy (held here, or by someone else).
    const int busy = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(1150);
    ::bind(busy, reinterpret_cast<const sockaddr*>(&any), sizeof any);
    ::listen(busy, 1);

    StartFtpServer({"--intruder"});
    worker_.Client().SetPassive(false);
    ASSERT_TRUE(ConnectAs("cam", "secret")) << LogText();
    const std::string local = dir_.File("picture.jpg");
    const std::string bytes = Pattern(100000, 3);
    WriteFile(local, bytes);
    ASSERT_TRUE(worker_.UploadFile(local, "live.jpg"));
    ASSERT_TRUE(WaitUntil([&] { return !worker_.JobPending(); }));
    ::close(busy);

    Commands commands = RecordedCommands();
    ASSERT_GE(commands.size(), 4u) << ::testing::PrintToString(commands);
    const std::string port = commands[3];
    EXPECT_EQ(port.rfind("PORT 127,0,0,1,", 0), 0u) << port;
    EXPECT_NE(port, "PORT 127,0,0,1,4,126");
    Commands transfer = FirstTransfer("live.jpg", port);
    transfer.insert(transfer.begin() + 2, {"INTRUDER closed", "ELSEWHERE refused"});
    EXPECT_EQ(commands, Join(Login(), transfer));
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

TEST_F(FtpWorkerTest, WrongPasswordIsLoggedWithTheServersReplyAndNoPasswordIsEverLogged)
{
    StartFtpServer();
    EXPECT_FALSE(ConnectAs("cam", "wrong-password"));
    ASSERT_TRUE(WaitUntil([&] { return Logged(kSeverityError, "530 "); })) << LogText();
    EXPECT_TRUE(Logged(kSeverityError, "530 Authentication failed.")) << LogText();
    EXPECT_FALSE(Logged(kSeverityError, "Error Code")) << LogText();
    EXPECT_FALSE(worker_.IsConnecting());
    EXPECT_EQ(worker_.LastConnectFailure().text, "530 Authentication failed.");
    EXPECT_EQ(LogText().find("wrong-password"), std::string::npos);
    EXPECT_EQ(LogText().find("secret"), std::string::npos);
}

// The refusal ends the attempt: the worker does not sit out its connect time-out and then log one.
TEST_F(FtpWorkerTest, RefusedLoginEndsTheAttemptAtOnce)
{
    StartFtpServer();
    worker_.SetConnectTimeoutMs(600000);  // far beyond every wait here
    EXPECT_FALSE(ConnectAs("cam", "wrong-password"));
    // A job queued now is taken up at once (and refused, as nobody is logged in) rather than
    // behind the connect time-out.
    const char byte = 'x';
    ASSERT_TRUE(worker_.UploadBuffer(&byte, 1, "live.jpg"));
    EXPECT_TRUE(WaitUntil([&] { return !worker_.JobPending(); }));
    EXPECT_EQ(worker_.LastJobResult().reason, "Not connected to the server");
    EXPECT_FALSE(worker_.IsConnected());
    EXPECT_FALSE(Logged(kSeverityWarning, "Timeout")) << LogText();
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
    EXPECT_TRUE(Logged(kSeverityError, "The server closed the connection")) << LogText();
    EXPECT_FALSE(fs::exists(home_ + "/live.jpg"));
    for (const auto& command : RecordedCommands())
        EXPECT_NE(command.rfind("RNFR", 0), 0u) << command;
}

// Only an upload cut off after its STOR can have left its temporary on the server: the next
// upload of that name deletes it first, on whatever connection, and once that upload has been
// renamed the name goes straight to its transfer again. Other names are not affected.
TEST_F(FtpWorkerTest, TemporaryIsDeletedBeforeStoreOnlyAfterAnUploadThatMayHaveLeftIt)
{
    StartFtpServer({"--drop-after", "4096", "--drop-once"});
    ASSERT_TRUE(ConnectAs("cam", "secret")) << LogText();
    Upload(Pattern(400000, 12), "cam/live.jpg");
    ASSERT_EQ(worker_.LastJobResult().outcome, JobOutcome::Failed);
    ASSERT_TRUE(WaitUntil([&] { return !worker_.IsConnected(); }));
    log_.Clear();

    const struct {
        const char* remote;
        Commands commands;  // after the folder commands of the connection's first upload
    } steps[] = {
        {"cam/other.jpg", FirstTransfer("other.jpg")},
        {"cam/live.jpg", Join({"DELE tmp_live.jpg"}, Transfer("live.jpg"))},
        {"cam/live.jpg", Transfer("live.jpg")},
    };
    ClearCommands();
    ASSERT_TRUE(ConnectAs("cam", "secret")) << LogText();
    unsigned seed = 13;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.remote);
        const std::string bytes = Pattern(30000, ++seed);
        Upload(bytes, step.remote);
        EXPECT_EQ(worker_.LastJobResult().outcome, JobOutcome::Done) << LogText();
        EXPECT_TRUE(ReadFile(home_ + "/" + step.remote) == bytes);
        const Commands start = &step == steps ? Join(Login(), {"PWD", "MKD cam", "CWD cam"})
                                              : Commands{};
        EXPECT_EQ(RecordedCommands(), Join(start, step.commands));
        ClearCommands();
    }
    EXPECT_FALSE(fs::exists(home_ + "/cam/tmp_live.jpg"));
    EXPECT_EQ(LogText(), "");
}

// A server that claims a transfer that never was: its data port takes no connection, yet STOR is
// answered as done. The upload fails with the reason and the temporary is never renamed.
TEST_F(FtpWorkerTest, DataConnectionThatNeverOpenedFailsTheUploadWithoutRenaming)
{
    const std::uint16_t closed = test::UnusedPort();
    const std::string pasv = "227 Entering Passive Mode (127,0,0,1," +
                             std::to_string(closed / 256) + "," + std::to_string(closed % 256) +
                             ")";
    StartServer("scripted_ftp_server.py",
                {"--reply", "PASV=" + pasv, "--reply", "STOR=150 Go ahead\\r\\n226 Done"});
    ASSERT_TRUE(ConnectAs("cam", "secret")) << LogText();
    Upload(Pattern(1000, 11), "live.jpg");

    const JobResult result = worker_.LastJobResult();
    EXPECT_EQ(result.outcome, JobOutcome::Failed);
    EXPECT_NE(result.reason.find("data connection"), std::string::npos) << result.reason;
    EXPECT_TRUE(Logged(kSeverityError, "data connection")) << LogText();
    EXPECT_FALSE(Logged(kSeverityError, "Error Code: 0")) << LogText();
    EXPECT_EQ(RecordedCommands(),
              Join(Login(), {"TYPE I", "PASV", "STOR tmp_live.jpg"}));
}

// A server that logs the client in and then goes quiet. The kept connection is not dropped while
// nothing is due; the upload ends at the reply deadline as failed, the reason logged and the
// connection already closed when the job stops being pending.
TEST_F(FtpWorkerTest, SilentServerEndsTheJobAtTheReplyDeadline)
{
    const std::string noAnswer = "The server did not answer within 0.2 seconds";
    StartServer("scripted_ftp_server.py", {"--reply", "TYPE=<silence>"});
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
    EXPECT_EQ(RecordedCommands(), Join(Login(), {"TYPE I"}));
}

// A job the owner ends by disconnecting is abandoned, which is nothing to log.
TEST_F(FtpWorkerTest, DisconnectAbandonsThePendingJob)
{
    StartServer("scripted_ftp_server.py", {"--reply", "TYPE=<silence>"});
    ASSERT_TRUE(ConnectAs("cam", "secret")) << LogText();
    const std::string bytes = Pattern(1000, 10);
    ASSERT_TRUE(worker_.UploadBuffer(bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                                     "live.jpg"));
    ASSERT_TRUE(WaitUntil([&] { return RecordedCommands().size() == 3; }));  // TYPE is out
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
        {"USER refused", {"--reply", "USER=530 Not allowed"}, false, "530 Not allowed",
         {"USER cam"}},
        {"PASS wants an account", {"--reply", "PASS=332 Need account for login"}, false,
         "332 Need account for login", {"USER cam", "PASS secret"}},
        {"greeting refused", {"--greeting", "421 Too many users\\r\\n"}, false,
         "421 Too many users", {}},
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

// A user name or password that would break the command apart is never sent; the login ends with
// the reason, and the value itself is not logged.
TEST_F(FtpWorkerTest, CredentialsThatCannotBeSentEndTheLoginWithTheReason)
{
    const struct {
        const char* user;
        const char* password;
        const char* logged;
        Commands commands;
    } cases[] = {
        {"cam\r\nDELE index.html", "secret",
         "The user name cannot be sent to the server: it holds a line break", {}},
        {"cam", "sec\nret", "The password cannot be sent to the server: it holds a line break",
         {"USER cam"}},
    };
    StartServer("scripted_ftp_server.py", {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        ClearCommands();
        log_.Clear();
        EXPECT_FALSE(ConnectAs(c.user, c.password));
        EXPECT_EQ(worker_.LastConnectFailure().text, c.logged);
        EXPECT_EQ(LogText(), std::string("FTP: ") + c.logged + "\n");
        EXPECT_TRUE(WaitUntil([&] { return RecordedCommands() == c.commands; }))
            << ::testing::PrintToString(RecordedCommands());
        worker_.Disconnect();
    }
}

// The server text may name its port, which then wins over the caller's default; a port that is
// no port is a failed connect with its reason logged, never a connection to some other port.
TEST_F(FtpWorkerTest, ServerTextMayCarryThePort)
{
    StartFtpServer();
    const std::string port = std::to_string(server_->Port());
    for (const std::string& domain : {"127.0.0.1:" + port, "[127.0.0.1]:" + port}) {
        SCOPED_TRACE(domain);
        worker_.Client().SetUserName("cam");
        worker_.Client().SetPassword("secret");
        ASSERT_TRUE(worker_.Connect(domain, FtpWorker::kDefaultPort));
        EXPECT_TRUE(WaitUntil([&] { return !worker_.IsConnecting(); }));
        EXPECT_TRUE(worker_.IsConnected()) << LogText();
        worker_.Disconnect();
    }
    EXPECT_EQ(LogText(), "");

    for (const std::string domain : {"127.0.0.1:99999", "127.0.0.1:", "127.0.0.1:ftp", "[::1"}) {
        SCOPED_TRACE(domain);
        log_.Clear();
        EXPECT_FALSE(worker_.Connect(domain, FtpWorker::kDefaultPort));
        EXPECT_FALSE(worker_.IsConnecting());
        EXPECT_FALSE(worker_.IsConnected());
        const auto records = log_.Records();
        ASSERT_EQ(records.size(), 1u) << LogText();
        EXPECT_EQ(records[0].title, "FTP");
        EXPECT_EQ(records[0].message, "Invalid server address");
        EXPECT_EQ(records[0].location, domain);
        EXPECT_EQ(records[0].severity & kSeverityMask, kSeverityError);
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
