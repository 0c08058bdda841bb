#include "archive/PictureArchive.h"
#include "archive/Timelapse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ArchiveTestSupport.h"
#include "log/EventLog.h"
#include "platform/UserStore.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace stillwave {
namespace {

namespace fs = std::filesystem;

// What ffprobe says of the video stream: "codec_name=h264", "width=160", "nb_frames=300"...
std::string Probe(const std::string& video)
{
    const test::RunResult run = test::RunProgram(
        "/usr/bin/ffprobe",
        {"-v", "error", "-select_streams", "v:0", "-show_entries",
         "stream=codec_name,width,height,nb_frames,duration,pix_fmt", "-of",
         "default=noprint_wrappers=1", video},
        60000);
    EXPECT_EQ(run.exitCode, 0) << run.errorOutput;
    return run.output;
}

// 300 archived pictures of 320 x 240 taken a minute apart, and one damaged picture among them.
class TimelapseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        archive_.Open(day_);
        for (int minute = 0; minute < 300; ++minute)
            ASSERT_TRUE(archive_.Store(test::JpegPicture(320, 240, minute), day_ + minute * 60,
                                       nullptr));
        ASSERT_TRUE(archive_.Store("\xff\xd8" + std::string(4000, 'x'), day_ + 150 * 60 + 30,
                                   nullptr));
    }

    std::string Video() const { return home_.File("day.mp4"); }

    test::TempDir home_;
    UserStore store_;
    EventLog log_{store_};
    const std::time_t day_ = test::LocalTime(2027, 1, 2);
    PictureArchive archive_{log_, home_.Path() + "/Archive",
                            *ArchiveNamePattern::Make("%Y/%m/%d/%H%M%S.jpg", nullptr), {}};
    std::atomic<bool> cancel_{false};
};

TEST_F(TimelapseTest, ADayBecomesAnH264VideoOfOneFramePerPictureAtTheChosenSize)
{
    std::size_t calls = 0, lastDone = 0, lastTotal = 0;
    TimelapseOptions options;
    options.framesPerSecond = 30;
    options.width = 160;
    options.height = 120;
    const TimelapseEncoder::Result result =
        MakeTimelapse(archive_, day_, day_ + 86400, options, Video(), cancel_,
                      [&](std::size_t done, std::size_t total) {
                          ++calls;
                          lastDone = done;
                          lastTotal = total;
                      });
    ASSERT_TRUE(result.done) << result.reason;
    EXPECT_EQ(result.frames, 300u);
    EXPECT_EQ(result.skipped, 1u);
    EXPECT_EQ(calls, 301u);
    EXPECT_EQ(lastDone, lastTotal);
    const std::string probe = Probe(Video());
    for (const char* expected : {"codec_name=h264", "width=160", "height=120", "nb_frames=300",
                                 "duration=10.000000"})
        EXPECT_NE(probe.find(expected), std::string::npos) << expected << " in\n" << probe;
    EXPECT_EQ(test::TemporariesUnder(home_.Path()), 0);
}

TEST_F(TimelapseTest, TheVideoTakesThePicturesSizeWhenNoneIsSetAndARangeSelectsPictures)
{
    TimelapseOptions options;
    options.framesPerSecond = 10;
    const TimelapseEncoder::Result result =
        MakeTimelapse(archive_, day_ + 60 * 60, day_ + 100 * 60, options, Video(), cancel_);
    ASSERT_TRUE(result.done) << result.reason;
    const std::string probe = Probe(Video());
    for (const char* expected : {"width=320", "height=240", "nb_frames=40", "duration=4.000000"})
        EXPECT_NE(probe.find(expected), std::string::npos) << expected << " in\n" << probe;
    // Each picture comes out of the JPEG decoder marked as a key frame: the encoder must still
    // choose its frame types itself, else every frame is a key frame, twice as large.
    const test::RunResult types = test::RunProgram(
        "/usr/bin/ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                             "frame=pict_type", "-of", "csv=p=0", Video()},
        60000);
    EXPECT_LE(std::count(types.output.begin(), types.output.end(), 'I'), 4) << types.output;
}

// Cancelled halfway, the run leaves neither a video nor its temporary, and a video made before
// under that name stays as it was.
TEST_F(TimelapseTest, ACancelledRunLeavesNoVideoUnderTheFinalName)
{
    test::WriteFile(Video(), "the video of the day before");
    const TimelapseEncoder::Result result =
        MakeTimelapse(archive_, day_, day_ + 86400, {}, Video(), cancel_,
                      [&](std::size_t done, std::size_t) {
                          if (done == 100)
                              cancel_ = true;
                      });
    EXPECT_FALSE(result.done);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(test::ReadFile(Video()), "the video of the day before");
    EXPECT_EQ(test::TemporariesUnder(home_.Path()), 0);

    cancel_ = false;
    const TimelapseEncoder::Result empty =
        MakeTimelapse(archive_, day_ - 86400, day_, {}, home_.File("none.mp4"), cancel_);
    EXPECT_FALSE(empty.done);
    EXPECT_FALSE(empty.reason.empty());
    EXPECT_FALSE(fs::exists(home_.File("none.mp4")));
    EXPECT_EQ(test::TemporariesUnder(home_.Path()), 0);
}

}  // namespace
}  // namespace stillwave
