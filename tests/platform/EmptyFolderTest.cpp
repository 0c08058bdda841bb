#include "platform/EmptyFolder.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace stillwave {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

class EmptyFolderTest : public ::testing::Test {
protected:
    EmptyFolderTest() : folder_(dir_.File("Sample")), outside_(dir_.File("outside"))
    {
        fs::create_directories(folder_ + "/nested/deeper");
        fs::create_directories(outside_ + "/keep");
        WriteFile(folder_ + "/webcam.htm", "page");
        WriteFile(folder_ + "/nested/deeper/style.css", "css");
        WriteFile(outside_ + "/precious.txt", "mine");
        WriteFile(outside_ + "/keep/also.txt", "mine too");
    }

    bool OutsideIntact() const
    {
        return ReadFile(outside_ + "/precious.txt") == "mine" &&
               ReadFile(outside_ + "/keep/also.txt") == "mine too";
    }

    TempDir dir_;
    const std::string folder_;
    const std::string outside_;
};

TEST_F(EmptyFolderTest, DeletesWhatIsInsideAndKeepsTheFolder)
{
    std::string reason;
    EXPECT_TRUE(EmptyFolder(folder_, &reason)) << reason;
    ASSERT_TRUE(fs::is_directory(folder_));
    EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(EmptyFolderTest, RemovesLinksWithoutTouchingWhatTheyPointTo)
{
    fs::create_directory_symlink(outside_, folder_ + "/to-folder");
    fs::create_directory_symlink(outside_, folder_ + "/nested/to-folder");
    fs::create_symlink(outside_ + "/precious.txt", folder_ + "/to-file");
    fs::create_symlink(dir_.File("nowhere"), folder_ + "/dangling");

    EXPECT_TRUE(EmptyFolder(folder_));
    EXPECT_TRUE(fs::is_empty(folder_));
    EXPECT_TRUE(OutsideIntact());
}

TEST_F(EmptyFolderTest, RefusesAFolderThatIsALink)
{
    const std::string link = dir_.File("link");
    fs::create_directory_symlink(outside_, link);
    std::string reason;
    EXPECT_FALSE(EmptyFolder(link, &reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_TRUE(OutsideIntact());
    EXPECT_FALSE(EmptyFolder(dir_.File("missing")));
}

}  // namespace
}  // namespace stillwave
