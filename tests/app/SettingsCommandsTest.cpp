/*
 * Checks the commands that list, read and change the settings stored in a profile folder, by their
 * exit codes, their output and what ends up in the file. Most tests write a used profile, run
 * commands on it and load the file again into a new tree to see what was stored. Commands() makes
 * a new object for each call, so one command passes its result to the next through the file. They
 * share output_, which a test clears before it compares exact text or looks for something an
 * earlier command printed.
 */
#include "app/SettingsCommands.h"

#include "BuildConfig.h"
#include "app/ProfileFiles.h"
#include "capture/DeviceList.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sys/stat.h>

namespace stillwave {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

class SettingsCommandsTest : public ::testing::Test {
protected:
    // A profile past its first start, with credentials and an entry of another group.
    void WriteUsedProfile()
    {
        // Starts from an empty tree, so saving it puts the profile back to exactly these entries,
        // whatever an earlier case had stored.
        ConfigTree tree;
        tree.SetFileKey(build::kProfileKey);
        tree.SetNumber("Settings", "RunTimes", 4);
        tree.SetNumber("Settings", "Interval", 60);
        tree.SetString("Settings", "Domain", "old.example.org");
        // The secrets that are not empty share a beginning, so one search for it finds a leak of
        // any of them.
        tree.SetString("Settings", "Password", "hunter2-ftp");
        tree.SetString("Settings", "EmailPassword", "hunter2-mail");
        // Empty on purpose: Get has to tell "empty" from "set" without showing either value.
        tree.SetString("Settings", "ModemPassword", "");
        tree.SetString("Settings", "EmailBody", "line one\nline two");
        tree.SetString("HTML Variables", "Title", "Garden");
        tree.SetNumber("HTML Variables", "Columns", 3);
        tree.SetString("Destination 1", "SecretKey", "hunter2-s3");
        ASSERT_TRUE(ProfileFiles(dir_.Path()).Save(tree));
    }

    // Reads the file afresh on each call. A failed load is reported, but the tree is still
    // returned. The caller owns it; `Text(*Profile(), ...)` works because Text returns its own
    // string before the temporary tree is gone.
    std::unique_ptr<ConfigTree> Profile(const char* name = ProfileFiles::kProfileName) const
    {
        auto tree = std::make_unique<ConfigTree>();
        tree->SetFileKey(build::kProfileKey);
        EXPECT_TRUE(tree->Load(dir_.File(name))) << name;
        return tree;
    }

    SettingsCommands Commands() { return SettingsCommands(dir_.Path(), build::kProfileKey, output_); }

    TempDir dir_;
    CommandOutput output_;
};

// Returns 0xFFFFFFFF when there is no such number, so that a missing entry does not pass for 0.
std::uint32_t Number(const ConfigTree& tree, const char* group, const char* key)
{
    std::uint32_t value = 0;
    return tree.GetNumber(group, key, value) ? value : 0xFFFFFFFFu;
}

// Keeps a missing entry apart from an empty one: a revoked live token reads as "<missing>", an
// emptied SecretKey as "".
std::string Text(const ConfigTree& tree, const char* group, const char* key)
{
    std::string value;
    return tree.GetString(group, key, value) ? value : std::string("<missing>");
}

TEST_F(SettingsCommandsTest, SetTakesValuesByKindAndBoundsAndWritesNothingWhenOneIsRefused)
{
    // One call of Set and what it should do. The loop below tells accepted from refused cases by
    // whether `check` is filled, so an accepted case needs a check even if it is a small one.
    struct Case {
        std::vector<std::string> assignments;
        int exitCode;
        std::string complaint;  // part of what standard error says; empty when accepted
        std::function<void(const ConfigTree&)> check;  // accepted cases
    };
    // The limits come from the setting's own definition, so these cases stay right when the
    // allowed range changes.
    const NumberBounds quality = SettingsReader::Definition(SettingId::JpegQuality).bounds;
    const std::string qualityRange =
        "from " + std::to_string(quality.least) + " to " + std::to_string(quality.most);
    // One past the greatest allowed value, the nearest number that must be refused.
    const std::string pastQuality = "JpegQuality=" + std::to_string(quality.most + 1);
    // Names match in any case, and an assignment splits at its first '=', so "EmailSubject=a=b c"
    // stores "a=b c". Several refused values sit right at a limit: 4294967296 is one more than 32
    // bits can hold, and 1024 bytes are one more than the 1023 allowed.
    const Case cases[] = {
        {{"Interval=5"}, kExitDone, "",
         [](const ConfigTree& t) { EXPECT_EQ(Number(t, "Settings", "Interval"), 5u); }},
        {{"interval=7", "Domain=ftp.example.org:2121", "Publishing=1"}, kExitDone, "",
         [](const ConfigTree& t) {
             EXPECT_EQ(Number(t, "Settings", "Interval"), 7u);
             EXPECT_EQ(Text(t, "Settings", "Domain"), "ftp.example.org:2121");
             EXPECT_EQ(Number(t, "Settings", "Publishing"), 1u);
         }},
        {{"EmailSubject=a=b c"}, kExitDone, "",
         [](const ConfigTree& t) { EXPECT_EQ(Text(t, "Settings", "EmailSubject"), "a=b c"); }},
        {{"CKKeyColor=0x00FF00", "JpegQuality=" + std::to_string(quality.most)}, kExitDone, "",
         [quality](const ConfigTree& t) {
             // The 0x prefix makes the value hexadecimal, and leading zeros do not count: 0x00FF00
             // is stored as 0xFF00.
             EXPECT_EQ(Number(t, "Settings", "CKKeyColor"), 0xFF00u);
             EXPECT_EQ(Number(t, "Settings", "JpegQuality"), quality.most);
         }},
        {{"HTML Variables/Title=Pond", "html variables/COLUMNS=4"}, kExitDone, "",
         [](const ConfigTree& t) {
             EXPECT_EQ(Text(t, "HTML Variables", "Title"), "Pond");
             // "COLUMNS" must reach the entry stored as "Columns", and the entry must stay a
             // number, or GetNumber would not find the 4.
             EXPECT_EQ(Number(t, "HTML Variables", "Columns"), 4u);
         }},
        {{"Settings/Interval=9"}, kExitDone, "",
         [](const ConfigTree& t) { EXPECT_EQ(Number(t, "Settings", "Interval"), 9u); }},
        // A destination's entries make its group; the next one follows without a gap.
        {{"Destination 1/Kind=webdav", "destination 1/url=https://dav.example.org/cam/",
          "Destination 1/Enabled=1", "Destination 2/Kind=s3", "Destination 2/Region=eu-1"},
         kExitDone, "",
         [](const ConfigTree& t) {
             // The used profile has only a SecretKey in this group. Kind, Url and Enabled are new
             // entries, and "url" is stored under its proper spelling.
             EXPECT_EQ(Text(t, "Destination 1", "Kind"), "webdav");
             EXPECT_EQ(Text(t, "Destination 1", "Url"), "https://dav.example.org/cam/");
             EXPECT_EQ(Number(t, "Destination 1", "Enabled"), 1u);
             // Adding entries to a group leaves those it already had as they were.
             EXPECT_EQ(Text(t, "Destination 1", "SecretKey"), "hunter2-s3");
             EXPECT_EQ(Text(t, "Destination 2", "Kind"), "s3");
             EXPECT_EQ(Text(t, "Destination 2", "Region"), "eu-1");
         }},
        {{"Destination 1/Kind=ftp"}, kExitRefused, "allowed: sftp, webdav, post, s3", {}},
        {{"Destination 1/Enabled=2"}, kExitRefused, "from 0 to 1", {}},
        {{"Destination 1/Password=x"}, kExitRefused, "--set-password Destination 1/Password", {}},
        {{"Destination 3/Kind=sftp"}, kExitRefused, "there is no \"Destination 2\"", {}},
        {{"Destination 0/Kind=sftp"}, kExitRefused, "no group \"Destination 0\"", {}},
        {{"Nonsense=1"}, kExitRefused, "unknown setting \"Nonsense\"", {}},
        {{"HTML Variables/Missing=1"}, kExitRefused, "has no entry \"Missing\"", {}},
        {{"Nowhere/Title=1"}, kExitRefused, "no group \"Nowhere\"", {}},
        {{pastQuality}, kExitRefused, qualityRange, {}},
        {{"JpegQuality=0"}, kExitRefused, qualityRange, {}},
        {{"FtpSecurity=3"}, kExitRefused, "from 0 to 2", {}},
        {{"Publishing=2"}, kExitRefused, "from 0 to 1", {}},
        {{"Interval=-1"}, kExitRefused, "not a number", {}},
        {{"Interval=4294967296"}, kExitRefused, "not a number", {}},
        {{"Interval=5s"}, kExitRefused, "not a number", {}},
        {{"Interval="}, kExitRefused, "not a number", {}},
        {{"Domain=" + std::string(1024, 'x')}, kExitRefused, "at most 1023 bytes", {}},
        {{"Password=secret"}, kExitRefused, "--set-password Password", {}},
        {{"Destination 1/SecretKey=x"}, kExitRefused, "--set-password", {}},
        {{"VideoFormat=abc"}, kExitRefused, "cannot be set here", {}},
        {{"RunTimes=1"}, kExitRefused, "counted by the program", {}},
        // The archive's names and time are checked as the archive reads them.
        {{"ArchiveName=%a/%H.jpg"}, kExitRefused, "may hold only the fields", {}},
        {{"ArchiveName=../%Y/%H%M%S.jpg"}, kExitRefused, "\"..\"", {}},
        {{"TimelapseName=videos/%F.mp4"}, kExitRefused, "without a folder", {}},
        {{"TimelapseTime=25:00"}, kExitRefused, "HH:MM", {}},
        {{"ArchiveName=cam/%F/%H%M%S.jpg", "TimelapseTime=06:15", "Destination 1/Timelapse=1"},
         kExitDone, "",
         [](const ConfigTree& t) {
             EXPECT_EQ(Text(t, "Settings", "ArchiveName"), "cam/%F/%H%M%S.jpg");
             EXPECT_EQ(Text(t, "Settings", "TimelapseTime"), "06:15");
             EXPECT_EQ(Number(t, "Destination 1", "Timelapse"), 1u);
         }},
        {{"Interval"}, kExitRefused, "not NAME=VALUE", {}},
        // One refused value keeps the others out too.
        {{"Interval=5", "Domain=new.example.org", pastQuality}, kExitRefused, qualityRange, {}},
    };
    for (const Case& c : cases) {
        const std::string what = c.assignments.front();
        // Every case starts from the same profile. Otherwise the "Destination 2" made by an
        // accepted case would still be there for the later one that expects "Destination 3" to be
        // refused for want of it.
        WriteUsedProfile();
        // Read after the profile was rewritten, so a refused case is compared with the very bytes
        // that its Set call found.
        const std::string before = ReadFile(dir_.File(ProfileFiles::kProfileName));
        output_ = {};
        EXPECT_EQ(Commands().Set(c.assignments), c.exitCode) << what << "\n" << output_.err;
        if (c.check) {
            EXPECT_EQ(output_.err, "") << what;
            // The backup has to hold the new values as well, or falling back to it would bring the
            // old settings back.
            for (const char* name : {ProfileFiles::kProfileName, ProfileFiles::kBackupName}) {
                const auto profile = Profile(name);
                c.check(*profile);
                // Entries that no assignment names must come through the rewrite unchanged.
                EXPECT_EQ(Number(*profile, "Settings", "RunTimes"), 4u) << what;
                EXPECT_EQ(Text(*profile, "Settings", "Password"), "hunter2-ftp") << what;
            }
        } else {
            // A refusal must name its reason, say that nothing was written, and hold to it. In the
            // last case Interval and Domain are fine on their own, yet the file must keep its old
            // bytes because JpegQuality is out of range.
            EXPECT_NE(output_.err.find(c.complaint), std::string::npos) << what << "\n" << output_.err;
            EXPECT_NE(output_.err.find("nothing was written"), std::string::npos) << what;
            EXPECT_EQ(ReadFile(dir_.File(ProfileFiles::kProfileName)), before) << what;
        }
    }
}

TEST_F(SettingsCommandsTest, ListingAndGetNeverShowAPassword)
{
    WriteUsedProfile();
    ASSERT_EQ(Commands().ListSettings(), kExitDone) << output_.err;
    const std::string listing = output_.out;
    EXPECT_EQ(listing.find("hunter2"), std::string::npos) << listing;
    // The line break and the space pin down the whole name: without the break, "EmailPassword"
    // would also pass for "Password". The passwords must still be listed by name, only without
    // their values.
    for (const char* line : {"\nPassword ", "\nEmailPassword ", "\nModemPassword ",
                             "\nInterval ", "\nHTML Variables/Title ", "\nDestination 1/SecretKey "})
        EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
    // Name, kind, value; a multi-line text stays on its line.
    EXPECT_NE(listing.find("number  60\n"), std::string::npos);
    // The listing shows the line break as a backslash and an "n", so each setting keeps to one
    // line. Get, below, prints the real line break.
    EXPECT_NE(listing.find("text    line one\\nline two\n"), std::string::npos) << listing;

    const std::pair<const char*, const char*> shown[] = {
        {"Password", "set\n"},
        {"EMAILPASSWORD", "set\n"},
        {"ModemPassword", "empty\n"},
        {"Destination 1/SecretKey", "set\n"},
        {"Interval", "60\n"},
        {"JpegQuality", "52\n"},  // missing: what the program reads
        {"EmailBody", "line one\nline two\n"},
    };
    // Cleared each time because the output is compared as a whole, final line break included.
    for (const auto& [name, value] : shown) {
        output_ = {};
        EXPECT_EQ(Commands().Get(name), kExitDone) << name;
        EXPECT_EQ(output_.out, value) << name;
    }
    // An unknown name must leave standard output empty, so a script that reads it does not take a
    // complaint for a value.
    output_ = {};
    EXPECT_EQ(Commands().Get("Nonsense"), kExitRefused);
    EXPECT_EQ(output_.out, "");
}

// A live token is printed once when made, never shown again, and revoked by an empty value.
TEST_F(SettingsCommandsTest, LiveTokensAreMadePrintedOnceAndRevokedWithAnEmptyValue)
{
    WriteUsedProfile();
    ASSERT_EQ(Commands().AddLiveToken("phone"), kExitDone) << output_.err;
    // The token is the first line of the output, without its line break.
    const std::string token = output_.out.substr(0, output_.out.find('\n'));
    EXPECT_EQ(token.size(), 32u) << output_.out;
    // The token can be read back with the file key, but its text must not appear in the bytes of
    // the file.
    EXPECT_EQ(Text(*Profile(), kLiveTokensGroup, "phone"), token);
    EXPECT_EQ(ReadFile(dir_.File(ProfileFiles::kProfileName)).find(token), std::string::npos);

    // Clears away the token that AddLiveToken printed, so the search below covers only what the
    // later commands print.
    output_ = {};
    // A slash separates group and entry in the names these commands take, so it cannot be part of
    // a token's name.
    EXPECT_EQ(Commands().AddLiveToken("a/b"), kExitRefused);
    EXPECT_EQ(Commands().Get("Live Tokens/phone"), kExitDone);
    EXPECT_EQ(Commands().ListSettings(), kExitDone);
    EXPECT_EQ(output_.out.find(token), std::string::npos) << output_.out;

    output_ = {};
    // A value as long as a real token is still refused, with a pointer to the option that makes
    // one. Only the empty value is accepted, and it removes the entry instead of storing an empty
    // text.
    EXPECT_EQ(Commands().Set({"Live Tokens/phone=" + std::string(32, 'a')}), kExitRefused);
    EXPECT_NE(output_.err.find("--add-live-token"), std::string::npos) << output_.err;
    EXPECT_EQ(Text(*Profile(), kLiveTokensGroup, "phone"), token);
    EXPECT_EQ(Commands().Set({"Live Tokens/phone="}), kExitDone) << output_.err;
    EXPECT_EQ(Text(*Profile(), kLiveTokensGroup, "phone"), "<missing>");
}

TEST_F(SettingsCommandsTest, SetPasswordTakesTheSecretFromTheReaderOnlyForAPassword)
{
    WriteUsedProfile();
    int reads = 0;
    // Makes a reader that hands out `secret` and counts how often it is asked. The count is shared
    // by reference, while each reader keeps its own copy of the secret.
    const auto reader = [&reads](std::optional<std::string> secret) {
        return [&reads, secret] {
            ++reads;
            return secret;
        };
    };
    // Domain is no password and Nonsense does not exist. Both must be refused before the reader is
    // called, so that nobody types a secret for nothing.
    EXPECT_EQ(Commands().SetPassword("Domain", reader("x")), kExitRefused);
    EXPECT_EQ(Commands().SetPassword("Nonsense", reader("x")), kExitRefused);
    EXPECT_EQ(reads, 0) << "asked for a secret that could not be taken";
    // No secret at all is refused, unlike the empty one further down, which is accepted and stored
    // as "".
    EXPECT_EQ(Commands().SetPassword("EmailPassword", reader(std::nullopt)), kExitRefused);
    // One byte more than the 1023 that Set allows for a text such as Domain; the old password has
    // to stay.
    EXPECT_EQ(Commands().SetPassword("Password", reader(std::string(1024, 'p'))), kExitRefused);
    EXPECT_EQ(Text(*Profile(), "Settings", "Password"), "hunter2-ftp");

    output_ = {};
    EXPECT_EQ(Commands().SetPassword("password", reader("n3w secret")), kExitDone) << output_.err;
    EXPECT_EQ(Commands().SetPassword("Destination 1/SecretKey", reader("")), kExitDone);
    // This group does not exist yet. Storing its password creates it, which is allowed because
    // "Destination 1" is already there.
    EXPECT_EQ(Commands().SetPassword("Destination 2/Password", reader("dav pass")), kExitDone);
    const auto profile = Profile();
    EXPECT_EQ(Text(*profile, "Settings", "Password"), "n3w secret");
    EXPECT_EQ(Text(*profile, "Destination 1", "SecretKey"), "");
    EXPECT_EQ(Text(*profile, "Destination 2", "Password"), "dav pass");
    // Neither output stream may repeat the secret, not even to confirm that it was stored.
    EXPECT_EQ(output_.out.find("n3w"), std::string::npos);
    EXPECT_EQ(output_.err.find("n3w"), std::string::npos);
}

// A camera added from a shell: its entries exist before they are stored, numbered without a
// gap, the password only through --set-password; --list-devices then lists it after the Test
// Pattern, without the password.
TEST_F(SettingsCommandsTest, ANetworkCameraIsAddedFromTheCommandLineAndListedAfterTheLocalDevices)
{
    WriteUsedProfile();
    // The used profile has no camera, so number 2 would leave a gap.
    EXPECT_EQ(Commands().Set({"Camera 2/Url=rtsp://gate/live"}), kExitRefused);
    EXPECT_NE(output_.err.find("there is no \"Camera 1\""), std::string::npos) << output_.err;
    EXPECT_EQ(Commands().Set({"Camera 1/Password=x"}), kExitRefused);
    // The three assignments go in together and make the group "Camera 1"; the password follows
    // through SetPassword, since Set refuses it.
    ASSERT_EQ(Commands().Set({"Camera 1/Name=Gate", "Camera 1/Url=rtsp://admin@gate/live",
                              "Camera 1/UserName=admin"}),
              kExitDone)
        << output_.err;
    ASSERT_EQ(Commands().SetPassword("Camera 1/Password",
                                     [] { return std::optional<std::string>("hunter2-cam"); }),
              kExitDone)
        << output_.err;
    EXPECT_EQ(Text(*Profile(), "Camera 1", "Password"), "hunter2-cam");

    output_ = {};
    // The factory returns no device for any index, so the camera is expected right after the Test
    // Pattern, at index 1.
    DeviceList devices([](int) { return std::unique_ptr<CaptureDevice>(); });
    EXPECT_EQ(Commands().ListDevices(devices), kExitDone);
    EXPECT_NE(output_.out.find("0  Test Pattern"), std::string::npos) << output_.out;
    // The user name inside the address may be shown; the password, stored in an entry of its own,
    // may not.
    EXPECT_NE(output_.out.find("1  Gate          rtsp://admin@gate/live"), std::string::npos)
        << output_.out;
    EXPECT_EQ(output_.out.find("hunter2"), std::string::npos);
}

TEST_F(SettingsCommandsTest, SetOnAFolderWithoutAProfileStartsFromTheFirstRunDefaults)
{
    const std::string folder = dir_.File("new/home");
    // Commands() always works on dir_ itself, so this other folder needs its own object.
    SettingsCommands commands(folder, build::kProfileKey, output_);
    ASSERT_EQ(commands.Set({"Interval=5", "Domain=ftp.example.org"}), kExitDone) << output_.err;
    for (const char* name : {ProfileFiles::kProfileName, ProfileFiles::kBackupName}) {
        struct stat info = {};
        ASSERT_EQ(stat((folder + "/" + name).c_str(), &info), 0) << name;
        // The mask drops the file type bits from the mode. 0600 lets only the owner read and
        // write, since both files hold passwords.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
        ConfigTree tree;
        tree.SetFileKey(build::kProfileKey);
        ASSERT_TRUE(tree.Load(folder + "/" + name));
        // Besides holding the new values, each file must pass as a profile that has been through a
        // start, or the program would not take it as one.
        EXPECT_TRUE(ProfileFiles::IsUsable(tree)) << name;
        // The defaults have to go in before the assignments; in the other order they would replace
        // the 5 that was just set.
        EXPECT_EQ(Number(tree, "Settings", "Interval"), 5u) << "a first-run default overwrote it";
        EXPECT_EQ(Text(tree, "Settings", "Domain"), "ftp.example.org");
        // Neither of these two was assigned, so they show that the defaults were written along
        // with the given values.
        EXPECT_EQ(Text(tree, "Settings", "ImageFileName"), "webcam.jpg");
        EXPECT_EQ(Number(tree, "Settings", "SenseMotion"), 300u);
    }
}

TEST_F(SettingsCommandsTest, AProfileThatCannotBeReadIsNeverWrittenOver)
{
    // Another build's key, or plain damage: both read as noise.
    const std::string noise = "\x13\x99\x01garbled\xff";
    WriteFile(dir_.File(ProfileFiles::kProfileName), noise);
    // A profile that is there but unreadable ends in failure, while a folder without one gets the
    // defaults. Treating both alike would replace settings that the right key might still open.
    EXPECT_EQ(Commands().Set({"Interval=5"}), kExitFailed);
    EXPECT_EQ(Commands().Get("Interval"), kExitFailed);
    // Compared after both commands, so neither Set nor Get may have touched the file.
    EXPECT_EQ(ReadFile(dir_.File(ProfileFiles::kProfileName)), noise);
    EXPECT_NE(output_.err.find("cannot be read"), std::string::npos) << output_.err;
}

}  // namespace
}  // namespace stillwave
