// The real program, set up with `--set` and run headless: its availability is "online" while it
// runs and the broker says "offline" for it when it is killed without a word.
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

TEST(LastWillTest, KilledProgramIsOfflineByItsLastWill)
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
    {
        test::ChildProcess set(STILLWAVE_EXECUTABLE,
                               {"--set", "MqttEnabled=1",
                                "MqttBroker=127.0.0.1:" + std::to_string(broker->Port()),
                                "MqttBaseTopic=stillwave/killed", "MqttCommands=1"},
                               options);
        set.CloseInput();
        ASSERT_TRUE(set.WaitForExit(kWaitMs));
        ASSERT_EQ(set.ExitCode(), 0) << test::ReadFile(root.File("program.err"));
    }
    test::MqttSubscriber peer(broker->Port(), "stillwave/killed/availability");
    ASSERT_TRUE(peer.Started());
    test::ChildProcess program(STILLWAVE_EXECUTABLE, {"--headless"}, options);
    ASSERT_TRUE(program.Started()) << program.Error();
    ASSERT_TRUE(peer.WaitFor("stillwave/killed/availability", "online", kWaitMs))
        << test::ReadFile(root.File("program.err"));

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
