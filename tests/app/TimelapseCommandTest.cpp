/*
 * Runs the program as a child process and checks the time-lapse command from outside: exit code,
 * progress on standard error and the files it leaves. The fixture keeps home, config and runtime
 * folders under one temporary root, and Run points the program there through its environment. Each
 * test ends by counting hidden temporaries under the whole root, wherever they may lie.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "../archive/ArchiveTestSupport.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/Waiting.h"

namespace stillwave {
namespace {

namespace fs = std::filesystem;

// `stillwave --timelapse FROM TO OUT` over a program folder whose archive holds twenty
// pictures taken a minute apart from noon on 2 January.
class TimelapseCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string day = root_.File("home/Archive/2027/01/02");
        fs::create_directories(day);
        fs::create_directories(root_.File("config"));
        fs::create_directories(root_.File("runtime"));
        // XDG_RUNTIME_DIR is meant to be open to its owner alone, so the mode is set outright, not
        // left to the umask.
        fs::permissions(root_.File("runtime"), fs::perms::owner_all);
        for (int minute = 0; minute < 20; ++minute) {
            char name[32];
            // The leading slash joins the name to `day`: minute 5 gives /120500.jpg, so the
            // pictures run from 12:00 to 12:19.
            std::snprintf(name, sizeof name, "/12%02d00.jpg", minute);
            test::WriteFile(day + name, test::JpegPicture(160, 120, minute));
        }
    }

    test::RunResult Run(const std::vector<std::string>& arguments) const
    {
        test::ChildProcess::Options options;
        options.environment = {{"STILLWAVE_HOME", root_.File("home")},
                               {"XDG_CONFIG_HOME", root_.File("config")},
                               {"XDG_RUNTIME_DIR", root_.File("runtime")}};
        // With no X or Wayland display to find, the command has to work without a screen.
        options.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
        std::vector<std::string> all{"--timelapse"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return Subprocess::Run(STILLWAVE_EXECUTABLE, all, options, 120000);
    }

    test::TempDir root_;
};

TEST_F(TimelapseCommandTest, MakesTheVideoOfARangeAndShowsItsProgress)
{
    const std::string video = root_.File("noon.mp4");
    // FROM cuts off 12:00 to 12:04, and a TO without a time takes in that whole day, which leaves
    // 12:05 to 12:19: 15 pictures.
    const test::RunResult run = Run({"2027-01-02T12:05", "2027-01-02", video});
    EXPECT_EQ(run.exitCode, 0) << run.errorOutput;
    EXPECT_NE(run.errorOutput.find("15 of 15 pictures (100%)"), std::string::npos)
        << run.errorOutput;
    EXPECT_GT(fs::file_size(video), 0u);
    EXPECT_EQ(test::TemporariesUnder(root_.Path()), 0);
}

// Killed in the middle, a run leaves nothing under the video's name (or, had it ended first, the
// whole video); the next run into that folder removes the temporary it left.
TEST_F(TimelapseCommandTest, AKilledRunLeavesNoPartOfAVideo)
{
    const std::string day = root_.File("home/Archive/2027/01/04");
    fs::create_directories(day);
    const std::string picture = test::JpegPicture(320, 240, 1);
    // One picture a second, named 000000 to 000959. Odd seconds reuse one encoded picture, which
    // saves about half the encoding.
    for (int second = 0; second < 600; ++second) {
        char name[32];
        std::snprintf(name, sizeof name, "/%02d%02d%02d.jpg", second / 3600, second / 60 % 60,
                      second % 60);
        test::WriteFile(day + name, second % 2 ? picture : test::JpegPicture(320, 240, second));
    }
    const std::string video = root_.File("killed.mp4");
    test::ChildProcess::Options options;
    options.environment = {{"STILLWAVE_HOME", root_.File("home")},
                           {"XDG_CONFIG_HOME", root_.File("config")},
                           {"XDG_RUNTIME_DIR", root_.File("runtime")}};
    // A larger video, so that the run is still going when the kill comes.
    ASSERT_EQ(Subprocess::Run(STILLWAVE_EXECUTABLE,
                              {"--set", "TimelapseWidth=960", "TimelapseHeight=720"}, options,
                              60000)
                  .exitCode,
              0);
    options.stderrPath = root_.File("killed.err");
    test::ChildProcess run(STILLWAVE_EXECUTABLE, {"--timelapse", "2027-01-04", "2027-01-04", video},
                           options);
    ASSERT_TRUE(run.Started()) << run.Error();
    // A kill before any progress might find no temporary to count; at 10%, about 540 of the 600
    // pictures are still to come.
    ASSERT_TRUE(test::WaitUntil(
        [&] { return test::ReadFile(root_.File("killed.err")).find("(10%)") != std::string::npos; },
        120000, 5));
    run.Signal(SIGKILL);
    ASSERT_TRUE(run.WaitForExit(60000));
    // SIGKILL cannot be caught, so the killed run has no chance to tidy up and exactly one
    // temporary must remain. A run that ended first must hold all 600 frames.
    if (run.TermSignal() == SIGKILL) {
        EXPECT_FALSE(fs::exists(video));
        EXPECT_EQ(test::TemporariesUnder(root_.Path()), 1);
    } else {
        const test::RunResult probe = test::RunProgram(
            "/usr/bin/ffprobe", {"-v", "error", "-show_entries", "stream=nb_frames", video}, 60000);
        EXPECT_NE(probe.output.find("nb_frames=600"), std::string::npos) << probe.output;
    }
    // The output lies beside killed.mp4 but has another name and another day's range, so the
    // clean-up cannot depend on either.
    const test::RunResult again = Run({"2027-01-02", "2027-01-02", root_.File("again.mp4")});
    EXPECT_EQ(again.exitCode, 0) << again.errorOutput;
    EXPECT_EQ(test::TemporariesUnder(root_.Path()), 0);
}

TEST_F(TimelapseCommandTest, RefusesBadRangesAndFailsWithoutPictures)
{
    const std::string video = root_.File("x.mp4");
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
    };
    const Case cases[] = {
        {{"2027-01-02", "2027-01-01", video}, 2},        // TO before FROM
        {{"2027-02-30", "2027-03-01", video}, 2},        // no such day
        {{"2027-01-02 12:00", "2027-01-03", video}, 2},  // not the format
        {{"2027-01-02", video}, 2},                      // OUT missing
        {{"2027-01-05", "2027-01-06", video}, 1},        // no pictures then
    };
    // Exit code 2 marks refused arguments, 1 a valid range without pictures. The cases share one
    // output path, so a file left by one would fail the later ones too.
    for (const Case& c : cases) {
        const test::RunResult run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments[0] << "\n" << run.errorOutput;
        EXPECT_FALSE(fs::exists(video)) << c.arguments[0];
    }
    EXPECT_EQ(test::TemporariesUnder(root_.Path()), 0);
}

}  // namespace
}  // namespace stillwave
