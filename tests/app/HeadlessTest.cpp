// `stillwave --headless` as a user service runs it: no display, no platform chosen for it, ended
// and told to read its files again with signals.
#include "BuildConfig.h"
#include "config/ConfigTree.h"
#include "net/LocalServer.h"
#include "serve/HttpProbe.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>

namespace stillwave {
namespace {

namespace fs = std::filesystem;
using test::ChildProcess;
using test::ReadFile;

constexpr int kTimeoutMs = 20000;
constexpr int kPollMs = 25;

class HeadlessTest : public ::testing::Test {
protected:
    HeadlessTest()
    {
        for (const char* name : {"home", "config", "runtime", "ftp"})
            fs::create_directories(root_.File(name));
        fs::permissions(root_.File("runtime"), fs::perms::owner_all);
    }

    std::string Home(const std::string& name) const { return root_.File("home/" + name); }

    // The program with the arguments given; its standard error goes to `errors`.
    std::unique_ptr<ChildProcess> Launch(const std::vector<std::string>& arguments,
                                         const std::string& errors = "headless.err",
                                         bool offscreen = false) const
    {
        ChildProcess::Options options;
        options.environment = {{"STILLWAVE_HOME", root_.File("home")},
                               {"XDG_CONFIG_HOME", root_.File("config")},
                               {"XDG_RUNTIME_DIR", root_.File("runtime")}};
        if (offscreen)
            options.environment["QT_QPA_PLATFORM"] = "offscreen";
        else
            options.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
        options.stderrPath = root_.File(errors);
        auto process = std::make_unique<ChildProcess>(STILLWAVE_EXECUTABLE, arguments, options);
        EXPECT_TRUE(process->Started()) << process->Error();
        return process;
    }

    std::string Errors(const std::string& name = "headless.err") const
    {
        return ReadFile(root_.File(name));
    }
    bool SaidOnStandardError(const std::string& text, const std::string& name = "headless.err") const
    {
        return test::WaitUntil([&] { return Errors(name).find(text) != std::string::npos; },
                               kTimeoutMs, kPollMs);
    }

    // Runs a settings command to its end; `input` goes to its standard input.
    ::testing::AssertionResult Command(const std::vector<std::string>& arguments,
                                       const std::string& input = std::string()) const
    {
        auto command = Launch(arguments, "command.err");
        if (!input.empty())
            command->WriteInput(input);
        command->CloseInput();
        ::testing::AssertionResult ended = EndsWith(*command, 0);
        return ended ? ended : ended << "\n" << Errors("command.err");
    }

    std::uint32_t SavedNumber(const char* key) const
    {
        ConfigTree tree;
        tree.SetFileKey(build::kProfileKey);
        std::uint32_t value = 0;
        return tree.Load(Home("Default.orp")) && tree.GetNumber("Settings", key, value)
                   ? value
                   : 0xFFFFFFFFu;
    }

    bool Arrived(const std::string& name) const
    {
        return test::WaitUntil([&] { return fs::exists(root_.File("ftp/cam/" + name)); },
                               kTimeoutMs, kPollMs);
    }

    static ::testing::AssertionResult EndsWith(ChildProcess& process, int code)
    {
        if (!process.WaitForExit(kTimeoutMs)) {
            process.Stop();
            return ::testing::AssertionFailure() << "did not end";
        }
        if (process.ExitedNormally() && process.ExitCode() == code)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "exit code " << process.ExitCode() << ", signal " << process.TermSignal();
    }

    test::TempDir root_;
};

TEST_F(HeadlessTest, AProfileNeverSetUpIsRefusedAndNothingIsWritten)
{
    auto process = Launch({"--headless"});
    ASSERT_TRUE(EndsWith(*process, 2)) << Errors();
    EXPECT_NE(Errors().find("has never been set up"), std::string::npos) << Errors();
    EXPECT_NE(Errors().find("stillwave --set NAME=VALUE"), std::string::npos) << Errors();
    for (const char* name : {"Default.orp", "Default.bkp", "Log.txt"})
        EXPECT_FALSE(fs::exists(Home(name))) << name;
}

// It publishes, logs to standard error, refuses a second copy of either kind, takes in what
// `--set` changed (a damaged profile is kept out) and saves what is in force when SIGTERM ends it.
TEST_F(HeadlessTest, PublishesTakesInWhatSetChangesAndSavesOnTerminate)
{
    test::LocalServer server(test::NetScript("ftp_server.py"),
                             {"--home", root_.File("ftp"), "--user", "cam:secret"},
                             root_.File("ftp.err"));
    ASSERT_TRUE(server.Started()) << server.Error();
    // Set up from a shell, as on a machine that never had the window.
    ASSERT_TRUE(Command({"--set", "DriverActive=1", "DriverIndex=0", "Publishing=1", "Interval=1",
                         "Domain=127.0.0.1:" + std::to_string(server.Port()), "UserName=cam",
                         "RootDirectory=cam", "ImageFileName=first.jpg"}));
    ASSERT_TRUE(Command({"--set-password", "Password"}, "secret\n"));

    auto service = Launch({"--headless"});
    ASSERT_TRUE(Arrived("first.jpg")) << Errors();
    EXPECT_TRUE(SaidOnStandardError(" MainThread: Application Started\n")) << Errors();

    // A second copy, a window or another service, names the one that runs and ends.
    const std::string running =
        "headless copy (process " + std::to_string(service->Pid()) + ")";
    auto window = Launch({}, "window.err", true);
    ASSERT_TRUE(SaidOnStandardError(running, "window.err")) << Errors("window.err");
    window->Signal(SIGTERM);  // its message box has nobody to close it
    EXPECT_TRUE(EndsWith(*window, 1)) << Errors("window.err");
    auto second = Launch({"--headless"}, "second.err");
    EXPECT_TRUE(EndsWith(*second, 1)) << Errors("second.err");
    EXPECT_NE(Errors("second.err").find(running), std::string::npos) << Errors("second.err");

    // The running copy has saved what it started with; until its settings change it writes no
    // more, so the files written below stay as written.
    ASSERT_TRUE(test::WaitUntil(
        [&] {
            return fs::exists(Home("Default.bkp")) &&
                   ReadFile(Home("Default.bkp")) == ReadFile(Home("Default.orp"));
        },
        kTimeoutMs, kPollMs));

    // A damaged profile is not taken in.
    const std::string good = ReadFile(Home("Default.orp"));
    test::WriteFile(Home("Default.orp"), std::string("\x00\xff\r\n[\x01=", 7));
    service->Signal(SIGHUP);
    ASSERT_TRUE(SaidOnStandardError("Unable to reload the profile: the file is damaged or cannot be read; the settings in force are kept"))
        << Errors();

    // The settings command line writes the change and tells the running copy itself.
    test::WriteFile(Home("Default.orp"), good);
    ASSERT_TRUE(Command({"--set", "ImageFileName=second.jpg", "Interval=2"}));
    ASSERT_TRUE(SaidOnStandardError("MainThread: Settings Reloaded\n")) << Errors();
    EXPECT_TRUE(Arrived("second.jpg")) << Errors();

    service->Signal(SIGTERM);
    ASSERT_TRUE(EndsWith(*service, 0)) << Errors();
    EXPECT_EQ(SavedNumber("Interval"), 2u);
}

// Status of a GET of `target` on 127.0.0.1 (0 when nothing answered), through curl.
int CurlStatus(std::uint16_t port, const std::string& target, const std::string& header = {})
{
    std::vector<std::string> arguments = {"-s", "-o", "/dev/null", "-w", "%{http_code}",
                                          "--max-time", "10"};
    if (!header.empty()) {
        arguments.push_back("-H");
        arguments.push_back(header);
    }
    arguments.push_back("http://127.0.0.1:" + std::to_string(port) + target);
    const test::RunResult result = test::RunProgram("/usr/bin/curl", arguments, 20000);
    return std::atoi(result.output.c_str());
}

// Switched to every address, the live view server refuses to start without a token; given one
// (the running copy is told), it serves only requests that carry it, and a revoked one is
// refused. The addresses are in the log. Requests go to 127.0.0.1 only.
TEST_F(HeadlessTest, TheLiveServerBeyondLoopbackServesOnlyRequestsWithAToken)
{
    const std::uint16_t port = test::FreeLoopbackPort();
    ASSERT_TRUE(Command({"--set", "DriverActive=1", "DriverIndex=0", "LiveServer=1",
                         "LiveAddress=0.0.0.0", "LivePort=" + std::to_string(port)}));
    auto service = Launch({"--headless"});
    ASSERT_TRUE(SaidOnStandardError("no access token is set")) << Errors();
    EXPECT_EQ(CurlStatus(port, "/snapshot.jpg"), 0) << "nothing listens";

    auto made = Launch({"--add-live-token", "phone"}, "command.err");
    ASSERT_TRUE(EndsWith(*made, 0)) << Errors("command.err");
    // The token is the last line; the running copy's reload is told before it.
    std::string token = made->Output();
    if (!token.empty() && token.back() == '\n')
        token.pop_back();
    token = token.substr(token.rfind('\n') == std::string::npos ? 0 : token.rfind('\n') + 1);
    ASSERT_EQ(token.size(), 32u) << made->Output();
    ASSERT_TRUE(SaidOnStandardError(":" + std::to_string(port) + "/snapshot.jpg")) << Errors();
    EXPECT_TRUE(SaidOnStandardError("every request needs an access token")) << Errors();
    EXPECT_EQ(Errors().find(token), std::string::npos) << "never logged";

    EXPECT_EQ(CurlStatus(port, "/snapshot.jpg"), 401);
    EXPECT_EQ(CurlStatus(port, "/snapshot.jpg", "Authorization: Bearer " + token), 200);
    EXPECT_EQ(CurlStatus(port, "/status.json?token=" + token), 200);

    ASSERT_TRUE(Command({"--set", "Live Tokens/phone="}));
    ASSERT_TRUE(test::WaitUntil(
        [&] { return CurlStatus(port, "/snapshot.jpg?token=" + token) == 401; }, kTimeoutMs,
        kPollMs))
        << Errors();

    service->Signal(SIGTERM);
    EXPECT_TRUE(EndsWith(*service, 0)) << Errors();
}

}  // namespace
}  // namespace stillwave
