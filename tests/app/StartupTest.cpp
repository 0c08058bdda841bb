// Runs the real program against a temporary program folder on the offscreen platform and ends it
// the way a desktop session does, with SIGTERM.
#include "BuildConfig.h"
#include "config/ConfigTree.h"
#include "net/LocalServer.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <QThread>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stillwave {
namespace {

using test::ChildProcess;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

constexpr int kTimeoutMs = 20000;
constexpr int kPollMs = 25;  // the conditions read files the program writes

// Key scripts for the key driver (KeyDriver.cpp) that walk the first start's setup wizard.
constexpr char kWizardShown[] =
    "window E-Z Setup\n"
    "see Setup Wizard\n"
    "say wizard shown\n";
constexpr char kToTheFtpStep[] =
    "window E-Z Setup\n"
    "see Setup Wizard\n"
    "key Return\n"
    "see Camera Setup\n"
    "key Return\n"
    "see FTP Server\n"
    "say ftp step\n";

bool WaitFor(const std::function<bool()>& condition)
{
    return test::WaitUntil(condition, kTimeoutMs, kPollMs);
}

class StartupTest : public ::testing::Test {
protected:
    StartupTest()
    {
        for (const char* name : {"home", "config", "runtime"})
            std::filesystem::create_directories(root_.File(name));
        chmod(root_.File("runtime").c_str(), 0700);
    }

    std::string Home(const std::string& name = std::string()) const
    {
        return name.empty() ? root_.File("home") : root_.File("home/" + name);
    }

    // `keys`: a script the key driver plays into the program. Its standard error goes to a
    // file of its own (`errors`), so whatever the program (or a sanitizer) writes there can
    // neither fill a pipe nobody reads nor be lost.
    std::unique_ptr<ChildProcess> Launch(const std::string& keys = std::string(),
                                         const std::string& errors = "program.err") const
    {
        ChildProcess::Options options;
        options.environment = {{"STILLWAVE_HOME", Home()},
                               {"XDG_CONFIG_HOME", root_.File("config")},
                               {"XDG_RUNTIME_DIR", root_.File("runtime")},
                               {"QT_QPA_PLATFORM", "offscreen"}};
        if (!keys.empty()) {
            const std::string script = root_.File("keys.txt");
            WriteFile(script, keys);
            options.environment["STILLWAVE_KEY_SCRIPT"] = script;
            options.environment["LD_PRELOAD"] = STILLWAVE_KEY_DRIVER;
        }
        std::remove(root_.File(errors).c_str());
        options.stderrPath = root_.File(errors);
        auto process = std::make_unique<ChildProcess>(STILLWAVE_EXECUTABLE, std::vector<std::string>(),
                                                      options);
        EXPECT_TRUE(process->Started()) << process->Error();
        return process;
    }

    bool LogStarted() const
    {
        return ReadFile(Home("Log.txt")).find("Message : Application Started") != std::string::npos;
    }

    // Starts the program, waits until it runs and ends it with the signal; true on a clean exit.
    // With `keys`, the key driver plays them and the program is ended once the driver has said
    // `said`.
    ::testing::AssertionResult RunOnce(const std::function<bool()>& ready = {},
                                       int signalNumber = SIGTERM,
                                       const std::string& keys = std::string(),
                                       const std::string& said = std::string())
    {
        std::remove(Home("Log.txt").c_str());
        auto process = Launch(keys);
        EXPECT_TRUE(WaitFor([&] { return LogStarted() && (!ready || ready()); }));
        if (!said.empty()) {
            EXPECT_TRUE(WaitForOutput(*process, said)) << said;
        }
        QThread::msleep(300);
        return Terminate(*process, signalNumber);
    }

    // Waits until the program has printed `line` (the key driver's "say").
    static bool WaitForOutput(ChildProcess& process, const std::string& line)
    {
        return process.WaitForOutput(line + "\n", kTimeoutMs);
    }

    // Ends the program with the signal; success when it then exited with 0. What it wrote to
    // standard error is shown when it did not.
    ::testing::AssertionResult Terminate(ChildProcess& process, int signalNumber = SIGTERM) const
    {
        process.Signal(signalNumber);
        const bool finished = process.WaitForExit(kTimeoutMs);
        EXPECT_TRUE(finished) << "the program did not end after signal " << signalNumber;
        if (!finished)
            process.Stop();
        if (finished && process.ExitedNormally() && process.ExitCode() == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "exit code " << process.ExitCode() << ", signal "
                                             << process.TermSignal() << ", standard error:\n"
                                             << ReadFile(root_.File("program.err"));
    }

    // Runs the settings command line to its end with no display at all; `input` is its
    // standard input.
    test::RunResult RunCommand(const std::vector<std::string>& arguments,
                               const std::string& input = std::string()) const
    {
        ChildProcess::Options options;
        options.environment = {{"STILLWAVE_HOME", Home()},
                               {"XDG_CONFIG_HOME", root_.File("config")},
                               {"XDG_RUNTIME_DIR", root_.File("runtime")}};
        options.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
        options.stderrPath = root_.File("command.err");
        std::remove(options.stderrPath.c_str());
        ChildProcess process(STILLWAVE_EXECUTABLE, arguments, options);
        test::RunResult result;
        result.error = process.Error();
        if (!process.Started())
            return result;
        process.WriteInput(input);
        process.CloseInput();
        result.finished = process.WaitForExit(kTimeoutMs);
        if (!result.finished)
            process.Stop();
        result.exitCode = process.ExitedNormally() ? process.ExitCode() : -1;
        result.output = process.Output();
        result.errorOutput = ReadFile(options.stderrPath);
        return result;
    }

    std::unique_ptr<ConfigTree> LoadProfile(const std::string& name) const
    {
        auto tree = std::make_unique<ConfigTree>();
        tree->SetFileKey(build::kProfileKey);
        EXPECT_TRUE(tree->Load(Home(name))) << name;
        return tree;
    }

    static std::uint32_t Number(const ConfigTree& tree, const char* key)
    {
        std::uint32_t value = 0;
        return tree.GetNumber("Settings", key, value) ? value : 0xFFFFFFFFu;
    }

    static std::string Text(const ConfigTree& tree, const char* key)
    {
        std::string value;
        return tree.GetString("Settings", key, value) ? value : std::string("<missing>");
    }

    void WriteProfile(const std::string& name, const std::function<void(ConfigTree&)>& fill)
    {
        std::filesystem::create_directories(Home());
        ConfigTree tree;
        tree.SetFileKey(build::kProfileKey);
        fill(tree);
        ASSERT_TRUE(tree.Save(Home(name)));
    }

    TempDir root_;
};

TEST_F(StartupTest, FirstStartStoresTheDefaultsAndTheNextStartCountsTwo)
{
    // The first start shows the setup wizard modally: the signal must end the program from
    // inside it, and the later starts from inside the tip of the day.
    ASSERT_TRUE(RunOnce({}, SIGTERM, kWizardShown, "wizard shown"));

    for (const char* name : {"Default.orp", "Default.bkp"}) {
        struct stat info = {};
        ASSERT_EQ(stat(Home(name).c_str(), &info), 0) << name;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
        EXPECT_NE(ReadFile(Home(name)).rfind("; Configuration File", 0), 0u) << name << " is plain";
        const auto profile = LoadProfile(name);
        const ConfigTree& tree = *profile;
        EXPECT_EQ(Number(tree, "RunTimes"), 1u) << name;
        EXPECT_EQ(Number(tree, "Interval"), 30u);
        EXPECT_EQ(Number(tree, "PublishCamera"), 1u);
        EXPECT_EQ(Number(tree, "SenseMotion"), 300u);
        EXPECT_EQ(Text(tree, "ImageFileName"), "webcam.jpg");
        EXPECT_EQ(Text(tree, "EmailBody"), "Motion Detected!");
    }
    const std::string log = ReadFile(Home("Log.txt"));
    EXPECT_NE(log.find("\r\nTitle : MainThread\r\nMessage : Application Started\r\nLocation : \r\n"),
              std::string::npos) << log;

    // An interrupt ends it the same way.
    ASSERT_TRUE(RunOnce({}, SIGINT));
    EXPECT_EQ(Number(*LoadProfile("Default.orp"), "RunTimes"), 2u);
    EXPECT_EQ(Number(*LoadProfile("Default.bkp"), "RunTimes"), 2u);
}

TEST_F(StartupTest, SettingsComeFromTheBackupWhenTheProfileIsMissingOrUnusable)
{
    const std::function<void()> spoilers[] = {
        [] {},
        [this] { WriteFile(Home("Default.orp"), ""); },
        [this] { WriteFile(Home("Default.orp"), std::string("\x00\xff\r\n[\x01=", 7)); },
        [this] {  // a profile without "RunTimes"
            WriteProfile("Default.orp", [](ConfigTree& tree) { tree.SetNumber("Settings", "Interval", 11); });
        },
    };
    for (const auto& spoil : spoilers) {
        std::filesystem::remove_all(Home());
        WriteProfile("Default.bkp", [](ConfigTree& tree) {
            tree.SetNumber("Settings", "RunTimes", 5);
            tree.SetNumber("Settings", "Interval", 77);
        });
        spoil();

        ASSERT_TRUE(RunOnce());
        for (const char* name : {"Default.orp", "Default.bkp"}) {
            const auto profile = LoadProfile(name);
        const ConfigTree& tree = *profile;
            EXPECT_EQ(Number(tree, "RunTimes"), 6u) << name;
            EXPECT_EQ(Number(tree, "Interval"), 77u) << name;
            // No first start: its defaults were not stored.
            EXPECT_EQ(Text(tree, "EmailBody"), "<missing>") << name;
        }
    }
}

TEST_F(StartupTest, SecondCopyTouchesNothing)
{
    // Past its first start, so the first copy shows no wizard and is running.
    WriteProfile("Default.orp", [](ConfigTree& tree) { tree.SetNumber("Settings", "RunTimes", 1); });
    auto first = Launch();
    ASSERT_TRUE(WaitFor([this] { return LogStarted() && std::filesystem::exists(Home("Default.orp")); }));
    QThread::msleep(300);
    const std::string log = ReadFile(Home("Log.txt"));
    const auto profileTime = std::filesystem::last_write_time(Home("Default.orp"));

    auto second = Launch({}, "second.err");
    ASSERT_TRUE(WaitFor([&] {
        return ReadFile(root_.File("second.err")).find("Orvello Stillwave is already running.") !=
               std::string::npos;
    })) << ReadFile(root_.File("second.err"));
    // The first copy was told to come forward, so the second ends by itself, without a box.
    ASSERT_TRUE(second->WaitForExit(kTimeoutMs));
    EXPECT_TRUE(second->ExitedNormally());
    EXPECT_EQ(second->ExitCode(), 1) << ReadFile(root_.File("second.err"));

    EXPECT_EQ(ReadFile(Home("Log.txt")), log);
    EXPECT_EQ(std::filesystem::last_write_time(Home("Default.orp")), profileTime);
    EXPECT_TRUE(first->Running());
    EXPECT_TRUE(Terminate(*first));
}

// A signal while the first start's wizard shows: what the steps passed applied is kept, and the
// profile counts the run, so the next start goes on from there instead of starting over.
TEST_F(StartupTest, SignalDuringTheFirstStartWizardKeepsItsStepsAndCountsTheRun)
{
    ASSERT_TRUE(RunOnce({}, SIGTERM, kToTheFtpStep, "ftp step"));
    for (const char* name : {"Default.orp", "Default.bkp"}) {
        const auto profile = LoadProfile(name);
        EXPECT_EQ(Number(*profile, "RunTimes"), 1u) << name;
        EXPECT_EQ(Number(*profile, "DriverActive"), 1u) << name << ": the camera step was lost";
        EXPECT_NE(Number(*profile, "DriverIndex"), 0xFFFFFFFFu) << name;
        EXPECT_EQ(Text(*profile, "Domain"), "<missing>") << name << ": the page showing was applied";
    }

    ASSERT_TRUE(RunOnce());
    const auto profile = LoadProfile("Default.orp");
    EXPECT_EQ(Number(*profile, "RunTimes"), 2u);
    EXPECT_EQ(Number(*profile, "DriverActive"), 1u);
}

// Killed outright once the wizard has closed, before any later save: the profile written when
// the wizard closed already counts the run, so the next start keeps what the wizard set.
TEST_F(StartupTest, ProgramKilledAfterTheFirstStartWizardStillCountsTheRun)
{
    auto process = Launch(
        "window E-Z Setup\n"
        "see Setup Wizard\n"
        "key Return\n"
        "see Camera Setup\n"
        "key Return\n"
        "see FTP Server\n"
        "type ftp.example.org\n"
        "key Escape\n"
        "window Tip of the Day\n"
        "say running\n");
    ASSERT_TRUE(WaitForOutput(*process, "running"));
    process->Signal(SIGKILL);
    ASSERT_TRUE(process->WaitForExit(kTimeoutMs));

    const auto profile = LoadProfile("Default.orp");
    EXPECT_EQ(Number(*profile, "RunTimes"), 1u);
    EXPECT_EQ(Number(*profile, "DriverActive"), 1u);
    ASSERT_TRUE(RunOnce());
    EXPECT_EQ(Number(*LoadProfile("Default.orp"), "RunTimes"), 2u);
    EXPECT_EQ(Number(*LoadProfile("Default.orp"), "DriverActive"), 1u);
}

// A new user walks the wizard with the keyboard and ends with the camera connected and
// publishing to the server given, without touching a file.
TEST_F(StartupTest, FirstStartWizardWalkedWithKeysLeavesAPublishingWebcam)
{
    const std::string served = root_.File("served");
    std::filesystem::create_directories(served);
    test::LocalServer server(test::NetScript("ftp_server.py"),
                             {"--home", served, "--user", "webcam-user:secret"},
                             root_.File("server.err"));
    ASSERT_TRUE(server.Started()) << server.Error();
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());

    const std::string keys =
        "window E-Z Setup\n"
        "see Setup Wizard\n"
        "key Return\n"
        "see Camera Setup\n"
        "# The Test Pattern is the last device.\n"
        "key End\n"
        "key Return\n"
        "see FTP Server\n"
        "type " + host + "\n"
        "key Tab\n"
        "type webcam-user\n"
        "key Tab\n"
        "type secret\n"
        "key Return\n"
        "see Publishing Folder\n"
        "key Return\n"
        "see Images To Publish\n"
        "# Hours, minutes, seconds: every 2 seconds.\n"
        "key Tab\n"
        "key Tab\n"
        "key Ctrl+A\n"
        "type 2\n"
        "key Return\n"
        "see Extra Settings\n"
        "# From the HTML Publisher button to Enable Publishing.\n"
        "key Tab\n"
        "key Space\n"
        "key Return\n"
        "see Finish\n"
        "key Return\n"
        "window Tip of the Day\n"
        "say finished\n";
    auto process = Launch(keys);
    ASSERT_TRUE(WaitForOutput(*process, "finished"));
    const std::string picture = served + "/webcam/webcam.jpg";
    EXPECT_TRUE(WaitFor([&] { return ReadFile(picture).rfind("\xff\xd8", 0) == 0; }))
        << "no picture was published";
    ASSERT_TRUE(Terminate(*process));

    const auto profile = LoadProfile("Default.orp");
    const ConfigTree& tree = *profile;
    EXPECT_EQ(Number(tree, "RunTimes"), 1u);
    EXPECT_EQ(Text(tree, "Domain"), host);
    EXPECT_EQ(Text(tree, "UserName"), "webcam-user");
    EXPECT_EQ(Text(tree, "Password"), "secret");
    EXPECT_EQ(Number(tree, "Interval"), 2u);
    EXPECT_EQ(Number(tree, "Publishing"), 1u);
    // The Test Pattern was connected and previewing: a failed connect clears both.
    EXPECT_EQ(Number(tree, "DriverActive"), 1u);
    EXPECT_EQ(Number(tree, "Preview"), 1u);
    std::string format;
    ASSERT_TRUE(tree.GetBinary("Settings", "VideoFormat", format));
    EXPECT_NE(format.find("SWTP"), std::string::npos) << "not the Test Pattern's format";
    EXPECT_EQ(Text(tree, "ImageFileName"), "webcam.jpg");  // the first-run defaults stay
}

// With a profile holding the e-mail settings the running program e-mails every period, to the
// server "EmailServer" names with its port, and still ends cleanly.
TEST_F(StartupTest, RunningProgramEmailsEveryPeriod)
{
    test::LocalServer server(test::NetScript("smtp_server.py"), {"--dir", root_.Path()},
                             root_.File("server.err"));
    ASSERT_TRUE(server.Started()) << server.Error();
    WriteProfile("Default.orp", [&server](ConfigTree& tree) {
        tree.SetNumber("Settings", "RunTimes", 1);
        tree.SetNumber("Settings", "EmailSend", 1);
        tree.SetNumber("Settings", "EmailDelay", 1);
        tree.SetString("Settings", "EmailServer", "127.0.0.1:" + std::to_string(server.Port()));
        tree.SetString("Settings", "EmailFrom", "cam@example.org");
        tree.SetString("Settings", "EmailTo", "ops@example.net");
    });
    auto process = Launch();
    for (const char* expected : {"MESSAGE 1 cam@example.org ops@example.net",
                                 "MESSAGE 2 cam@example.org ops@example.net"}) {
        std::string event;
        ASSERT_TRUE(server.ReadLine(&event, kTimeoutMs)) << expected;
        EXPECT_EQ(event, expected);
    }
    EXPECT_TRUE(Terminate(*process));
}

// A user who has never run the window sets the profile up from a shell with no display; the
// window then starts from it as from a profile it set up itself.
TEST_F(StartupTest, SettingsCommandLineSetsUpAProfileWithoutADisplay)
{
    const auto run = [this](const std::vector<std::string>& arguments,
                            const std::string& input = std::string()) {
        const test::RunResult result = RunCommand(arguments, input);
        EXPECT_TRUE(result.finished) << arguments.front();
        EXPECT_EQ(result.exitCode, 0) << arguments.front() << ": " << result.errorOutput;
        return result.output;
    };
    run({"--set", "Interval=5", "Domain=ftp.example.org", "DriverActive=1", "DriverIndex=0"});
    run({"--set-password", "Password"}, "s3cret-word\n");
    const std::string listing = run({"--list-settings"});
    EXPECT_EQ(listing.find("s3cret"), std::string::npos) << listing;
    EXPECT_NE(listing.find("\nPassword "), std::string::npos) << listing;
    EXPECT_EQ(run({"--get", "Password"}), "set\n");
    EXPECT_EQ(run({"--get", "Interval"}), "5\n");
    EXPECT_NE(run({"--list-devices"}).find("Test Pattern"), std::string::npos);
    EXPECT_NE(run({"--help"}).find("--set-password"), std::string::npos);
    EXPECT_EQ(run({"--version"}).rfind("stillwave (Orvello Stillwave) ", 0), 0u);

    const test::RunResult refused = RunCommand({"--set", "Password=s3cret-word"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.errorOutput.find("--set-password"), std::string::npos) << refused.errorOutput;
    EXPECT_EQ(RunCommand({"--no-such-option"}).exitCode, 2);

    // A first start would count 1 and store its defaults over the values set.
    ASSERT_TRUE(RunOnce());
    const auto profile = LoadProfile("Default.orp");
    EXPECT_EQ(Number(*profile, "RunTimes"), 2u) << "the start took it for a first start";
    EXPECT_EQ(Number(*profile, "Interval"), 5u);
    EXPECT_EQ(Text(*profile, "Domain"), "ftp.example.org");
    EXPECT_EQ(Text(*profile, "Password"), "s3cret-word");
    EXPECT_EQ(Number(*profile, "DriverActive"), 1u) << "the Test Pattern did not connect";
    EXPECT_EQ(Text(*profile, "EmailBody"), "Motion Detected!");
}

// While the program runs, --set has it reload instead of both writing the profile: the value
// set is in force in the running copy, which its own save at the end then keeps.
TEST_F(StartupTest, RunningProgramTakesWhatSetWrote)
{
    WriteProfile("Default.orp", [](ConfigTree& tree) {
        tree.SetNumber("Settings", "RunTimes", 1);
        tree.SetNumber("Settings", "Interval", 30);
    });
    auto process = Launch();
    // Its saver has written the backup: start-up is over, the saver runs.
    ASSERT_TRUE(WaitFor([this] { return LogStarted() && std::filesystem::exists(Home("Default.bkp")); }));

    const test::RunResult set = RunCommand({"--set", "Interval=7", "Domain=ftp.example.org"});
    EXPECT_EQ(set.exitCode, 0) << set.errorOutput;
    EXPECT_NE(set.output.find("(process " + std::to_string(process->Pid()) + ") reloads"),
              std::string::npos) << set.output;
    EXPECT_TRUE(WaitFor([this] {
        return ReadFile(Home("Log.txt")).find("Message : Settings Reloaded") != std::string::npos;
    })) << ReadFile(Home("Log.txt"));
    EXPECT_TRUE(process->Running());
    ASSERT_TRUE(Terminate(*process));

    const auto profile = LoadProfile("Default.orp");
    EXPECT_EQ(Number(*profile, "Interval"), 7u);
    EXPECT_EQ(Text(*profile, "Domain"), "ftp.example.org");
    EXPECT_EQ(Number(*profile, "RunTimes"), 2u);
}

// The base64 text of the e-mail's attachment; empty when it has none.
std::string AttachmentOf(const std::string& mail)
{
    const std::size_t named = mail.find("filename=");
    const std::size_t start = mail.find("\r\n\r\n", named);
    const std::size_t end = mail.find("\r\n--", start);
    if (named == std::string::npos || start == std::string::npos || end == std::string::npos)
        return std::string();
    return mail.substr(start + 4, end - start - 4);
}

// Every e-mail carries what the camera sees when it goes, also with the preview off, where
// nothing else grabs frames, and while a modal dialog (the tip of the day) is open.
TEST_F(StartupTest, EachEmailTakesAFreshFrame)
{
    if (std::filesystem::exists("/dev/video0"))
        GTEST_SKIP() << "the Test Pattern is device 0 only without cameras";
    test::LocalServer server(test::NetScript("smtp_server.py"), {"--dir", root_.Path()},
                             root_.File("server.err"));
    ASSERT_TRUE(server.Started()) << server.Error();
    WriteProfile("Default.orp", [&server](ConfigTree& tree) {
        tree.SetNumber("Settings", "RunTimes", 1);
        tree.SetNumber("Settings", "DriverActive", 1);
        tree.SetNumber("Settings", "DriverIndex", 0);
        tree.SetNumber("Settings", "Preview", 0);
        tree.SetNumber("Settings", "EmailSend", 1);
        tree.SetNumber("Settings", "EmailDelay", 1);
        tree.SetString("Settings", "EmailServer", "127.0.0.1:" + std::to_string(server.Port()));
        tree.SetString("Settings", "EmailFrom", "cam@example.org");
        tree.SetString("Settings", "EmailTo", "ops@example.net");
        tree.SetString("Settings", "EmailFilename", "webcam.jpg");
    });
    auto process = Launch();
    for (int message = 0; message < 2; ++message) {
        std::string event;
        ASSERT_TRUE(server.ReadLine(&event, kTimeoutMs)) << message;
    }
    EXPECT_TRUE(Terminate(*process));
    const std::string first = AttachmentOf(ReadFile(root_.File("1.eml")));
    const std::string second = AttachmentOf(ReadFile(root_.File("2.eml")));
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_TRUE(first != second) << "the second e-mail sent the first one's frame again";
}

// Keeps this process from making files in a folder while it lives: as root, whom permissions do
// not stop, through the file system's immutable flag. Made() is false where neither works.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string path) : path_(std::move(path))
    {
        if (::geteuid() != 0)
            made_ = ::chmod(path_.c_str(), 0555) == 0;
        else
            made_ = SetImmutable(true);
    }
    ~ReadOnlyFolder()
    {
        if (made_ && ::geteuid() != 0)
            ::chmod(path_.c_str(), 0700);
        else if (made_)
            SetImmutable(false);
    }
    bool Made() const { return made_; }

private:
    bool SetImmutable(bool on) const
    {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0)
            ::close(fd);
        return done;
    }

    std::string path_;
    bool made_ = false;
};

// A program folder nothing can be made in is told once, on standard error and in a message over
// the window, and the program still runs and ends cleanly, leaving the folder as it was.
TEST_F(StartupTest, AProgramFolderThatCannotBeWrittenIsToldOnce)
{
    WriteProfile("Default.orp", [](ConfigTree& tree) { tree.SetNumber("Settings", "RunTimes", 4); });
    std::filesystem::create_directories(root_.File("config/Orvello"));
    WriteFile(root_.File("config/Orvello/Stillwave.ini"), "[Tip]\nStartUp=1\n");  // no tips
    const std::string profile = ReadFile(Home("Default.orp"));
    const ReadOnlyFolder readOnly(Home());
    if (!readOnly.Made())
        GTEST_SKIP() << "no way to make a folder read-only here";

    auto process = Launch("window Orvello Stillwave\nsee OK\nsay told\n");
    ASSERT_TRUE(WaitForOutput(*process, "told"));
    QThread::msleep(300);
    EXPECT_TRUE(Terminate(*process));
    const std::string errors = ReadFile(root_.File("program.err"));
    const std::string told = "The program folder " + Home() + " cannot be written";
    const std::size_t first = errors.find(told);
    EXPECT_NE(first, std::string::npos) << errors;
    EXPECT_EQ(errors.find(told, first + 1), std::string::npos) << errors;
    EXPECT_EQ(ReadFile(Home("Default.orp")), profile);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Home()),
                            std::filesystem::directory_iterator()),
              1);
}

// A "Default.oro" beyond the bound (an older version could save one) is not loaded, is recorded,
// and is kept under another name, so the program's own saves cannot replace those elements.
TEST_F(StartupTest, AnOverlayFileOfTooManyElementsIsSetAsideAtStartUp)
{
    WriteProfile("Default.orp", [](ConfigTree& tree) { tree.SetNumber("Settings", "RunTimes", 1); });
    ConfigTree overlay;
    const std::uint8_t box[16] = {0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0, 40, 0, 0, 0};
    for (int i = 1; i <= 2001; ++i) {
        const std::string group = "Element " + std::to_string(i);
        overlay.SetNumber(group, "Type", 4);
        overlay.SetNumber(group, "F1", 0);
        overlay.SetBinary(group, "Rect", box, sizeof box);
    }
    ASSERT_TRUE(overlay.Save(Home("Default.oro")));
    const std::string stored = ReadFile(Home("Default.oro"));

    ASSERT_TRUE(RunOnce());
    const std::string log = ReadFile(Home("Log.txt"));
    EXPECT_NE(log.find("Message : Overlay file not loaded: it holds more than 2000 elements\r\n"
                       "Location : " + Home("Default.oro.refused") + "\r\n"),
              std::string::npos) << log;
    EXPECT_TRUE(ReadFile(Home("Default.oro.refused")) == stored) << "the refused file was not kept";
    ConfigTree saved;
    ASSERT_TRUE(saved.Load(Home("Default.oro")));  // what the program had: no elements
    EXPECT_TRUE(saved.GroupNames().empty());
}

}  // namespace
}  // namespace stillwave
