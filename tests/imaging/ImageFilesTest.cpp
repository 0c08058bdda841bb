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

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace stillwave {
namespace {

// The extensions a filter's patterns name: "*.tif;*.tiff" -> tif, tiff.
std::vector<std::string> Extensions(const FileFilter& filter)
{
    std::vector<std::string> extensions;
    std::string patterns = filter.patterns ? filter.patterns : "";
    for (std::size_t at = 0; at < patterns.size();) {
        const std::size_t end = std::min(patterns.find(';', at), patterns.size());
        extensions.push_back(patterns.substr(at + 2, end - at - 2));  // past "*."
        at = end + 1;
    }
    return extensions;
}

// Every type the saving dialogs offer is written and reads back as the picture written; the
// metafile types, which cannot be written, are offered for opening only. Both lists end with
// "All Files" and begin with "All Images" naming the types between.
TEST(ImageFiles, SavingOffersOnlyTypesThatRoundTrip)
{
    QImage frame(6, 4, QImage::Format_RGB32);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            frame.setPixel(x, y, qRgb(40 * x, 60 * y, 200 - 30 * x));
    test::TempDir dir;
    const auto save = SaveImageFilters();
    const auto open = OpenImageFilters();
    for (const auto& [list, name] : {std::pair{save, "save"}, std::pair{open, "open"}}) {
        SCOPED_TRACE(name);
        ASSERT_GE(list.size(), 3u);
        EXPECT_STREQ(list.back().description, "All Files (*.*)");
        EXPECT_EQ(list.back().patterns, nullptr);
        EXPECT_EQ(std::string(list[0].description).rfind("All Images (", 0), 0u);
    }
    std::set<std::string> offered;
    for (std::size_t i = 1; i + 1 < save.size(); ++i) {
        for (const std::string& extension : Extensions(save[i])) {
            SCOPED_TRACE(extension);
            offered.insert(extension);
            Picture picture(frame);
            const std::string path = dir.File("frame." + extension);
            ASSERT_EQ(SavePictureByName(picture, path), SaveByNameResult::Saved)
                << picture.LastError();
            Picture back;
            ASSERT_TRUE(back.Load(path, ImageTypeFromExtension(path))) << back.LastError();
            ASSERT_EQ(back.Image().size(), frame.size());
            // JPEG and JPEG 2000 are written lossy; every other type gives back each pixel.
            const int tolerance = extension == "jp2" ? 8 : extension[0] == 'j' ? 60 : 0;
            for (int y = 0; y < frame.height(); ++y)
                for (int x = 0; x < frame.width(); ++x) {
                    const QRgb a = frame.pixel(x, y), b = back.Image().pixel(x, y);
                    const int worst = std::max({std::abs(qRed(a) - qRed(b)),
                                                std::abs(qGreen(a) - qGreen(b)),
                                                std::abs(qBlue(a) - qBlue(b))});
                    EXPECT_LE(worst, tolerance) << x << "," << y;
                }
        }
    }
    const std::vector<std::string> allImages = Extensions(save[0]);
    EXPECT_EQ(std::set<std::string>(allImages.begin(), allImages.end()),
              (std::set<std::string>{"bmp", "jpg", "jpeg", "png", "ico", "tif", "tiff", "tga",
                                     "pcx", "jp2"}));
    for (const std::string& extension : allImages)
        EXPECT_TRUE(offered.count(extension)) << extension;
    EXPECT_FALSE(offered.count("wmf") || offered.count("emf"));

    bool metafilesOpen = false;
    for (const FileFilter& filter : open)
        metafilesOpen =
            metafilesOpen || Extensions(filter) == std::vector<std::string>{"wmf", "emf"};
    EXPECT_TRUE(metafilesOpen);
    EXPECT_EQ(Extensions(open[0]),
              (std::vector<std::string>{"bmp", "jpg", "jpeg", "png", "ico", "tif", "tiff", "tga",
                                        "pcx"}));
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
