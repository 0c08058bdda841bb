// Runs the real program against a temporary program folder on the offscreen platform and ends it
// the way a desktop session does, with SIGTERM.
#include "BuildConfig.h"
#include "config/ConfigTree.h"
#include "net/LocalServer.h"
#include "support/ChildProcesses.h"
#include "support/TempDir.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace stillwave {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

constexpr int kTimeoutMs = 20000;
constexpr int kPollMs = 25;  // the conditions read files the program writes

bool WaitFor(const std::function<bool()>& condition)
{
    return test::WaitUntil(condition, kTimeoutMs, kPollMs);
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        STILLWAVE_SKIP_WITHOUT_CHILD_PROCESSES();
    }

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

    std::unique_ptr<QProcess> Launch() const
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("STILLWAVE_HOME"), QString::fromStdString(Home()));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(root_.File("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(root_.File("runtime")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process->setProcessEnvironment(env);
        process->start(QStringLiteral(STILLWAVE_EXECUTABLE), {});
        EXPECT_TRUE(process->waitForStarted(kTimeoutMs));
        return process;
    }

    bool LogStarted() const
    {
        return ReadFile(Home("Log.txt")).find("Message : Application Started") != std::string::npos;
    }

    // Starts the program, waits until it runs and ends it with the signal; true on a clean exit.
    bool RunOnce(const std::function<bool()>& ready = {}, int signalNumber = SIGTERM)
    {
        std::remove(Home("Log.txt").c_str());
        auto process = Launch();
        EXPECT_TRUE(WaitFor([&] { return LogStarted() && (!ready || ready()); }));
        QThread::msleep(300);
        return Terminate(*process, signalNumber);
    }

    static bool Terminate(QProcess& process, int signalNumber = SIGTERM)
    {
        ::kill(static_cast<pid_t>(process.processId()), signalNumber);
        const bool finished = process.waitForFinished(kTimeoutMs);
        EXPECT_TRUE(finished) << "the program did not end after SIGTERM";
        if (!finished) {
            process.kill();
            process.waitForFinished();
        }
        return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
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
    // The first start saves the profile at once, then shows the tip of the day modally: the
    // signal must end the program from inside that dialog as well.
    ASSERT_TRUE(RunOnce([this] { return std::filesystem::exists(Home("Default.orp")); }));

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

    // A hang-up and an interrupt end it the same way.
    ASSERT_TRUE(RunOnce({}, SIGHUP));
    EXPECT_EQ(Number(*LoadProfile("Default.orp"), "RunTimes"), 2u);
    EXPECT_EQ(Number(*LoadProfile("Default.bkp"), "RunTimes"), 2u);
    ASSERT_TRUE(RunOnce({}, SIGINT));
    EXPECT_EQ(Number(*LoadProfile("Default.orp"), "RunTimes"), 3u);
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
    auto first = Launch();
    ASSERT_TRUE(WaitFor([this] { return LogStarted() && std::filesystem::exists(Home("Default.orp")); }));
    QThread::msleep(300);
    const std::string log = ReadFile(Home("Log.txt"));
    const auto profileTime = std::filesystem::last_write_time(Home("Default.orp"));

    auto second = Launch();
    std::string said;
    ASSERT_TRUE(WaitFor([&] {
        second->waitForReadyRead(50);
        said += second->readAllStandardError().toStdString();
        return said.find("Orvello Stillwave is already running.") != std::string::npos;
    })) << said;
    Terminate(*second);  // closes its message box
    EXPECT_EQ(second->exitCode(), 1);

    EXPECT_EQ(ReadFile(Home("Log.txt")), log);
    EXPECT_EQ(std::filesystem::last_write_time(Home("Default.orp")), profileTime);
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_TRUE(Terminate(*first));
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

}  // namespace
}  // namespace stillwave
