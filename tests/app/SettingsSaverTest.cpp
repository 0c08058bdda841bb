#include "app/SettingsSaver.h"

#include "BuildConfig.h"
#include "app/ProfileFiles.h"
#include "config/ConfigTree.h"
#include "config/ProfileCipher.h"
#include "log/EventLog.h"
#include "log/LogFile.h"
#include "overlay/DefaultOverlayFiles.h"
#include "overlay/OverlaySet.h"
#include "platform/AtomicFile.h"
#include "platform/UserStore.h"
#include "support/TempDir.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace stillwave {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// The settings of a program that has been used for a while: the run count first (so a file cut
// just after it has lost everything else), then ordinary settings and the credentials.
void FillUsedProfile(ConfigTree& tree)
{
    tree.SetNumber("Settings", "RunTimes", 12);
    tree.SetNumber("Settings", "Interval", 45);
    tree.SetString("Settings", "ImageFileName", "garden.jpg");
    tree.SetString("Settings", "RootDirectory", "/www/cam");
    tree.SetString("FTP", "Password", "hunter2");
}

void FillUsedOverlays(OverlaySet& set)
{
    for (std::uint32_t type : {1u, 4u, 6u}) {
        OverlayElement* element = set.Add();
        element->Type = type;
        element->rect = Rect{10, 10, 100, 60};
        element->Scale = Rect{0, 0, 320, 240};
    }
}

std::string Enciphered(std::string text)
{
    ProfileCipher(build::kProfileKey).Apply(text);
    return text;
}

std::string RandomBytes(std::size_t count)
{
    std::mt19937 random(7);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// Ways a file is found damaged, given its good configuration text; null: a folder in its place.
struct Damage {
    std::string what;
    std::function<std::string(const std::string& text)> spoil;
};

std::vector<Damage> Damages(const std::string& cutAfter)
{
    std::vector<Damage> damages = {
        {"random bytes", [](const std::string& text) { return RandomBytes(text.size()); }},
        {"empty", [](const std::string&) { return std::string(); }},
        {"a folder", nullptr},
    };
    for (int eighth = 1; eighth < 8; ++eighth) {
        damages.push_back({"cut at " + std::to_string(eighth) + "/8", [eighth](const std::string& text) {
                               return text.substr(0, text.size() * eighth / 8);
                           }});
    }
    for (const std::string& end : {cutAfter, cutAfter + "=#"}) {
        damages.push_back({"cut after " + end, [end](const std::string& text) {
                               return text.substr(0, text.find(end) + end.size());
                           }});
    }
    return damages;
}

class DurableFilesTest : public ::testing::Test {
protected:
    DurableFilesTest() : profile_(dir_.Path()), overlays_(dir_.Path())
    {
        tree_.SetFileKey(build::kProfileKey);
    }

    void WriteGoodFiles()
    {
        ConfigTree tree;
        tree.SetFileKey(build::kProfileKey);
        FillUsedProfile(tree);
        ASSERT_TRUE(profile_.Save(tree));
        OverlaySet set;
        FillUsedOverlays(set);
        ASSERT_TRUE(overlays_.Save(set));
        goodProfile_ = ReadFile(profile_.ProfilePath());
        goodOverlays_ = ReadFile(overlays_.CurrentPath());
    }

    static void Spoil(const Damage& damage, const std::string& path, const std::string& text,
                      bool encipher)
    {
        ::unlink(path.c_str());
        if (!damage.spoil)
            ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        else if (encipher)
            WriteFile(path, Enciphered(damage.spoil(text)));
        else
            WriteFile(path, damage.spoil(text));
    }

    // What the program does with these files between start and end: load, then save.
    bool StartAndShutDown()
    {
        ConfigTree tree;
        tree.SetFileKey(build::kProfileKey);
        profile_.Load(tree);
        OverlaySet set;
        overlays_.Load(set);
        SettingsSaver saver(dir_.Path(), tree, set, log_);
        return saver.SaveAll();
    }

    // Every file that is a file again holds the good content.
    void ExpectGoodContent(const std::string& what)
    {
        for (const std::string& path : {profile_.ProfilePath(), profile_.BackupPath()}) {
            if (IsFolder(path))
                continue;
            ConfigTree tree;
            tree.SetFileKey(build::kProfileKey);
            ASSERT_TRUE(tree.Load(path, false, ConfigTree::Damage::Fail)) << what << " " << path;
            std::uint32_t interval = 0;
            EXPECT_TRUE(tree.GetNumber("Settings", "Interval", interval)) << what << " " << path;
            EXPECT_EQ(interval, 45u) << what << " " << path;
            std::string password;
            EXPECT_TRUE(tree.GetString("FTP", "Password", password)) << what;
            EXPECT_EQ(password, "hunter2") << what;
        }
        for (const std::string& path : {overlays_.CurrentPath(), overlays_.BackupPath()}) {
            if (!IsFolder(path)) {
                EXPECT_EQ(ReadFile(path), goodOverlays_) << what << " " << path;
            }
        }
    }

    static bool IsFolder(const std::string& path)
    {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    static void RemoveFolder(const std::string& path)
    {
        if (IsFolder(path))
            ::rmdir(path.c_str());
    }

    TempDir dir_;
    UserStore store_;
    EventLog log_{store_};
    ProfileFiles profile_;
    DefaultOverlayFiles overlays_;
    ConfigTree tree_;
    std::string goodProfile_, goodOverlays_;
};

TEST_F(DurableFilesTest, ADamagedProfileNeverCostsTheGoodBackup)
{
    ConfigTree used;
    FillUsedProfile(used);
    const std::string text = used.Serialize();
    for (const Damage& damage : Damages("1:RunTimes")) {
        WriteGoodFiles();
        Spoil(damage, profile_.ProfilePath(), text, true);

        const bool saved = StartAndShutDown();
        EXPECT_EQ(saved, damage.spoil != nullptr) << damage.what;
        ExpectGoodContent(damage.what);
        RemoveFolder(profile_.ProfilePath());
    }
}

TEST_F(DurableFilesTest, ADamagedOverlayFileNeverCostsTheGoodBackup)
{
    WriteGoodFiles();
    const std::string text = goodOverlays_;
    for (const Damage& damage : Damages("1:Type")) {
        WriteGoodFiles();
        Spoil(damage, overlays_.CurrentPath(), text, false);

        const bool saved = StartAndShutDown();
        EXPECT_EQ(saved, damage.spoil != nullptr) << damage.what;
        ExpectGoodContent(damage.what);
        RemoveFolder(overlays_.CurrentPath());
    }
}

TEST_F(DurableFilesTest, ARunCountOfZeroCountsAsMissing)
{
    WriteGoodFiles();
    ConfigTree zero;
    zero.SetFileKey(build::kProfileKey);
    zero.SetNumber("Settings", "RunTimes", 0);
    ASSERT_TRUE(zero.Save(profile_.ProfilePath()));
    ASSERT_EQ(profile_.Load(tree_), ProfileFiles::Source::Backup);
}

TEST_F(DurableFilesTest, LinksInPlaceOfProgramFilesNeverReachTheirTargets)
{
    TempDir elsewhere;
    const std::string victim = elsewhere.File("thesis.txt");
    WriteFile(victim, "three years of work");
    ::chmod(victim.c_str(), 0644);
    const std::string names[] = {"Default.orp", "Default.bkp", "Default.oro", "Default.bko",
                                 "Log.txt"};
    for (const std::string& name : names)
        ASSERT_EQ(::symlink(victim.c_str(), dir_.File(name).c_str()), 0) << name;

    LogFile logFile;
    ASSERT_TRUE(logFile.Open(dir_.File("Log.txt")));
    logFile.Queue("Application Started\r\n");
    logFile.WritePending();
    logFile.QueueTruncate();
    logFile.Close();
    EXPECT_TRUE(StartAndShutDown());

    EXPECT_EQ(ReadFile(victim), "three years of work");
    struct stat info {};
    ASSERT_EQ(::stat(victim.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    for (const std::string& name : names) {
        ASSERT_EQ(::lstat(dir_.File(name).c_str(), &info), 0) << name;
        EXPECT_TRUE(S_ISREG(info.st_mode)) << name;
    }
}

TEST_F(DurableFilesTest, AFailedSaveIsPostedOnceWithTheFileAndItsReason)
{
    WriteGoodFiles();
    ASSERT_EQ(::unlink(profile_.BackupPath().c_str()), 0);
    ASSERT_EQ(::mkdir(profile_.BackupPath().c_str(), 0700), 0);  // nothing can replace a folder

    FillUsedProfile(tree_);
    OverlaySet set;
    SettingsSaver saver(dir_.Path(), tree_, set, log_);
    EXPECT_FALSE(saver.SaveChanged());
    tree_.SetNumber("Settings", "Interval", 46);
    EXPECT_FALSE(saver.SaveChanged());
    EXPECT_EQ(saver.LastFailure(), profile_.BackupPath() + ": Is a directory");
    EXPECT_EQ(ReadFile(profile_.ProfilePath()), goodProfile_);  // not touched without a backup

    const auto records = log_.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "Unable to save the settings");
    EXPECT_EQ(records[0].location, profile_.BackupPath() + ": Is a directory");

    ASSERT_EQ(::rmdir(profile_.BackupPath().c_str()), 0);
    EXPECT_TRUE(saver.SaveChanged());
    EXPECT_TRUE(saver.LastFailure().empty());
}

// A disk that is full: every write of a file fails.
class FullDisk {
public:
    FullDisk() { AtomicFile::SetFaultHookForTesting(&FailWrites); }
    ~FullDisk() { AtomicFile::SetFaultHookForTesting(nullptr); }

private:
    static bool FailWrites(AtomicFile::Step step) { return step != AtomicFile::Step::Write; }
};

// On a full disk both files fail at every check, one failure after the other: each is posted
// once until a save succeeds, and a failure after that is posted again.
TEST_F(DurableFilesTest, AlternatingFailuresArePostedOnceEachUntilASaveSucceeds)
{
    FillUsedProfile(tree_);
    OverlaySet set;
    FillUsedOverlays(set);
    SettingsSaver saver(dir_.Path(), tree_, set, log_);
    const auto locations = [this] {
        std::vector<std::string> posted;
        for (const LogRecord& record : log_.Records())
            posted.push_back(record.location);
        return posted;
    };
    const std::string overlayFailure = overlays_.BackupPath() + ": Input/output error";
    const std::string profileFailure = profile_.BackupPath() + ": Input/output error";
    {
        const FullDisk full;
        for (int check = 0; check < 6; ++check)
            EXPECT_FALSE(saver.SaveChanged());
        EXPECT_EQ(locations(), (std::vector<std::string>{overlayFailure, profileFailure}));
    }
    ASSERT_TRUE(saver.SaveChanged());

    const FullDisk full;
    tree_.SetNumber("Settings", "Interval", 46);
    EXPECT_FALSE(saver.SaveChanged());
    EXPECT_FALSE(saver.SaveChanged());
    EXPECT_EQ(locations(),
              (std::vector<std::string>{overlayFailure, profileFailure, profileFailure}));
}

TEST_F(DurableFilesTest, OnlyChangesAreWritten)
{
    FillUsedProfile(tree_);
    OverlaySet set;
    int prepared = 0;
    SettingsSaver saver(dir_.Path(), tree_, set, log_);
    saver.SetPrepare([&prepared] { ++prepared; });
    ASSERT_TRUE(saver.SaveChanged());
    const std::string first = ReadFile(profile_.ProfilePath());

    EXPECT_EQ(saver.OverlayTextsBuilt(), 1u);

    ::unlink(profile_.ProfilePath().c_str());
    ASSERT_TRUE(saver.SaveChanged());  // unchanged: nothing written, no overlay text made
    EXPECT_NE(::access(profile_.ProfilePath().c_str(), F_OK), 0);
    EXPECT_EQ(saver.OverlayTextsBuilt(), 1u);

    tree_.SetNumber("Settings", "Interval", 60);
    FillUsedOverlays(set);
    ASSERT_TRUE(saver.SaveChanged());
    EXPECT_NE(ReadFile(profile_.ProfilePath()), first);
    OverlaySet reread;
    EXPECT_EQ(overlays_.Load(reread), DefaultOverlayFiles::Source::Current);
    EXPECT_EQ(reread.Count(), 3u);
    EXPECT_EQ(prepared, 3);

    // A time element rewrites the text it shows every frame: that alone is no change.
    OverlayElement* clock = set.Add();
    clock->Type = static_cast<std::uint32_t>(ElementType::Time);
    clock->rect = Rect{10, 10, 100, 60};
    clock->Scale = Rect{0, 0, 320, 240};
    clock->Data.Set("12:00:01");
    ASSERT_TRUE(saver.SaveChanged());
    ::unlink(overlays_.CurrentPath().c_str());
    const std::uint64_t built = saver.OverlayTextsBuilt();
    clock->Data.Set("12:00:02");
    ASSERT_TRUE(saver.SaveChanged());
    EXPECT_NE(::access(overlays_.CurrentPath().c_str(), F_OK), 0);
    EXPECT_EQ(saver.OverlayTextsBuilt(), built);
}

// A set far beyond what a file may load (pasting can make one): the checks that find it
// unchanged build nothing, and the shutdown save ends. Before the group index, writing it took
// minutes; the watchdog only tells that from a slow machine.
TEST_F(DurableFilesTest, ALargeSetIsCheckedAndSavedWithoutHanging)
{
    constexpr int kElements = 40000;
    FillUsedProfile(tree_);
    OverlaySet set;
    for (int i = 0; i < kElements; ++i) {
        OverlayElement* element = set.Add();
        element->Type = static_cast<std::uint32_t>(ElementType::Text);
        element->rect = Rect{10, 10, 100, 60};
        element->Scale = Rect{0, 0, 320, 240};
        element->Data.Set("Element text " + std::to_string(i));
    }
    test::Watchdog watchdog(60000, "saving 40 000 overlay elements");
    SettingsSaver saver(dir_.Path(), tree_, set, log_);
    ASSERT_TRUE(saver.SaveChanged());
    for (int check = 0; check < 6; ++check)
        ASSERT_TRUE(saver.SaveChanged());
    EXPECT_EQ(saver.OverlayTextsBuilt(), 1u);
    ASSERT_TRUE(saver.SaveAll());
    EXPECT_EQ(saver.OverlayTextsBuilt(), 2u);
    const std::string text = ReadFile(overlays_.CurrentPath());
    EXPECT_NE(text.find("\r\n[Element 40000]\r\n"), std::string::npos);
    EXPECT_TRUE(ReadFile(overlays_.BackupPath()) == text) << "the backup differs";
}

}  // namespace
}  // namespace stillwave
