#include "delivery/DialupWorker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "platform/UserStore.h"
#include "support/DialupStandIns.h"
#include "support/Waiting.h"

namespace stillwave {
namespace {

using Events = std::vector<std::string>;
using test::RecordingDialupWindow;
using test::ScriptedDialupService;
using Script = ScriptedDialupService::Script;

constexpr int kWaitMs = 20000;

TEST(DialStateTest, NetworkManagerWordsGiveTheStatesAndTheirTexts)
{
    struct Case {
        const char* name;
        DialState state;
        const char* text;
    };
    const Case cases[] = {
        {"activating", DialState::Activating, "Connecting device"},
        {"activated", DialState::Activated, "Connected"},
        {"deactivating", DialState::Deactivating, "Disconnecting"},
        {"deactivated", DialState::Deactivated, "Disconnected"},
        {"Activated", DialState::Unknown, "Unknown"},  // nmcli's words are lower case
        {"connected", DialState::Unknown, "Unknown"},
        {"", DialState::Unknown, "Unknown"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DialStateFromName(c.name), c.state) << c.name;
        EXPECT_STREQ(DialStateText(DialStateFromName(c.name)), c.text) << c.name;
    }
}

class DialupWorkerTest : public ::testing::Test {
protected:
    DialupWorkerTest()
    {
        settings_.SetText(SettingId::ModemDevice, "Mobile");
        settings_.SetText(SettingId::ModemUsername, "anna");
        settings_.SetText(SettingId::ModemPassword, "s3cret");
    }

    void Make(ScriptedDialupService::Script script)
    {
        service_ = std::make_shared<ScriptedDialupService>(std::move(script));
        worker_ = std::make_unique<DialupWorker>(tree_, log_, service_, window_);
    }

    // Waits for the attempt to end by itself.
    bool Ended() const
    {
        return test::WaitUntil([&] { return !worker_->IsRunning(); }, kWaitMs);
    }

    std::string LogText() const
    {
        std::string text;
        for (const auto& record : log_.Records())
            text += record.title + ": " + record.message + "\n";
        return text;
    }

    ConfigTree tree_;
    Settings settings_{tree_};
    UserStore store_;
    mutable EventLog log_{store_};
    std::shared_ptr<RecordingDialupWindow> window_ = std::make_shared<RecordingDialupWindow>();
    std::shared_ptr<ScriptedDialupService> service_;
    std::unique_ptr<DialupWorker> worker_;
};

// The link comes up with the settings' credentials, the window follows every state, and
// Disconnect hangs up, waits for the line and destroys the window. A hidden window is never
// shown but follows the states all the same.
TEST_F(DialupWorkerTest, DialsShowsTheStatesAndHangsUpOnDisconnect)
{
    for (const std::uint32_t hide : {0u, 1u}) {
        SCOPED_TRACE(hide);
        settings_.SetNumber(SettingId::ModemHideConnectionDialog, hide);
        window_ = std::make_shared<RecordingDialupWindow>();
        ScriptedDialupService::Script script;
        script.checksUntilReleased = 3;
        Make(script);
        ASSERT_TRUE(worker_->Dial());
        ASSERT_TRUE(test::WaitUntil([&] { return worker_->IsConnected(); }, kWaitMs));
        EXPECT_EQ(worker_->State(), DialState::Activated);

        ASSERT_EQ(service_->Dials().size(), 1u);
        const DialRequest request = service_->Dials()[0];
        EXPECT_EQ(request.connection, "Mobile");
        EXPECT_EQ(request.userName, "anna");
        EXPECT_EQ(request.password, "s3cret");

        EXPECT_TRUE(worker_->Disconnect());
        EXPECT_FALSE(worker_->IsConnected());
        EXPECT_EQ(service_->HangUps(), 1);
        Events expected{"open", "show", "Connecting device...", "Connected...", "close"};
        if (hide)
            expected.erase(expected.begin() + 1);
        EXPECT_EQ(window_->Events(), expected);
    }
    EXPECT_EQ(LogText(), "");
}

// Every way an attempt fails is logged once under "Dialup" as an error, and ends the attempt
// with the window destroyed; only a connection that was made is hung up. A link that goes down
// by itself ends the attempt quietly.
TEST_F(DialupWorkerTest, FailuresAreLoggedUnderDialupAndEndTheAttempt)
{
    struct Case {
        const char* what;
        Script script;
        const char* logged;  // empty: nothing
        Events window;
        int hangUps;
    };
    const std::string gone = "NetworkManager has no dial-up connection named \"Mobile\"";
    const std::string refused = "Connection activation failed: (7) Secrets were required";
    const Case cases[] = {
        {"fails at once", Script::FailingAtOnce(gone), gone.c_str(),
         {"open", "Error: " + gone + "...", "close"}, 0},
        {"fails while activating", Script::Playing({DialState::Activating}, refused),
         refused.c_str(),
         {"open", "show", "Connecting device...", "Error: " + refused + "...", "close"}, 1},
        {"goes down",
         Script::Playing({DialState::Activating, DialState::Activated, DialState::Deactivated}),
         "",
         {"open", "show", "Connecting device...", "Connected...", "Disconnected...", "close"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log_.Clear();
        window_ = std::make_shared<RecordingDialupWindow>();
        Make(c.script);
        ASSERT_TRUE(worker_->Dial());
        ASSERT_TRUE(Ended());
        worker_->Disconnect();

        EXPECT_EQ(window_->Events(), c.window);
        EXPECT_EQ(service_->HangUps(), c.hangUps);
        const auto records = log_.Records();
        if (*c.logged == '\0') {
            EXPECT_EQ(LogText(), "");
            continue;
        }
        ASSERT_EQ(records.size(), 1u) << LogText();
        EXPECT_EQ(records[0].title, "Dialup");
        EXPECT_EQ(records[0].message, c.logged);
        EXPECT_EQ(records[0].severity & kSeverityMask, kSeverityError);
    }
}

// Cancel while the call is still being made: one warning however often it is pressed, the line
// hung up and the window gone.
TEST_F(DialupWorkerTest, CancelLogsOneWarningAndHangsUp)
{
    Make(Script::Playing({DialState::Activating}));
    ASSERT_TRUE(worker_->Dial());
    ASSERT_TRUE(test::WaitUntil([&] { return window_->Seen("Connecting device..."); }, kWaitMs));
    window_->PressCancel();
    window_->PressCancel();
    ASSERT_TRUE(Ended());
    window_->PressCancel();  // after the end: still nothing more

    const auto records = log_.Records();
    ASSERT_EQ(records.size(), 1u) << LogText();
    EXPECT_EQ(records[0].title, "Dialup");
    EXPECT_EQ(records[0].message, "Connection attempt canceled by user");
    EXPECT_EQ(records[0].severity & kSeverityMask, kSeverityWarning);
    EXPECT_EQ(service_->HangUps(), 1);
    EXPECT_EQ(window_->Events().back(), "close");
    EXPECT_FALSE(worker_->IsConnected());
}

}  // namespace
}  // namespace stillwave
