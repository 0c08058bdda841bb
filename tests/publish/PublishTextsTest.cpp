#include "net/RemotePath.h"
#include "publish/UploadStatus.h"

#include <gtest/gtest.h>

#include <ctime>

namespace stillwave {
namespace {

TEST(RemotePathTest, JoinsWithOneSlashAndNoTrailingSeparator)
{
    struct Case {
        const char* folder;
        const char* name;
        const char* joined;
    };
    const Case cases[] = {
        {"webcam", "webcam.jpg", "webcam/webcam.jpg"},
        {"", "webcam.jpg", "webcam.jpg"},
        {"webcam/", "/webcam.jpg", "webcam/webcam.jpg"},
        {"web\\", "\\/cam.jpg", "web\\cam.jpg"},
        {"/", "cam.jpg", "/cam.jpg"},
        {"a/b//", "", "a/b"},
        {"webcam", "sub/", "webcam/sub"},
        {"", "//", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinRemotePath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

// Empty levels name no folder of their own: MKD "a/" or "/" would only fail or repeat one.
TEST(RemotePathTest, FolderLevelsRunTopDown)
{
    using Levels = std::vector<std::string>;
    const std::pair<const char*, Levels> cases[] = {
        {"webcam/2027/01", {"webcam", "webcam/2027", "webcam/2027/01"}},
        {"/www/cam", {"/www", "/www/cam"}},
        {"a//b/", {"a", "a//b"}},
        {"web\\cam", {"web", "web\\cam"}},
        {"cam", {"cam"}},
        {"/", {}},
        {"", {}},
    };
    for (const auto& [folder, levels] : cases)
        EXPECT_EQ(RemoteFolderLevels(folder), levels) << folder;
}

TEST(CountdownTextTest, SecondsMinutesAndHours)
{
    EXPECT_EQ(CountdownText(1), "Update in 1 second");
    EXPECT_EQ(CountdownText(59), "Update in 59 seconds");
    EXPECT_EQ(CountdownText(60), "Update in 1 minute(s) 0 second(s)");
    EXPECT_EQ(CountdownText(3599), "Update in 59 minute(s) 59 second(s)");
    EXPECT_EQ(CountdownText(3725), "Update in 1 hour(s) 2 minute(s) 5 second(s)");
}

// A local time of a winter day, away from any change of the clocks.
std::time_t LocalTime(int hour, int minute, int second)
{
    std::tm local{};
    local.tm_year = 2027 - 1900;
    local.tm_mon = 0;
    local.tm_mday = 5;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

TEST(UploadOutcomeTextTest, NamesTheTimeAndTheResultWithTheReason)
{
    using Result = UploadOutcome::Result;
    const struct {
        UploadOutcome outcome;
        const char* text;
    } cases[] = {
        {{Result::Ok, LocalTime(10, 32, 56), {}}, "Last upload 10:32:56 OK"},
        {{Result::Failed, LocalTime(10, 33, 10), "530 Login incorrect"},
         "Last upload failed 10:33:10: 530 Login incorrect"},
        {{Result::Failed, LocalTime(0, 0, 5), {}}, "Last upload failed 00:00:05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UploadOutcomeText(c.outcome), c.text);
}

}  // namespace
}  // namespace stillwave
