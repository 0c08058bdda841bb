#include "delivery/NmcliDialupService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "delivery/DialupWorker.h"
#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "platform/UserStore.h"
#include "support/TempDir.h"
#include "support/Waiting.h"

namespace stillwave {
namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

constexpr int kWaitMs = 20000;

NmcliDialupService::Options At(const std::string& program)
{
    NmcliDialupService::Options options;
    options.program = program;
    return options;
}

// A stand-in for nmcli that answers as NetworkManager would, records every argument list, and
// for `connection up` records the type, mode and contents of its passwd-file, and whether the
// file is removed once it has been read, while nmcli still runs.
constexpr char kFakeNmcli[] = R"sh(#!/bin/sh
dir="$(dirname "$0")"
printf '%s\n' '---' >> "$dir/calls"
for argument in "$@"; do printf '%s\n' "$argument" >> "$dir/calls"; done
case "$*" in
  *"connection show --active"*) cat "$dir/active" 2>/dev/null ;;
  *"connection show"*)
    printf '%s\n' 'Wired connection 1:1111:802-3-ethernet' 'Office\: VPN:2222:vpn' 'Mobile:3333:gsm' ;;
  *"connection up uuid 2222"*)
    echo "Error: Connection activation failed: (7) Secrets were required, but not provided." >&2
    echo "Hint: use 'journalctl -xe NM_CONNECTION=2222' to get more details." >&2
    exit 4 ;;
  *"connection up uuid 3333 passwd-file "*)
    file="$8"
    stat -c '%a %F' "$file" > "$dir/passwd-mode"
    cat "$file" > "$dir/passwd-contents"
    waits=0
    while [ -e "$file" ] && [ $waits -lt 300 ]; do sleep 0.01; waits=$((waits + 1)); done
    if [ -e "$file" ]; then echo kept; else echo removed; fi > "$dir/passwd-after-read"
    echo '3333:activated' > "$dir/active" ;;
  *"connection down"*) rm -f "$dir/active" ;;
esac
exit 0
)sh";

class NmcliDialupServiceTest : public ::testing::Test {
protected:
    NmcliDialupServiceTest()
    {
        test::WriteFile(program_, kFakeNmcli);
        fs::permissions(program_, fs::perms::owner_all);
    }

    // The argument lists nmcli was started with, in order.
    std::vector<Arguments> Calls() const
    {
        std::vector<Arguments> calls;
        std::istringstream in(test::ReadFile(dir_.File("calls")));
        for (std::string line; std::getline(in, line);) {
            if (line == "---")
                calls.emplace_back();
            else if (!calls.empty())
                calls.back().push_back(line);
        }
        return calls;
    }

    test::TempDir dir_;
    const std::string program_ = dir_.File("nmcli");
};

// The dialling profiles are listed (terse escapes undone); a dial sets the user name for the
// session and hands the password over only through the passwd-file: a 0600 pipe that is gone
// once nmcli has read it. Its line names the secret of the profile's type.
TEST_F(NmcliDialupServiceTest, PasswordTravelsOnlyThroughAPrivatePipeThatIsGoneAfterwards)
{
    NmcliDialupService service(At(program_));
    std::vector<std::string> names;
    ASSERT_TRUE(service.ListConnections(names, 255));
    EXPECT_EQ(names, (std::vector<std::string>{"Office: VPN", "Mobile"}));

    const std::string password = "pa55 w:ord";
    std::string error;
    ASSERT_TRUE(service.Dial({"Mobile", "anna", password}, error)) << error;
    ASSERT_TRUE(test::WaitUntil(
        [&] { return service.Status().state != DialState::Activating; }, kWaitMs, 5));
    const DialStatus status = service.Status();
    EXPECT_EQ(status.state, DialState::Activated);
    EXPECT_EQ(status.error, "");

    const std::vector<Arguments> calls = Calls();
    ASSERT_EQ(calls.size(), 4u);  // list, list again by the dial, modify, up
    for (const Arguments& call : calls) {
        for (const std::string& argument : call)
            EXPECT_EQ(argument.find("pa55"), std::string::npos) << argument;
    }
    EXPECT_EQ(calls[2], (Arguments{"connection", "modify", "--temporary", "uuid", "3333",
                                   "gsm.username", "anna"}));
    const Arguments& up = calls[3];
    ASSERT_EQ(up.size(), 8u);
    EXPECT_EQ(Arguments(up.begin(), up.begin() + 7),
              (Arguments{"--wait", "90", "connection", "up", "uuid", "3333", "passwd-file"}));
    EXPECT_EQ(test::ReadFile(dir_.File("passwd-mode")), "600 fifo\n");
    EXPECT_EQ(test::ReadFile(dir_.File("passwd-contents")), "gsm.password:" + password);
    EXPECT_EQ(test::ReadFile(dir_.File("passwd-after-read")), "removed\n");
    const fs::path passwordFile = up[7];
    EXPECT_FALSE(fs::exists(passwordFile));
    EXPECT_FALSE(fs::exists(passwordFile.parent_path()));

    service.HangUp();
    EXPECT_TRUE(service.Released());
    EXPECT_EQ(Calls().back(),
              (Arguments{"--wait", "2", "connection", "down", "uuid", "3333"}));
}

// Without a user name or password the profile's own are used: no modify, no passwd-file. nmcli's
// complaint is the error, without its "Error: " lead.
TEST_F(NmcliDialupServiceTest, RefusedActivationReportsNmclisText)
{
    NmcliDialupService service(At(program_));
    std::string error;
    ASSERT_TRUE(service.Dial({"Office: VPN", "", ""}, error)) << error;
    ASSERT_TRUE(test::WaitUntil([&] { return !service.Status().error.empty(); }, kWaitMs, 5));

    EXPECT_EQ(service.Status().error,
              "Connection activation failed: (7) Secrets were required, but not provided.");
    EXPECT_EQ(Calls().back(),
              (Arguments{"--wait", "90", "connection", "up", "uuid", "2222"}));
    EXPECT_FALSE(service.Dial({"Wired connection 1", "", ""}, error));  // does not dial
    EXPECT_EQ(error, "NetworkManager has no dial-up connection named \"Wired connection 1\"");
}

// Without nmcli the page has nothing to list, and a dial fails at once with a "Dialup" error.
TEST(NmcliMissingTest, NothingToListAndDiallingFailsWithADialupError)
{
    test::TempDir dir;
    const auto service =
        std::make_shared<NmcliDialupService>(At(dir.File("nmcli")));
    std::vector<std::string> names{"stale"};
    EXPECT_FALSE(service->ListConnections(names, 255));
    EXPECT_TRUE(names.empty());

    ConfigTree tree;
    Settings(tree).SetText(SettingId::ModemDevice, "Mobile");
    UserStore store;
    EventLog log(store);
    DialupWorker worker(tree, log, service);
    ASSERT_TRUE(worker.Dial());
    ASSERT_TRUE(test::WaitUntil([&] { return !worker.IsRunning(); }, kWaitMs));
    const auto records = log.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].title, "Dialup");
    EXPECT_EQ(records[0].message, "NetworkManager's command-line tool (nmcli) is not installed");
    EXPECT_EQ(records[0].severity & kSeverityMask, kSeverityError);
}

}  // namespace
}  // namespace stillwave
