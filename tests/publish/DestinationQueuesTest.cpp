#include "publish/DestinationQueues.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/ConfigTree.h"
#include "log/EventLog.h"
#include "platform/UserStore.h"
#include "publish/Destination.h"
#include "publish/UploadSpool.h"
#include "support/TempDir.h"
#include "support/Waiting.h"

namespace stillwave {
namespace {

namespace fs = std::filesystem;

// A finished timelapse video goes, under its own name, only to the destinations chosen for it.
TEST(DestinationQueues, TimelapseVideosGoOnlyWhereTheyAreWanted)
{
    test::TempDir home;
    ConfigTree tree;
    UserStore store;
    EventLog log(store);
    for (int number : {1, 2}) {
        DestinationSettings settings;
        settings.number = number;
        settings.enabled = true;
        settings.kind = "post";
        settings.url = "https://127.0.0.1:9/cam" + std::to_string(number);
        settings.currentName = "cam.jpg";
        settings.timelapse = number == 2;
        ASSERT_TRUE(settings.Write(tree));
    }
    DestinationQueues queues(tree, log, home.Path());
    queues.Follow();
    ASSERT_EQ(queues.Count(), 2u);
    EXPECT_EQ(queues.SubmitTimelapse("timelapse-2027-01-02.mp4", "video"), 1u);
    EXPECT_EQ(queues.Waiting(), 1u);
    const auto spooled = [&](int number) {
        std::string names;
        for (const auto& entry : fs::directory_iterator(UploadSpool::FolderFor(home.Path(), number)))
            names += test::ReadFile(entry.path().string());
        return names;
    };
    // The server never answers: the video waits in the second destination's spool alone.
    EXPECT_TRUE(test::WaitUntil(
        [&] { return spooled(2).find("timelapse-2027-01-02.mp4") != std::string::npos; }, 10000,
        20));
    EXPECT_EQ(spooled(1).find("timelapse"), std::string::npos);
    EXPECT_EQ(queues.SubmitTimelapse("../escape.mp4", "video"), 0u) << "an unsafe name is refused";
    queues.Stop();
}

// A spool folder is named after the destination's number; when that number comes to stand for
// another server (the destination before it was removed), what waited there is set aside rather
// than sent to the new one. A new password alone keeps the pictures going.
TEST(DestinationQueues, PicturesWaitingForAnotherServerAreSetAsideNotSent)
{
    test::TempDir home;
    ConfigTree tree;
    UserStore store;
    EventLog log(store);
    DestinationSettings first;
    first.number = 1;
    first.enabled = true;
    first.kind = "post";
    first.url = "https://127.0.0.1:9/first";
    first.userName = "cam";
    first.password = "one";
    first.currentName = "cam.jpg";
    ASSERT_TRUE(first.Write(tree));
    const std::string folder = UploadSpool::FolderFor(home.Path(), 1);
    const auto setAside = [&] {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(fs::path(folder).parent_path()))
            count += entry.path().filename().string().find(".set-aside-") != std::string::npos;
        return count;
    };

    DestinationQueues queues(tree, log, home.Path());
    queues.Follow();
    ASSERT_EQ(queues.Count(), 1u);
    queues.Submit(std::string("picture"), 0);
    // The server never answers: the picture stays in the spool.
    ASSERT_TRUE(test::WaitUntil([&] { return queues.Waiting() > 0; }, 10000, 20));

    DestinationSettings newPassword = first;
    newPassword.password = "two";
    ASSERT_TRUE(newPassword.Write(tree));
    queues.Follow();
    EXPECT_EQ(setAside(), 0) << "the same server with a new password keeps its pictures";

    DestinationSettings other = first;
    other.url = "https://127.0.0.1:9/other";
    ASSERT_TRUE(other.Write(tree));
    queues.Follow();
    EXPECT_EQ(setAside(), 1);
    bool told = false;
    for (const LogRecord& record : log.Records())
        told = told || record.message.find("set aside, not sent") != std::string::npos;
    EXPECT_TRUE(told);
    queues.Stop();
}

}  // namespace
}  // namespace stillwave
