#include "app/ProfileFiles.h"

#include "app/AppFolders.h"
#include "BuildConfig.h"
#include "config/ConfigTree.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace stillwave {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

class ProfileFilesTest : public ::testing::Test {
protected:
    ProfileFilesTest() : files_(dir_.Path()) { tree_.SetFileKey(build::kProfileKey); }

    // Writes a profile with the given run count and interval through the real cipher.
    void WriteProfile(const std::string& path, std::uint32_t runTimes, std::uint32_t interval)
    {
        ConfigTree tree;
        tree.SetFileKey(build::kProfileKey);
        tree.SetNumber("Settings", "RunTimes", runTimes);
        tree.SetNumber("Settings", "Interval", interval);
        ASSERT_TRUE(tree.Save(path));
    }

    std::uint32_t Number(const char* key) const
    {
        std::uint32_t value = 0;
        EXPECT_TRUE(tree_.GetNumber("Settings", key, value)) << key;
        return value;
    }

    TempDir dir_;
    ProfileFiles files_;
    ConfigTree tree_;
};

TEST_F(ProfileFilesTest, UsableProfileWinsOverBackup)
{
    WriteProfile(files_.ProfilePath(), 4, 11);
    WriteProfile(files_.BackupPath(), 3, 22);
    EXPECT_EQ(files_.Load(tree_), ProfileFiles::Source::Profile);
    EXPECT_EQ(Number("Interval"), 11u);
}

TEST_F(ProfileFilesTest, UnusableProfileFallsBackToBackup)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> spoil;
    } cases[] = {
        {"missing", [](const std::string&) {}},
        {"empty", [](const std::string& path) { WriteFile(path, ""); }},
        {"garbage", [](const std::string& path) { WriteFile(path, std::string("\x01\xff[=%", 5)); }},
        {"truncated", [this](const std::string& path) {
             WriteProfile(path, 9, 99);
             WriteFile(path, ReadFile(path).substr(0, 60));
         }},
        {"without RunTimes", [](const std::string& path) {
             ConfigTree tree;
             tree.SetFileKey(build::kProfileKey);
             tree.SetNumber("Settings", "Interval", 99);
             tree.Save(path);
         }},
        {"another key", [](const std::string& path) {
             ConfigTree tree;
             tree.SetFileKey("another-profile-ky");
             tree.SetNumber("Settings", "RunTimes", 9);
             tree.Save(path);
         }},
    };
    for (const Case& c : cases) {
        std::remove(files_.ProfilePath().c_str());
        c.spoil(files_.ProfilePath());
        WriteProfile(files_.BackupPath(), 3, 22);
        const std::string backupBytes = ReadFile(files_.BackupPath());

        EXPECT_EQ(files_.Load(tree_), ProfileFiles::Source::Backup) << c.name;
        EXPECT_EQ(Number("RunTimes"), 3u) << c.name;
        EXPECT_EQ(Number("Interval"), 22u) << c.name;
        EXPECT_EQ(ReadFile(files_.BackupPath()), backupBytes) << c.name;
    }
}

TEST_F(ProfileFilesTest, NeitherFileUsableGivesAnEmptyTree)
{
    WriteFile(files_.ProfilePath(), "; Configuration File\r\n");
    EXPECT_EQ(files_.Load(tree_), ProfileFiles::Source::None);
    EXPECT_TRUE(tree_.GroupNames().empty());
}

TEST_F(ProfileFilesTest, SaveWritesBothFilesEncipheredAndPrivate)
{
    tree_.SetNumber("Settings", "RunTimes", 1);
    tree_.SetString("Settings", "Password", "secret");
    ASSERT_TRUE(files_.Save(tree_));
    for (const std::string& path : {files_.ProfilePath(), files_.BackupPath()}) {
        struct stat info = {};
        ASSERT_EQ(stat(path.c_str(), &info), 0) << path;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << path;
        const std::string bytes = ReadFile(path);
        EXPECT_EQ(bytes.find("Configuration"), std::string::npos) << path;
        EXPECT_EQ(bytes.find("secret"), std::string::npos) << path;
    }
    ConfigTree reread;
    reread.SetFileKey(build::kProfileKey);
    EXPECT_EQ(ProfileFiles(dir_.Path()).Load(reread), ProfileFiles::Source::Profile);
}

TEST_F(ProfileFilesTest, ProfileIsLeftAloneWhenTheBackupCannotBeWritten)
{
    WriteProfile(files_.ProfilePath(), 7, 70);
    const std::string before = ReadFile(files_.ProfilePath());
    ASSERT_EQ(mkdir(files_.BackupPath().c_str(), 0700), 0);  // a folder where the backup goes

    tree_.SetNumber("Settings", "RunTimes", 8);
    EXPECT_FALSE(files_.Save(tree_));
    EXPECT_EQ(ReadFile(files_.ProfilePath()), before);
}

// The id of a process that has ended.
pid_t EndedProcess()
{
    char program[] = "/bin/true";
    char* argv[] = {program, nullptr};
    pid_t pid = 0;
    EXPECT_EQ(::posix_spawn(&pid, program, nullptr, nullptr, argv, environ), 0);
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    return pid;
}

// What saves killed in the middle left in the program folder and in its own folders is gone
// after the next start; a folder reached through a link is not the program's.
TEST(AppFoldersTest, StartRemovesWhatKilledSavesLeft)
{
    TempDir dir;
    TempDir elsewhere;
    const std::string left = ".stillwave-" + std::to_string(EndedProcess()) + "-0.tmp";
    ASSERT_EQ(::mkdir(dir.File("Sample").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(elsewhere.Path().c_str(), dir.File("Linked").c_str()), 0);
    for (const std::string& path :
         {dir.File(left), dir.File("Sample/" + left), elsewhere.File(left)})
        WriteFile(path, std::string(4096, 'o'));

    ASSERT_TRUE(AppFolders::EnsureProgramFolder(dir.Path()));
    EXPECT_NE(::access(dir.File(left).c_str(), F_OK), 0);
    EXPECT_NE(::access(dir.File("Sample/" + left).c_str(), F_OK), 0);
    EXPECT_EQ(::access(elsewhere.File(left).c_str(), F_OK), 0);
}

}  // namespace
}  // namespace stillwave
