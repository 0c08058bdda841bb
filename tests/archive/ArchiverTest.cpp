#include "archive/Archiver.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <mutex>

#include "ArchiveTestSupport.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "log/EventLog.h"
#include "platform/UserStore.h"
#include "support/TempDir.h"

namespace stillwave {
namespace {

namespace fs = std::filesystem;

// The archiver on an injected clock: a day of pictures taken every ten minutes, then the daily
// video of that day made at "TimelapseTime" the morning after and handed on to be published,
// once, also across a restart.
TEST(Archiver, ArchivesEachPeriodAndMakesAndPublishesYesterdaysVideoOnce)
{
    test::TempDir home;
    UserStore store;
    EventLog log(store);
    ConfigTree tree;
    Settings settings(tree);
    settings.SetNumber(SettingId::ArchiveEnabled, 1);
    settings.SetNumber(SettingId::ArchivePeriod, 600);
    settings.SetNumber(SettingId::TimelapseDaily, 1);
    settings.SetText(SettingId::TimelapseTime, "06:15");
    settings.SetNumber(SettingId::TimelapseFps, 24);

    std::time_t now = test::LocalTime(2027, 1, 2);
    QImage picture(96, 64, QImage::Format_RGB32);
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> published;
    Archiver::Hooks hooks;
    hooks.clock = [&] { return now; };
    hooks.picture = [&] { return picture; };
    hooks.publishVideo = [&](const std::string& name, const std::string& bytes) {
        std::lock_guard lock(mutex);
        published.emplace_back(name, bytes);
    };
    const std::string video = home.Path() + "/Archive/timelapse-2027-01-02.mp4";
    {
        Archiver archiver(tree, log, home.Path(), hooks);
        archiver.Start();
        for (int step = 0; step < 24 * 6; ++step, now += 600) {
            picture.fill(QColor(step, 255 - step, 128));
            archiver.ArchiveNow();
            archiver.WaitForThreads();  // a slow disk would pass a period over
        }
        EXPECT_TRUE(fs::exists(home.Path() + "/Archive/2027/01/02/235000.jpg"));
        now = test::LocalTime(2027, 1, 3, 6, 14);
        archiver.CheckDaily();
        archiver.WaitForThreads();
        EXPECT_FALSE(fs::exists(video)) << "not before its time";

        now = test::LocalTime(2027, 1, 3, 6, 16);
        archiver.CheckDaily();
        archiver.WaitForThreads();
        archiver.CheckDaily();
        archiver.WaitForThreads();
        ASSERT_TRUE(fs::exists(video));
        ASSERT_EQ(published.size(), 1u);
        EXPECT_EQ(published[0].first, "timelapse-2027-01-02.mp4");
        EXPECT_EQ(published[0].second, test::ReadFile(video));
    }
    // Started again later that morning: the video is there already.
    now = test::LocalTime(2027, 1, 3, 9, 0);
    Archiver again(tree, log, home.Path(), hooks);
    again.Start();
    again.WaitForThreads();
    EXPECT_EQ(published.size(), 1u);

    // With no camera picture the period still deletes what has aged past its bound.
    settings.SetNumber(SettingId::ArchiveMaxDays, 1);
    again.Follow();
    picture = QImage();
    now = test::LocalTime(2027, 1, 3, 12, 5);
    again.ArchiveNow();
    again.WaitForThreads();
    EXPECT_FALSE(fs::exists(home.Path() + "/Archive/2027/01/02/120000.jpg"));
    EXPECT_TRUE(fs::exists(home.Path() + "/Archive/2027/01/02/121000.jpg"));
}

}  // namespace
}  // namespace stillwave
