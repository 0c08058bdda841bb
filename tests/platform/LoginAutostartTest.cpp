#include "platform/LoginAutostart.h"

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace stillwave {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

bool ValidatorPresent()
{
    return test::RunProgram("desktop-file-validate", {"--help"}, 30000).error.empty();
}

// desktop-file-validate's verdict on `path` (what it said in `report`); true when it accepts it.
bool Validates(const std::string& path, std::string& report)
{
    const test::RunResult run = test::RunProgram("desktop-file-validate", {path}, 30000);
    report = run.error + run.output + run.errorOutput;
    return run.exitCode == 0 && report.find("error") == std::string::npos;
}

// Each path carries characters the Exec line's two layers of escaping must survive.
const char* const kAwkwardPaths[] = {
    "/usr/bin/stillwave",
    "/home/ann/My Programs/stillwave",
    "/opt/a\"quote'and`tick/stillwave",
    "/opt/back\\slash/$HOME/stillwave",
    "/opt/100%/%f/stillwave",
    "/opt/caf\xC3\xA9 (test); & <x>|*?#~/stillwave",
};

TEST(LoginAutostartTest, EntryNamesTheProgramThroughQuotingAndIsRemoved)
{
    for (const char* path : kAwkwardPaths) {
        SCOPED_TRACE(path);
        TempDir dir;
        const LoginAutostart autostart(dir.File("autostart"));
        EXPECT_FALSE(autostart.IsEnabled(path));
        ASSERT_TRUE(autostart.Enable(path));
        EXPECT_TRUE(autostart.IsEnabled(path));
        EXPECT_FALSE(autostart.IsEnabled("/usr/bin/other"));
        EXPECT_FALSE(autostart.IsEnabled(std::string(path) + "2"));

        EXPECT_TRUE(autostart.Disable());
        EXPECT_FALSE(fs::exists(autostart.EntryPath()));
        EXPECT_FALSE(autostart.IsEnabled(path));
        EXPECT_TRUE(autostart.Disable()) << "nothing to remove is not a failure";
    }
}

TEST(LoginAutostartTest, EntryPassesTheDesktopEntryValidator)
{
    if (!ValidatorPresent())
        GTEST_SKIP() << "desktop-file-validate is not installed";
    for (const char* path : kAwkwardPaths) {
        SCOPED_TRACE(path);
        TempDir dir;
        const LoginAutostart autostart(dir.File("autostart"));
        ASSERT_TRUE(autostart.Enable(path));
        std::string report;
        EXPECT_TRUE(Validates(autostart.EntryPath(), report)) << report;
    }
}

TEST(LoginAutostartTest, RefusesPathsAnExecLineCannotCarry)
{
    TempDir dir;
    const LoginAutostart autostart(dir.File("autostart"));
    for (const char* path : {"", "stillwave", "bin/stillwave", "/opt/line\nbreak", "/opt/\xFF"}) {
        EXPECT_FALSE(autostart.Enable(path)) << path;
        EXPECT_FALSE(fs::exists(autostart.EntryPath())) << path;
    }
}

TEST(LoginAutostartTest, ReadsEntriesWrittenByHand)
{
    struct Case {
        const char* what;
        const char* entry;
        bool enabled;
    };
    const Case cases[] = {
        {"unquoted with arguments", "[Desktop Entry]\nType=Application\nExec=/usr/bin/stillwave --x\n", true},
        {"spaces round the equals", "[Desktop Entry]\nExec = \"/usr/bin/stillwave\"\n", true},
        {"hidden", "[Desktop Entry]\nExec=/usr/bin/stillwave\nHidden=true\n", false},
        {"another program", "[Desktop Entry]\nExec=/usr/bin/stillwave-old\n", false},
        {"Exec of another group", "[Desktop Entry]\nType=Application\n[Desktop Action x]\n"
                                  "Exec=/usr/bin/stillwave\n", false},
        {"no group", "Exec=/usr/bin/stillwave\n", false},
        {"unclosed quote", "[Desktop Entry]\nExec=\"/usr/bin/stillwave\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::create_directories(dir.File("autostart"));
        const LoginAutostart autostart(dir.File("autostart"));
        WriteFile(autostart.EntryPath(), c.entry);
        EXPECT_EQ(autostart.IsEnabled("/usr/bin/stillwave"), c.enabled);
    }
}

TEST(LoginAutostartTest, ShownTickedWhenNamedOrWhenOurPathIsUnknown)
{
    TempDir dir;
    const LoginAutostart autostart(dir.File("autostart"));
    EXPECT_TRUE(autostart.ShownAsEnabled(""));
    EXPECT_FALSE(autostart.ShownAsEnabled("/usr/bin/stillwave"));
    ASSERT_TRUE(autostart.Enable("/usr/bin/stillwave"));
    EXPECT_TRUE(autostart.ShownAsEnabled("/usr/bin/stillwave"));
}

TEST(LoginAutostartTest, EntryLivesUnderTheConfigFolderTheEnvironmentNames)
{
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    const std::string restore = saved != nullptr ? saved : "";
    TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    EXPECT_EQ(LoginAutostart().EntryPath(), dir.File("autostart/org.orvello.Stillwave.desktop"));
    setenv("XDG_CONFIG_HOME", "relative/config", 1);  // ignored, as the base directory rules say
    const char* home = std::getenv("HOME");
    EXPECT_EQ(LoginAutostart().EntryPath(),
              std::string(home != nullptr ? home : "") + "/.config/autostart/org.orvello.Stillwave.desktop");
    if (saved != nullptr)
        setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace stillwave
