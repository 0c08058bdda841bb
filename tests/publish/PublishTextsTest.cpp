#include "net/RemotePath.h"
#include "publish/UploadStatus.h"

#include <gtest/gtest.h>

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

TEST(CountdownTextTest, SecondsMinutesAndHours)
{
    EXPECT_EQ(CountdownText(1), "Update in 1 second");
    EXPECT_EQ(CountdownText(59), "Update in 59 seconds");
    EXPECT_EQ(CountdownText(60), "Update in 1 minute(s) 0 second(s)");
    EXPECT_EQ(CountdownText(3599), "Update in 59 minute(s) 59 second(s)");
    EXPECT_EQ(CountdownText(3725), "Update in 1 hour(s) 2 minute(s) 5 second(s)");
}

}  // namespace
}  // namespace stillwave
