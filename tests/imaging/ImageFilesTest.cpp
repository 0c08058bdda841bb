#include "imaging/ImageFiles.h"
#include "imaging/VideoFrameSaver.h"

#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "imaging/ImageType.h"
#include "imaging/Picture.h"
#include "log/EventLog.h"
#include "platform/UserStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace stillwave {
namespace {

TEST(ImageFiles, FilterListsDifferOnlyInTheirFirstPair)
{
    const auto save = SaveImageFilters();
    const auto open = OpenImageFilters();
    ASSERT_EQ(save.size(), 11u);
    ASSERT_EQ(open.size(), save.size());
    EXPECT_STREQ(save[0].patterns, "*.bmp;*.jpg;*.jpeg;*.png;*.ico;*.tif;*.tiff;*.tga;*.pcx;*.wmf;*.emf;*.jp2");
    EXPECT_STREQ(open[0].patterns, "*.bmp;*.jpg;*.jpeg;*.png;*.ico;*.tif;*.tiff;*.tga;*.pcx");
    for (std::size_t i = 1; i < save.size(); ++i)
        EXPECT_STREQ(open[i].description, save[i].description);
    EXPECT_STREQ(save[5].description, "Tagged Image File (*.tif; *.tiff)");
    EXPECT_STREQ(save.back().description, "All Files (*.*)");
    EXPECT_EQ(save.back().patterns, nullptr);
}

// The encoder's own quality: 52 when missing or 0, and the best for anything above 100 (older
// profiles hold up to 255).
TEST(ImageFiles, JpegQualityDefaultsTo52AndIsAtMost100)
{
    const std::pair<const char*, std::uint32_t> cases[] = {
        {nullptr, 52}, {"0", 52}, {"1", 1}, {"75", 75}, {"100", 100}, {"101", 100}, {"255", 100},
        {"4000", 100},
    };
    for (const auto& [stored, expected] : cases) {
        ConfigTree tree;
        if (stored)
            tree.SetNumber("Settings", "JpegQuality", static_cast<std::uint32_t>(std::stoul(stored)));
        EXPECT_EQ(JpegQualityOf(SettingsReader(tree)), expected) << (stored ? stored : "missing");
    }
}

// Records what the command asked the window to do.
class VideoFrameSaverTest : public ::testing::Test {
protected:
    VideoFrameSaverTest() : log_(store_), settings_(tree_), frame_(4, 3, QImage::Format_RGB32)
    {
        frame_.fill(QColor(10, 120, 230));
    }

    bool Save(const std::string& fileName, const QImage* frame)
    {
        VideoFrameSaver::Hooks hooks;
        hooks.grabFreshFrame = [this] { ++grabs_; };
        hooks.composedFrame = [frame] { return frame; };
        hooks.askFileName = [&]() -> std::optional<std::string> {
            ++asked_;
            if (fileName.empty())
                return std::nullopt;
            return dir_.File(fileName);
        };
        hooks.showWarning = [this](const std::string& title, const std::string& text) {
            warnings_.push_back(title + ": " + text);
        };
        hooks.showError = [this](const std::string& text) { warnings_.push_back(text); };
        return VideoFrameSaver(hooks, log_, settings_).Run();
    }

    test::TempDir dir_;
    UserStore store_;
    EventLog log_;
    ConfigTree tree_;
    Settings settings_;
    QImage frame_;
    int grabs_ = 0;
    int asked_ = 0;
    std::vector<std::string> warnings_;
};

TEST_F(VideoFrameSaverTest, SavesTheComposedFrameInTheTypeOfItsExtension)
{
    ASSERT_TRUE(Save("frame.PNG", &frame_));
    EXPECT_EQ(grabs_, 1);
    EXPECT_TRUE(warnings_.empty());
    Picture saved;
    ASSERT_TRUE(saved.Load(dir_.File("frame.PNG"), ImageType::Png)) << saved.LastError();
    EXPECT_EQ(saved.Image().pixel(3, 2), frame_.pixel(3, 2));
}

TEST_F(VideoFrameSaverTest, RefusesWhatItCannotWrite)
{
    const std::pair<const char*, const char*> cases[] = {
        {"frame.gif", "Unsupported Image Type: GIF/LZW not supported due to Unisys patent enforcement"},
        {"frame.xyz", "Unknown Image Type: Unrecognized file extention"},
        {"dir.jpg/frame", "Unknown Image Type: Unrecognized file extention"},
        {"frame.wmf", "Unable to save image: Save WMF not supported"},
    };
    for (const auto& [name, message] : cases) {
        warnings_.clear();
        EXPECT_FALSE(Save(name, &frame_)) << name;
        EXPECT_EQ(warnings_, std::vector<std::string>{message}) << name;
        EXPECT_FALSE(std::filesystem::exists(dir_.File(name))) << name;
    }
}

TEST_F(VideoFrameSaverTest, DoesNothingWithoutAFrameOrAName)
{
    EXPECT_FALSE(Save("frame.jpg", nullptr));
    EXPECT_EQ(asked_, 0);
    EXPECT_FALSE(Save("", &frame_));  // cancelled
    EXPECT_EQ(asked_, 1);
    EXPECT_TRUE(warnings_.empty());
}

}  // namespace
}  // namespace stillwave
