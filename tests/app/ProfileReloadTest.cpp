/*
 * Checks that a reload takes over a profile or overlay file that differs from what the saver last
 * wrote, and otherwise leaves the state in memory alone. The fixture writes both files, loads them
 * into a tree and an overlay set, and has the saver write once, so that later edits to the files
 * count as changes from outside. The tests then edit files or memory, call Reload and compare the
 * outcome flags, the tree, the set and the log. Some go on to SaveChanged, to see that the saver
 * does not undo what was just reloaded.
 */
#include "app/ProfileReload.h"

#include "BuildConfig.h"
#include "app/ProfileFiles.h"
#include "app/SettingsSaver.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "overlay/DefaultOverlayFiles.h"
#include "overlay/OverlaySet.h"
#include "platform/UserStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>

namespace stillwave {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Element i starts 10 * i from the left and is 100 wide, so i = 2 gives the rect 20, 10, 120, 60.
// Counting starts at 0 on each call, so one element added to a filled set lies exactly on its
// first.
void AddElements(OverlaySet& set, int count)
{
    for (int i = 0; i < count; ++i) {
        OverlayElement* element = set.Add();
        element->Type = 1;
        element->rect = Rect{10 * i, 10, 10 * i + 100, 60};
        element->Scale = Rect{0, 0, 320, 240};
    }
}

// A missing entry reads as 0xFFFFFFFF, which keeps it apart from a stored 0.
std::uint32_t Number(const ConfigTree& tree, const char* key)
{
    std::uint32_t value = 0;
    return tree.GetNumber("Settings", key, value) ? value : 0xFFFFFFFFu;
}

// A running program's settings as start-up leaves them, saved once by its saver; the settings
// command line changes the files from outside.
class ProfileReloadTest : public ::testing::Test {
protected:
    ProfileReloadTest() : profile_(dir_.Path()), overlayFiles_(dir_.Path())
    {
        ConfigTree first;
        first.SetFileKey(build::kProfileKey);
        first.SetNumber("Settings", "RunTimes", 3);
        first.SetNumber("Settings", "Interval", 30);
        EXPECT_TRUE(profile_.Save(first));
        OverlaySet set;
        AddElements(set, 2);
        EXPECT_TRUE(overlayFiles_.Save(set));

        // The key has to be set before Load, and has to be the one the file was saved with.
        tree_.SetFileKey(build::kProfileKey);
        profile_.Load(tree_);
        overlayFiles_.Load(overlays_);
        // Reloads are measured against the files as this save leaves them, so it comes after both
        // loads.
        EXPECT_TRUE(saver_.SaveAll());
    }

    // Works on a tree of its own, read from disk, so tree_ does not see the change and the entries
    // that `change` leaves alone keep their stored values. The source must be the profile itself.
    // A failed ASSERT leaves only this helper; the calling test runs on.
    void ChangeFromOutside(const std::function<void(ConfigTree&)>& change)
    {
        ConfigTree tree;
        tree.SetFileKey(build::kProfileKey);
        ASSERT_EQ(profile_.Load(tree), ProfileFiles::Source::Profile);
        change(tree);
        ASSERT_TRUE(profile_.Save(tree));
    }

    // Builds a new ProfileReload for each call, over the same tree, set, saver and log. The
    // replacer has to call `replace` itself; counting the calls lets a test tell a replaced set
    // from one that was left alone.
    ProfileReload::Outcome Reload()
    {
        ProfileReload reload(dir_.Path(), tree_, overlays_, saver_, log_);
        reload.SetOverlayReplacer([this](const std::function<void()>& replace) {
            ++replacements_;
            replace();
        });
        return reload.Run();
    }

    // The message needs only to begin with the text, so a record may add details after it; the
    // severity must match exactly.
    bool Logged(const std::string& message, std::uint32_t severity) const
    {
        for (const LogRecord& record : log_.Records())
            if (record.message.find(message) == 0 && record.severity == severity)
                return true;
        return false;
    }

    // Members are built in this order: dir_ comes first because the others take its path, and
    // saver_ comes after the tree, the set and the log it is given.
    TempDir dir_;
    ProfileFiles profile_;
    DefaultOverlayFiles overlayFiles_;
    UserStore store_;
    EventLog log_{store_};
    ConfigTree tree_;
    OverlaySet overlays_;
    SettingsSaver saver_{dir_.Path(), tree_, overlays_, log_};
    int replacements_ = 0;
};

TEST_F(ProfileReloadTest, AChangedProfileIsTakenAndTheSaverDoesNotWriteTheOldStateBack)
{
    // This run counted itself after the file was written.
    Settings(tree_).SetNumber(SettingId::RunTimes, 4);
    // The file still says RunTimes 3 while memory says 4. The two Driver entries are what should
    // set captureChanged; the later round changes Interval alone and expects it unset.
    ChangeFromOutside([](ConfigTree& tree) {
        tree.SetNumber("Settings", "Interval", 9);
        tree.SetNumber("Settings", "DriverActive", 1);
        tree.SetNumber("Settings", "DriverIndex", 0);
    });
    const std::string written = ReadFile(profile_.ProfilePath());

    const ProfileReload::Outcome outcome = Reload();
    EXPECT_TRUE(outcome.profileChanged);
    EXPECT_TRUE(outcome.captureChanged);
    EXPECT_FALSE(outcome.overlaysChanged);
    EXPECT_FALSE(outcome.failed);
    // Interval comes from the file, but the run count stays at memory's 4, not the file's 3.
    EXPECT_EQ(Number(tree_, "Interval"), 9u);
    EXPECT_EQ(Number(tree_, "RunTimes"), 4u);
    EXPECT_EQ(replacements_, 0) << "an unchanged overlay file replaced the set";
    EXPECT_TRUE(Logged("Settings Reloaded", kSeverityInformation));

    ASSERT_TRUE(saver_.SaveChanged());
    ConfigTree saved;
    saved.SetFileKey(build::kProfileKey);
    ASSERT_TRUE(saved.Load(profile_.ProfilePath()));
    EXPECT_EQ(Number(saved, "Interval"), 9u);
    EXPECT_EQ(Number(saved, "RunTimes"), 4u);

    // Only what differs from the file makes the saver write; after that, nothing.
    Settings(tree_).SetNumber(SettingId::RunTimes, 3);
    // Now the counts are the other way round: 3 in memory, 4 in the file. The file can stay byte
    // for byte the same after SaveChanged only if the reload leaves nothing that differs from it.
    ChangeFromOutside([](ConfigTree& tree) { tree.SetNumber("Settings", "Interval", 11); });
    const std::string second = ReadFile(profile_.ProfilePath());
    EXPECT_FALSE(Reload().captureChanged);
    ASSERT_TRUE(saver_.SaveChanged());
    EXPECT_EQ(ReadFile(profile_.ProfilePath()), second);
    EXPECT_NE(second, written);
}

TEST_F(ProfileReloadTest, FilesUnchangedSinceTheLastSaveKeepLaterEdits)
{
    Settings(tree_).SetNumber(SettingId::Interval, 45);
    // Memory is now ahead of both files: Interval 45 against 30, and three elements against two.
    // Taking the files again would lose these edits.
    AddElements(overlays_, 1);
    const ProfileReload::Outcome outcome = Reload();
    EXPECT_FALSE(outcome.profileChanged);
    EXPECT_FALSE(outcome.overlaysChanged);
    EXPECT_EQ(Number(tree_, "Interval"), 45u);
    EXPECT_EQ(overlays_.Count(), 3u);
}

TEST_F(ProfileReloadTest, AChangedOverlayFileReplacesTheSet)
{
    OverlaySet outside;
    AddElements(outside, 1);
    // A right edge of 33 marks the element as the one from the file, since those made by
    // AddElements end at 100 or further right.
    outside.Elements().front()->rect = Rect{1, 2, 33, 44};
    ASSERT_TRUE(overlayFiles_.Save(outside));
    const std::string written = ReadFile(overlayFiles_.CurrentPath());

    const ProfileReload::Outcome outcome = Reload();
    EXPECT_TRUE(outcome.overlaysChanged);
    EXPECT_FALSE(outcome.profileChanged);
    EXPECT_EQ(replacements_, 1);
    ASSERT_EQ(overlays_.Count(), 1u);
    EXPECT_EQ(overlays_.Elements().front()->rect.right, 33);
    ASSERT_TRUE(saver_.SaveChanged());
    EXPECT_EQ(ReadFile(overlayFiles_.CurrentPath()), written);
}

TEST_F(ProfileReloadTest, ADamagedFileKeepsTheSettingsInForceAndSaysSo)
{
    Settings(tree_).SetNumber(SettingId::Interval, 45);
    // Taken after the edit to 45, which no file holds, so a refused reload must also keep changes
    // that were not saved yet.
    const std::string inForce = tree_.Serialize();
    const std::string overlaysInForce = overlays_.Snapshot();
    ConfigTree notSetUp;
    notSetUp.SetFileKey(build::kProfileKey);
    notSetUp.SetNumber("Settings", "Interval", 5);  // no "RunTimes": never through a start
    ASSERT_TRUE(notSetUp.Save(dir_.File("notsetup")));
    const std::string profile = ReadFile(profile_.ProfilePath());
    const std::string overlays = ReadFile(overlayFiles_.CurrentPath());
    struct Damage {
        const char* what;
        std::string path;
        std::string bytes;
        const char* complaint;
    };
    const Damage damages[] = {
        {"noise", profile_.ProfilePath(), "\x13\x99\x01garbled\xff", "Unable to reload the profile"},
        {"empty", profile_.ProfilePath(), "", "Unable to reload the profile"},
        {"cut short", profile_.ProfilePath(), profile.substr(0, profile.size() / 2),
         "Unable to reload the profile"},
        {"not set up", profile_.ProfilePath(), ReadFile(dir_.File("notsetup")),
         "Unable to reload the profile"},
        {"overlay noise", overlayFiles_.CurrentPath(), "\x13\x99\x01garbled\xff",
         "Unable to reload the overlay"},
        {"overlay cut short", overlayFiles_.CurrentPath(), overlays.substr(0, overlays.size() / 2),
         "Unable to reload the overlay"},
    };
    for (const Damage& damage : damages) {
        // A complaint left from the case before would otherwise satisfy Logged.
        log_.Clear();
        // Both files are made whole again before one is damaged, so each case fails for its own
        // damage and not for that of an earlier round.
        WriteFile(profile_.ProfilePath(), profile);
        WriteFile(overlayFiles_.CurrentPath(), overlays);
        WriteFile(damage.path, damage.bytes);
        const ProfileReload::Outcome outcome = Reload();
        EXPECT_TRUE(outcome.failed) << damage.what;
        EXPECT_EQ(tree_.Serialize(), inForce) << damage.what;
        EXPECT_EQ(overlays_.Snapshot(), overlaysInForce) << damage.what;
        EXPECT_TRUE(Logged(damage.complaint, kSeverityWarning)) << damage.what;
    }
}

}  // namespace
}  // namespace stillwave
