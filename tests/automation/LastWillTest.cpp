// The real program, set up with `--set` and run headless: its availability is "online" while it
// runs, a `--set` while it runs moves it to the new base topic (saying "offline" under the old
// one), and the broker says "offline" for it when it is killed without a word.
#include "MqttPeer.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace stillwave {
namespace {

namespace fs = std::filesystem;
constexpr int kWaitMs = 20000;

TEST(LastWillTest, RunningProgramFollowsSetAndIsOfflineByItsLastWillWhenKilled)
{
    test::TempDir root;
    for (const char* name : {"home", "config", "runtime"})
        fs::create_directories(root.File(name));
    fs::permissions(root.File("runtime"), fs::perms::owner_all);
    const auto broker = test::StartBroker(root.Path());
    ASSERT_TRUE(broker->Started()) << broker->Error();

    test::ChildProcess::Options options;
    options.environment = {{"STILLWAVE_HOME", root.File("home")},
                           {"XDG_CONFIG_HOME", root.File("config")},
                           {"XDG_RUNTIME_DIR", root.File("runtime")}};
    options.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    options.stderrPath = root.File("program.err");
    const auto set = [&](std::vector<std::string> values) {
        values.insert(values.begin(), "--set");
        test::ChildProcess command(STILLWAVE_EXECUTABLE, values, options);
        command.CloseInput();
        return command.WaitForExit(kWaitMs) && command.ExitCode() == 0;
    };
    ASSERT_TRUE(set({"MqttEnabled=1", "MqttBroker=127.0.0.1:" + std::to_string(broker->Port()),
                     "MqttBaseTopic=stillwave/first"}))
        << test::ReadFile(root.File("program.err"));
    test::MqttSubscriber peer(broker->Port(), "stillwave/+/availability");
    ASSERT_TRUE(peer.Started());
    test::ChildProcess program(STILLWAVE_EXECUTABLE, {"--headless"}, options);
    ASSERT_TRUE(program.Started()) << program.Error();
    ASSERT_TRUE(peer.WaitFor("stillwave/first/availability", "online", kWaitMs))
        << test::ReadFile(root.File("program.err"));

    ASSERT_TRUE(set({"MqttBaseTopic=stillwave/killed"}));
    ASSERT_TRUE(peer.WaitFor("stillwave/first/availability", "offline", kWaitMs))
        << test::ReadFile(root.File("program.err"));
    ASSERT_TRUE(peer.WaitFor("stillwave/killed/availability", "online", kWaitMs));

    ASSERT_TRUE(program.Signal(SIGKILL));
    ASSERT_TRUE(program.WaitForExit(kWaitMs));
    EXPECT_TRUE(peer.WaitFor("stillwave/killed/availability",
                             [](const test::MqttMessage& m) {
                                 return m.payload == "offline" && m.retained;
                             },
                             kWaitMs));
}

}  // namespace
}  // namespace stillwave
