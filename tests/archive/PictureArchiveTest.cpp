#include "archive/PictureArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "ArchiveTestSupport.h"
#include "log/EventLog.h"
#include "platform/AtomicFile.h"
#include "platform/UserStore.h"
#include "support/TempDir.h"

namespace stillwave {
namespace {

namespace fs = std::filesystem;

// An archive in a fresh folder beside an "outside" folder that links planted in the archive
// point into: whatever the archive does, nothing outside may change.
class PictureArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(Archive() + "/2027/01/03");
        fs::create_directories(Archive() + "/2027/01/02");
        fs::create_directories(Outside() + "/01/03");
        test::WriteFile(Outside() + "/victim.jpg", "not the archive's");
        test::WriteFile(Outside() + "/01/03/000000.jpg", "not the archive's either");
        // A file of the user's among the pictures, one named as the pattern names nothing, and
        // links named as pictures, to a file and to a folder.
        test::WriteFile(Archive() + "/notes.txt", "mine");
        test::WriteFile(Archive() + "/2027/01/02/holiday.jpg", "mine too");
        fs::create_symlink(Outside() + "/victim.jpg", Archive() + "/2027/01/03/000030.jpg");
        fs::create_directories(Archive() + "/2026");
        fs::create_directory_symlink(Outside(), Archive() + "/2026/12");
    }

    std::string Archive() const { return home_.Path() + "/Archive"; }
    std::string Outside() const { return home_.Path() + "/outside"; }

    std::unique_ptr<PictureArchive> Open(RetentionBounds bounds, std::time_t now,
                                         PictureArchive::FreeSpace freeSpace = {})
    {
        auto archive = std::make_unique<PictureArchive>(
            log_, Archive(), *ArchiveNamePattern::Make("%Y/%m/%d/%H%M%S.jpg", nullptr), bounds,
            std::move(freeSpace));
        EXPECT_TRUE(archive->Open(now));
        return archive;
    }

    // Nothing the archive does not own has changed.
    void ExpectForeignFilesUntouched() const
    {
        EXPECT_EQ(test::ReadFile(Archive() + "/notes.txt"), "mine");
        EXPECT_EQ(test::ReadFile(Archive() + "/2027/01/02/holiday.jpg"), "mine too");
        EXPECT_TRUE(fs::is_symlink(Archive() + "/2027/01/03/000030.jpg"));
        EXPECT_TRUE(fs::is_symlink(Archive() + "/2026/12"));
        EXPECT_EQ(test::ReadFile(Outside() + "/victim.jpg"), "not the archive's");
        EXPECT_EQ(test::ReadFile(Outside() + "/01/03/000000.jpg"), "not the archive's either");
    }

    // Pictures on disk (plain files whose names look like the pattern's), and their bytes.
    std::pair<int, std::uint64_t> OnDisk() const
    {
        int count = 0;
        std::uint64_t bytes = 0;
        for (auto it = fs::recursive_directory_iterator(Archive()); it != fs::end(it); ++it) {
            const std::string name = it->path().filename().string();
            if (it->is_regular_file() && !it->is_symlink() && name.size() == 10 &&
                name.ends_with(".jpg") && name != "holiday.jpg") {
                ++count;
                bytes += it->file_size();
            }
        }
        return {count, bytes};
    }

    int LogEntriesWith(const std::string& text) const
    {
        int count = 0;
        for (const LogRecord& record : log_.Records())
            count += record.message.find(text) != std::string::npos;
        return count;
    }

    test::TempDir home_;
    UserStore store_;
    EventLog log_{store_};
};

TEST_F(PictureArchiveTest, PicturesGoUnderDatedNamesWrittenWholeWithTheirTime)
{
    auto archive = Open({}, 0);
    EXPECT_EQ(archive->Count(), 0u) << "links and foreign names are not the archive's";
    const std::time_t taken = test::LocalTime(2027, 1, 3, 14, 5, 9);
    const std::string picture = test::JpegPicture(64, 48, 1);
    ASSERT_TRUE(archive->Store(picture, taken, nullptr));
    const std::string path = Archive() + "/2027/01/03/140509.jpg";
    EXPECT_EQ(test::ReadFile(path), picture);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, taken);
    EXPECT_EQ(test::TemporariesUnder(Archive()), 0);

    // A write that fails at its last step leaves the picture that was there, whole, and is
    // told once however often it fails.
    AtomicFile::SetFaultHookForTesting([](AtomicFile::Step step) {
        return step != AtomicFile::Step::Rename;
    });
    std::string reason;
    EXPECT_FALSE(archive->Store(test::JpegPicture(64, 48, 2), taken, &reason));
    EXPECT_FALSE(archive->Store(test::JpegPicture(64, 48, 3), taken, &reason));
    AtomicFile::SetFaultHookForTesting(nullptr);
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(test::ReadFile(path), picture);
    EXPECT_EQ(archive->Count(), 1u);
    EXPECT_EQ(archive->TotalBytes(), picture.size());
    EXPECT_EQ(LogEntriesWith("could not be archived"), 1);
    EXPECT_EQ(test::TemporariesUnder(Archive()), 0);

    // A date folder that is a link is not written through, and a link under a picture's name
    // is not replaced.
    EXPECT_FALSE(archive->Store(picture, test::LocalTime(2026, 12, 31, 23, 0, 0), &reason));
    EXPECT_FALSE(fs::exists(Outside() + "/31"));
    EXPECT_FALSE(archive->Store(picture, test::LocalTime(2027, 1, 3, 0, 0, 30), &reason));
    ExpectForeignFilesUntouched();
}

// A day of pictures a minute apart into an archive bounded by size: it never holds more than
// its bound, the oldest go first, and the steady deletions are said once, not per picture.
TEST_F(PictureArchiveTest, ADayBoundedBySizeKeepsTheNewestAndSaysSoOnce)
{
    const std::string picture = test::JpegPicture(64, 48, 0);
    RetentionBounds bounds;
    bounds.maxBytes = picture.size() * 50;
    const std::time_t day = test::LocalTime(2027, 1, 3);
    auto archive = Open(bounds, day);
    for (int minute = 0; minute < 24 * 60; ++minute) {
        ASSERT_TRUE(archive->Store(picture, day + minute * 60, nullptr)) << minute;
        ASSERT_LE(archive->TotalBytes(), bounds.maxBytes) << minute;
    }
    EXPECT_EQ(archive->Count(), 50u);
    EXPECT_EQ(OnDisk(), std::make_pair(50, picture.size() * 50));
    EXPECT_EQ(archive->PicturesBetween(0, day + 86400).front(), "2027/01/03/231000.jpg");
    EXPECT_EQ(LogEntriesWith("reached its size bound"), 1);
    ExpectForeignFilesUntouched();
}

// Four days of pictures every ten minutes, kept for a day: the old ones go as the clock moves
// on, and so do their emptied day folders; a folder holding a file of the user's stays.
TEST_F(PictureArchiveTest, PicturesOlderThanTheAgeBoundGoWithTheirEmptiedFolders)
{
    RetentionBounds bounds;
    bounds.maxDays = 1;
    const std::time_t start = test::LocalTime(2027, 1, 1);
    auto archive = Open(bounds, start);
    const std::string picture = test::JpegPicture(64, 48, 0);
    const int steps = 4 * 24 * 6;
    for (int step = 0; step < steps; ++step)
        ASSERT_TRUE(archive->Store(picture, start + step * 600, nullptr));
    const std::time_t last = start + (steps - 1) * 600;
    const std::vector<std::string> kept = archive->PicturesBetween(0, last + 1);
    ASSERT_EQ(kept.size(), 24u * 6 + 1);
    EXPECT_EQ(kept.front(), "2027/01/03/235000.jpg");
    EXPECT_EQ(OnDisk().first, static_cast<int>(kept.size()));
    EXPECT_FALSE(fs::exists(Archive() + "/2027/01/01"));
    EXPECT_EQ(std::distance(fs::directory_iterator(Archive() + "/2027/01/02"),
                            fs::directory_iterator()),
              1);
    ExpectForeignFilesUntouched();
}

// The disk's free space bound: each picture is written only once as much as it needs has been
// freed; one that could never fit is not written at all.
TEST_F(PictureArchiveTest, ThePicturesLeaveTheLeastFreeSpaceOnTheDisk)
{
    const std::string picture = test::JpegPicture(64, 48, 0);
    const std::uint64_t disk = picture.size() * 100;
    RetentionBounds bounds;
    bounds.minFreeBytes = picture.size() * 80;  // room for 20 pictures
    const std::time_t day = test::LocalTime(2027, 1, 3);
    std::unique_ptr<PictureArchive> archive;
    archive = Open(bounds, day, [&] { return std::optional(disk - OnDisk().second); });
    for (int minute = 0; minute < 100; ++minute) {
        ASSERT_TRUE(archive->Store(picture, day + minute * 60, nullptr));
        ASSERT_GE(disk - archive->TotalBytes(), bounds.minFreeBytes);
    }
    EXPECT_EQ(archive->Count(), 20u);
    EXPECT_EQ(OnDisk().first, 20);

    std::string reason;
    EXPECT_FALSE(archive->Store(std::string(picture.size() * 21, 'x'), day + 7200, &reason));
    EXPECT_FALSE(archive->Store(std::string(picture.size() * 21, 'x'), day + 7260, &reason));
    EXPECT_EQ(archive->Count(), 20u) << "nothing is deleted for a picture that cannot fit";
    EXPECT_FALSE(fs::exists(Archive() + "/2027/01/03/020000.jpg"));
    EXPECT_EQ(LogEntriesWith("does not fit"), 1);
}

// After a restart the archive finds its pictures by one scan, keeps counting them, and a
// tighter bound trims them at once in one batch, said in one entry; what a killed write left
// is cleared away.
TEST_F(PictureArchiveTest, AReopenedArchiveFindsItsPicturesAndTrimsThemInOneBatch)
{
    const std::time_t day = test::LocalTime(2027, 1, 3);
    const std::string picture = test::JpegPicture(64, 48, 0);
    {
        auto archive = Open({}, day);
        for (int minute = 0; minute < 30; ++minute)
            ASSERT_TRUE(archive->Store(picture, day + minute * 60, nullptr));
    }
    // A write killed on its way (by a process long gone) left its temporary.
    const std::string stale = Archive() + "/2027/01/03/.stillwave-2147483647-1.tmp";
    test::WriteFile(stale, "half a picture");
    RetentionBounds bounds;
    bounds.maxBytes = picture.size() * 10;
    auto archive = Open(bounds, day + 3600);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_EQ(archive->Count(), 10u);
    EXPECT_EQ(archive->TotalBytes(), picture.size() * 10);
    EXPECT_EQ(archive->PicturesBetween(0, day + 86400).front(), "2027/01/03/002000.jpg");
    EXPECT_EQ(OnDisk().first, 10);
    EXPECT_EQ(LogEntriesWith("20 pictures deleted"), 1);
    ExpectForeignFilesUntouched();
}

}  // namespace
}  // namespace stillwave
