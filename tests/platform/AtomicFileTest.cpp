#include "platform/AtomicFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace stillwave {
namespace {

using Step = AtomicFile::Step;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

constexpr Step kSteps[] = {Step::Create, Step::Write, Step::Sync, Step::Close, Step::Rename};

std::atomic<int> stepToStop{-1};

bool FailChosenStep(Step step)
{
    return static_cast<int>(step) != stepToStop.load();
}

// Ends the process at the chosen step, as a kill would: no clean-up runs.
bool DieAtChosenStep(Step step)
{
    if (static_cast<int>(step) == stepToStop.load())
        ::_exit(0);
    return true;
}

class AtomicFileTest : public ::testing::Test {
protected:
    ~AtomicFileTest() override { AtomicFile::SetFaultHookForTesting(nullptr); }

    std::vector<std::string> FolderNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // Writes new_ to target_ in a child process that ends at `step` as a kill would; the
    // child's id once it has ended, or -1.
    pid_t KillWriteAt(Step step) const
    {
        stepToStop = static_cast<int>(step);
        const pid_t child = ::fork();
        if (child == 0) {
            AtomicFile::SetFaultHookForTesting(DieAtChosenStep);
            AtomicFile::Write(target_, new_, AtomicFile::Access::OwnerOnly);
            ::_exit(0);
        }
        int status = 0;
        return child > 0 && ::waitpid(child, &status, 0) == child ? child : -1;
    }

    static mode_t Mode(const std::string& path)
    {
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        return info.st_mode;
    }

    TempDir dir_;
    const std::string target_ = dir_.File("Default.orp");
    const std::string old_ = std::string(10000, 'o');
    const std::string new_ = std::string(20000, 'n');
};

TEST_F(AtomicFileTest, AFailureAtAnyStepKeepsTheOldFileWholeAndLeavesNoTemporary)
{
    AtomicFile::SetFaultHookForTesting(FailChosenStep);
    for (Step step : kSteps) {
        WriteFile(target_, old_);
        stepToStop = static_cast<int>(step);
        std::string reason;
        EXPECT_FALSE(AtomicFile::Write(target_, new_, AtomicFile::Access::OwnerOnly, &reason));
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(ReadFile(target_), old_) << static_cast<int>(step);
        EXPECT_EQ(FolderNames(), std::vector<std::string>{"Default.orp"});
    }
    stepToStop = -1;
    EXPECT_TRUE(AtomicFile::Write(target_, new_, AtomicFile::Access::OwnerOnly));
    EXPECT_EQ(ReadFile(target_), new_);
}

TEST_F(AtomicFileTest, AKillAtAnyStepLeavesTheOldOrTheNewFileWhole)
{
    for (Step step : kSteps) {
        WriteFile(target_, old_);
        ASSERT_GT(KillWriteAt(step), 0);
        EXPECT_EQ(ReadFile(target_), old_) << static_cast<int>(step);
    }
}

TEST_F(AtomicFileTest, PrivateFilesAreOwnerOnlyAndSharedOnesFollowTheUmask)
{
    ASSERT_TRUE(AtomicFile::Write(target_, "x", AtomicFile::Access::OwnerOnly));
    EXPECT_EQ(Mode(target_) & 0777, 0600u);

    const mode_t previous = ::umask(022);
    const bool written = AtomicFile::Write(target_, "y", AtomicFile::Access::Shared);
    ::umask(previous);
    ASSERT_TRUE(written);
    EXPECT_EQ(Mode(target_) & 0777, 0644u);
}

TEST_F(AtomicFileTest, ALinkInPlaceOfTheTargetIsReplacedNotWrittenThrough)
{
    TempDir elsewhere;
    const std::string victim = elsewhere.File("notes.txt");
    WriteFile(victim, "the user's own notes");
    ::chmod(victim.c_str(), 0644);
    ASSERT_EQ(::symlink(victim.c_str(), target_.c_str()), 0);

    ASSERT_TRUE(AtomicFile::Write(target_, new_, AtomicFile::Access::OwnerOnly));
    EXPECT_EQ(ReadFile(victim), "the user's own notes");
    EXPECT_EQ(Mode(victim) & 0777, 0644u);
    EXPECT_TRUE(S_ISREG(Mode(target_)));
    EXPECT_EQ(ReadFile(target_), new_);
}

TEST_F(AtomicFileTest, AFolderInPlaceOfTheTargetFailsWithTheReason)
{
    ASSERT_EQ(::mkdir(target_.c_str(), 0700), 0);
    std::string reason;
    EXPECT_FALSE(AtomicFile::Write(target_, new_, AtomicFile::Access::OwnerOnly, &reason));
    EXPECT_EQ(reason, "Is a directory");
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"Default.orp"});
}

// A write killed just before its rename leaves its temporary behind; the sweep at the next
// start removes it. Only names a write makes go, and only those of processes that no longer run:
// this process's own and a running one's (pid 1) stay, and so does every other name, folder and
// link, whatever it looks like.
TEST_F(AtomicFileTest, TemporariesOfProcessesThatNoLongerRunAreRemoved)
{
    WriteFile(target_, old_);
    const pid_t child = KillWriteAt(Step::Rename);
    ASSERT_GT(child, 0);
    const std::string dead = std::to_string(child);
    std::vector<std::string> left = FolderNames();
    std::erase(left, "Default.orp");
    ASSERT_EQ(left.size(), 1u);
    ASSERT_EQ(left[0].rfind(".stillwave-" + dead + "-", 0), 0u) << "the killed write's temporary";
    WriteFile(dir_.File(".stillwave-" + dead + "-17.tmp"), "another one");

    const std::vector<std::string> kept = {
        "Default.orp",
        ".stillwave-" + std::to_string(::getpid()) + "-3.tmp",
        ".stillwave-1-4.tmp",
        ".stillwave-" + dead + "-5.tmp.bak",
        "stillwave-" + dead + "-6.tmp",
        ".stillwave-" + dead + "-.tmp",
        ".stillwave--7.tmp",
        ".stillwave-+" + dead + "-8.tmp",
        ".stillwave-" + dead + "-x9.tmp",
        ".stillwave-" + dead + "-10.TMP",
        ".stillwave-99999999999-11.tmp",
    };
    for (const std::string& name : kept) {
        if (name != "Default.orp")
            WriteFile(dir_.File(name), "kept");
    }
    const std::string folder = ".stillwave-" + dead + "-12.tmp";
    const std::string link = ".stillwave-" + dead + "-13.tmp";
    ASSERT_EQ(::mkdir(dir_.File(folder).c_str(), 0700), 0);
    ASSERT_EQ(::symlink(target_.c_str(), dir_.File(link).c_str()), 0);

    EXPECT_EQ(AtomicFile::RemoveStaleTemporaries(dir_.Path()), 2u);
    std::vector<std::string> want = kept;
    want.push_back(folder);
    want.push_back(link);
    std::vector<std::string> names = FolderNames();
    std::sort(names.begin(), names.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names, want);
    EXPECT_EQ(ReadFile(target_), old_);
    EXPECT_EQ(AtomicFile::RemoveStaleTemporaries(dir_.File("missing")), 0u);
}

}  // namespace
}  // namespace stillwave
