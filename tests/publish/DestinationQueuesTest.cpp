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
