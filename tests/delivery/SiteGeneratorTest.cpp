/*
 * Runs the site publisher on real files in temporary folders and compares what lands in the Sample
 * folder. Settings and page variables live in one ConfigTree; LoadPublisherVariables makes a list
 * from it, and GenerateSite works on that list and changes it, so the tests check the list as well
 * as the files. Camera and screen come in as callbacks, which lets a test decide whether a camera
 * exists and what it delivers. A picture that fails shows in the event log, not in the Result.
 */
#include "delivery/HtmlPublisher.h"

#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "delivery/PublisherVariables.h"
#include "frame/FrameSurface.h"
#include "imaging/Picture.h"
#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "platform/Rect.h"
#include "platform/UserStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <map>
#include <string>

namespace stillwave {
namespace {

namespace fs = std::filesystem;
using test::Fixture;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using Files = std::map<std::string, std::string>;  // name: bytes

// Reads one level only and gives a subfolder a fixed mark, so comparing two maps shows missing,
// extra and changed files at once. The map sorts by name, since directory_iterator promises no
// order. A folder that does not exist makes the iterator throw.
Files FolderFiles(const std::string& folder)
{
    Files files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] =
            entry.is_regular_file() ? ReadFile(entry.path().string()) : std::string("<folder>");
    return files;
}

class SiteGeneratorTest : public ::testing::Test {
protected:
    SiteGeneratorTest()
    {
        Settings settings(tree_);
        settings.SetText(SettingId::HTMLScheme, "Fixture");
        tree_.SetString(kHtmlVariablesGroup, "Caption", "Garden");
        tree_.SetString(kHtmlVariablesGroup, "Footer", "(c) Stillwave");
    }

    HtmlPublisher Publisher(PublisherSources sources = {})
    {
        return HtmlPublisher(tree_, log_, {Fixture("delivery/data"), home_.Path()},
                             std::move(sources));
    }
    // Gives the path only; a test that needs the folder before its first run makes it itself.
    std::string Sample() const { return home_.File("Sample"); }
    // The mask keeps just the severity bits of a record. No test clears the log, so check for
    // false before provoking an error.
    bool LoggedImageError() const
    {
        for (const LogRecord& record : log_.Records()) {
            if (record.title == "Image" && (record.severity & kSeverityMask) == kSeverityError)
                return true;
        }
        return false;
    }

    TempDir home_;
    ConfigTree tree_;
    UserStore store_;
    EventLog log_{store_};
};

TEST_F(SiteGeneratorTest, BuildsTheSchemeIntoAnEmptiedSampleFolder)
{
    Settings settings(tree_);
    settings.SetNumber(SettingId::HTMLEnableBckGrndImage, 1);
    settings.SetText(SettingId::HTMLBckGrndImage, Fixture("delivery/back.png"));
    // The link in Sample points here: emptying must remove the link itself and not follow it, or
    // keep.txt would be lost.
    TempDir outside;
    WriteFile(outside.File("keep.txt"), "not the site's");
    fs::create_directories(Sample() + "/old");
    WriteFile(Sample() + "/stale.htm", "from the last run");
    fs::create_directory_symlink(outside.Path(), Sample() + "/link");

    NamedValueList variables = LoadPublisherVariables(tree_, {});
    HtmlPublisher publisher = Publisher();
    ASSERT_EQ(publisher.GenerateSite(variables, false), HtmlPublisher::Result::Done)
        << publisher.Failure();
    // A leftover stale.htm, old or link would be an extra key here.
    EXPECT_EQ(FolderFiles(Sample()), FolderFiles(Fixture("delivery/expected")));
    EXPECT_EQ(ReadFile(outside.File("keep.txt")), "not the site's");
    EXPECT_EQ(variables.Find("Image_File")->ValueText(), "webcam.jpg");
}

TEST_F(SiteGeneratorTest, WithoutABackgroundImageItsVariableGoes)
{
    NamedValueList variables = LoadPublisherVariables(tree_, {});
    // Planted by hand, so its absence afterwards shows that GenerateSite removes it from the
    // caller's list.
    variables.SetText("Background_Image", "left over.png");
    HtmlPublisher publisher = Publisher();
    ASSERT_EQ(publisher.GenerateSite(variables, false), HtmlPublisher::Result::Done);
    EXPECT_EQ(variables.Find("Background_Image"), nullptr);
    EXPECT_NE(ReadFile(Sample() + "/webcam.htm").find("#FFFFFF url()"), std::string::npos);
    EXPECT_FALSE(fs::exists(Sample() + "/back.png"));
}

TEST_F(SiteGeneratorTest, WithImagesTheSamplePictureStandsInForAMissingCamera)
{
    Settings settings(tree_);
    settings.SetText(SettingId::ImageFileName, "live.png");
    settings.SetText(SettingId::ScreenShotFileName, "desk.jpg");
    settings.SetNumber(SettingId::SShotWidth, 64);
    settings.SetNumber(SettingId::SShotHeight, 48);
    std::uint32_t askedWidth = 0;
    std::uint32_t askedHeight = 0;
    PublisherSources sources;
    sources.captureConnected = [] { return false; };
    sources.freshPicture = [] {
        ADD_FAILURE() << "no frame is asked of a missing camera";
        return QImage();
    };
    // Records the size asked for, then makes the surface that large, so the saved file can be
    // checked against the settings 64 and 48.
    sources.screenShot = [&](FrameSurface& surface, std::uint32_t width, std::uint32_t height) {
        askedWidth = width;
        askedHeight = height;
        return surface.EnsureSize(nullptr, Rect{0, 0, static_cast<std::int32_t>(width),
                                               static_cast<std::int32_t>(height)});
    };
    NamedValueList variables = LoadPublisherVariables(tree_, {});
    HtmlPublisher publisher = Publisher(sources);
    ASSERT_EQ(publisher.GenerateSite(variables, true), HtmlPublisher::Result::Done);

    Picture camera;
    ASSERT_TRUE(camera.Load(Sample() + "/live.png", ImageType::Png)) << camera.LastError();
    // No setting here asks for 336 by 240; it is the size of the sample picture.
    EXPECT_EQ(camera.Width(), 336);
    EXPECT_EQ(camera.Height(), 240);
    Picture screen;
    ASSERT_TRUE(screen.Load(Sample() + "/desk.jpg", ImageType::Jpeg)) << screen.LastError();
    EXPECT_EQ(askedWidth, 64u);
    EXPECT_EQ(askedHeight, 48u);
    EXPECT_EQ(screen.Width(), 64);
    EXPECT_FALSE(LoggedImageError());
}

TEST_F(SiteGeneratorTest, WithACameraItsFreshPictureIsSavedAndUnknownTypesAreSkipped)
{
    Settings settings(tree_);
    settings.SetText(SettingId::ScreenShotFileName, "desk.gif");  // names no type: skipped
    QImage frame(40, 30, QImage::Format_RGB32);
    frame.fill(QColor(10, 200, 30));
    PublisherSources sources;
    sources.captureConnected = [] { return true; };
    // Captured by reference: assigning to frame later changes what the same publisher receives on
    // its next run.
    sources.freshPicture = [&] { return frame; };
    sources.screenShot = [](FrameSurface& surface, std::uint32_t, std::uint32_t) {
        return surface.EnsureSize(nullptr, Rect{0, 0, 8, 8});
    };
    NamedValueList variables = LoadPublisherVariables(tree_, {});
    HtmlPublisher publisher = Publisher(sources);
    ASSERT_EQ(publisher.GenerateSite(variables, true), HtmlPublisher::Result::Done);

    Picture camera;
    ASSERT_TRUE(camera.Load(Sample() + "/webcam.jpg", ImageType::Jpeg));
    EXPECT_EQ(camera.Width(), 40);
    EXPECT_FALSE(fs::exists(Sample() + "/desk.gif"));
    EXPECT_FALSE(LoggedImageError());

    // A camera that gives no picture: the failure goes to the event log.
    frame = QImage();
    // A missing picture does not fail the run. The first run's webcam.jpg is gone because the
    // folder is emptied again.
    ASSERT_EQ(publisher.GenerateSite(variables, true), HtmlPublisher::Result::Done);
    EXPECT_FALSE(fs::exists(Sample() + "/webcam.jpg"));
    EXPECT_TRUE(LoggedImageError());
}

TEST_F(SiteGeneratorTest, FailuresSayWhyAndLeaveNoSiteBehind)
{
    NamedValueList variables = LoadPublisherVariables(tree_, {});
    fs::create_directories(Sample());
    WriteFile(Sample() + "/webcam.htm", "yesterday's page");

    struct Case {
        const char* scheme;  // null: none set
        const char* failure;
    };
    // The null case deletes the whole settings group and with it the scheme set by the
    // constructor; the next case then writes a scheme again.
    const Case cases[] = {{nullptr, "No HTML scheme"}, {"Missing", "\"Missing\""}};
    for (const Case& c : cases) {
        if (c.scheme)
            Settings(tree_).SetText(SettingId::HTMLScheme, c.scheme);
        else
            tree_.DeleteGroup(kSettingsGroup);
        HtmlPublisher publisher = Publisher();
        EXPECT_EQ(publisher.GenerateSite(variables, false), HtmlPublisher::Result::NoScheme);
        EXPECT_NE(publisher.Failure().find(c.failure), std::string::npos) << publisher.Failure();
        // The folder must still exist, or FolderFiles would throw; yesterday's page is removed
        // even though no new one is written.
        EXPECT_TRUE(FolderFiles(Sample()).empty());
    }

    // The program folder is a file: no Sample folder can be made.
    TempDir other;
    WriteFile(other.File("program"), "a file");
    // The scheme is still "Missing" from the loop, yet the result is NoSampleFolder: a folder that
    // cannot be made is reported ahead of a bad scheme.
    HtmlPublisher blocked(tree_, log_, {Fixture("delivery/data"), other.File("program")}, {});
    EXPECT_EQ(blocked.GenerateSite(variables, false), HtmlPublisher::Result::NoSampleFolder);
    EXPECT_FALSE(blocked.Failure().empty());
}

TEST_F(SiteGeneratorTest, ListsSchemesAndBackgroundImages)
{
    EXPECT_EQ(Publisher().Schemes(), (std::vector<std::string>{"Fixture", "Other"}));
    TempDir images;
    // The contents are just x, so the choice rests on the name: extensions match in any case, txt
    // and gif are left out, and the result is sorted.
    for (const char* name : {"b.JPG", "a.png", "c.Tiff", "notes.txt", "d.gif", "e.jp2"})
        WriteFile(images.File(name), "x");
    fs::create_directory(images.File("f.bmp"));
    EXPECT_EQ(BackgroundImageNames(images.Path()),
              (std::vector<std::string>{"a.png", "b.JPG", "c.Tiff", "e.jp2"}));
}

}  // namespace
}  // namespace stillwave
