#include "capture/FrameGrabThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "platform/ManualResetEvent.h"
#include "platform/UserStore.h"
#include "support/Waiting.h"

namespace stillwave {
namespace {

using test::WaitUntil;

TEST(FrameGrabTimingTest, WaitIsTheRestOfThePeriodOrAWholeOne)
{
    struct Case {
        const char* name;
        std::uint32_t fps, lastGrabTick, now, wantWaitMs;
    };
    const Case cases[] = {
        {"0 fps: four a second", 0, 1000, 1100, 150},
        {"0 fps, first grab", 0, 0, 5000, 250},
        {"30 fps, 10 ms after the last grab", 30, 1000, 1010, 23},
        {"100 fps is capped to 60", 100, 1000, 1005, 11},
        {"1000 fps is capped to 60", 1000, 0, 5000, 16},
        {"exactly one period later", 30, 1000, 1033, 33},
        {"a late grab gets a whole period", 30, 1000, 1500, 33},
        {"same tick: whole period", 60, 1000, 1000, 16},
        {"tick counter wrapped", 25, 0xFFFFFFF0u, 0x10u, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GrabWaitMs(c.fps, c.lastGrabTick, c.now), c.wantWaitMs);
    }
}

TEST(FrameGrabTimingTest, GrabThreadRunsWhenConnectedAndMotionOrPreviewAsksForIt)
{
    struct Case {
        bool connected, motion;
        int mode;
        bool want;
    };
    const Case cases[] = {
        {false, false, 0, false}, {false, true, 1, false}, {true, false, 0, false},
        {true, false, 1, true},   {true, true, 0, true},   {true, true, 1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GrabThreadShallRun(c.connected, c.motion, c.mode), c.want)
            << c.connected << c.motion << c.mode;
}

// Counts grabs and notes the tick the thread took for each (the last one its tick source gave
// out); optionally one grab takes longer than the period.
struct GrabRecorder {
    std::mutex mutex;
    std::vector<std::uint32_t> ticks;
    std::atomic<std::uint32_t> lastTick{0};
    std::atomic<int> count{0};
    std::atomic<bool> connected{true};
    int slowGrab = -1;  // index of the grab that takes slowGrabMs
    int slowGrabMs = 0;

    FrameGrabThread::Check Grab()
    {
        return [this] {
            {
                std::lock_guard lock(mutex);
                ticks.push_back(lastTick);
            }
            if (count++ == slowGrab)
                std::this_thread::sleep_for(std::chrono::milliseconds(slowGrabMs));
            return true;
        };
    }
    FrameGrabThread::TickSource Tick()
    {
        return [this] { return lastTick = TickCountMs(); };
    }
    FrameGrabThread::Check Connected()
    {
        return [this] { return connected.load(); };
    }
};

TEST(FrameGrabThreadTest, GrabsAreAPeriodApartAndALateGrabIsFollowedByAWholePeriod)
{
    GrabRecorder recorder;
    recorder.slowGrab = 2;
    recorder.slowGrabMs = 120;
    FrameGrabThread thread(nullptr, recorder.Grab(), recorder.Connected(), recorder.Tick());
    thread.SetFramesPerSecond(20);  // 50 ms
    ASSERT_TRUE(thread.StartDefault());
    ASSERT_TRUE(WaitUntil([&] { return recorder.count >= 6; }));
    EXPECT_TRUE(thread.StopDefault());

    std::lock_guard lock(recorder.mutex);
    // Lower bounds only: a grab must never come early; how late it may be is no concern here.
    for (std::size_t i = 1; i < recorder.ticks.size(); ++i) {
        const std::uint32_t gap = recorder.ticks[i] - recorder.ticks[i - 1];
        const std::uint32_t least = i == 3 ? 120 + 50 : 50;
        EXPECT_GE(gap, least) << "between grab " << i - 1 << " and " << i;
    }
}

TEST(FrameGrabThreadTest, StartsAndStopsRepeatedlyAtSixtyGrabsASecond)
{
    UserStore store;
    EventLog log(store);
    GrabRecorder recorder;
    FrameGrabThread thread(&log, recorder.Grab(), recorder.Connected());
    thread.SetFramesPerSecond(60);
    for (int round = 0; round < 50; ++round) {
        const int before = recorder.count;
        ASSERT_TRUE(thread.Start(0, true, false, false));
        ASSERT_TRUE(WaitUntil([&] { return recorder.count > before; })) << "round " << round;
        ASSERT_TRUE(thread.StopDefault());
        ASSERT_FALSE(thread.IsRunning());
    }
    const int stopped = recorder.count;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(recorder.count, stopped) << "no grab after Stop";
    EXPECT_TRUE(log.Records().empty()) << "every stop was in time";
}

TEST(FrameGrabThreadTest, NoGrabWhileDisconnected)
{
    GrabRecorder recorder;
    recorder.connected = false;
    std::atomic<int> ticks{0};
    FrameGrabThread thread(nullptr, recorder.Grab(), recorder.Connected(), [&ticks] {
        ++ticks;
        return TickCountMs();
    });
    thread.SetFramesPerSecond(60);
    ASSERT_TRUE(thread.StartDefault());
    ASSERT_TRUE(WaitUntil([&] { return ticks >= 10; })) << "the thread keeps its rhythm";
    recorder.connected = true;
    ASSERT_TRUE(WaitUntil([&] { return recorder.count > 0; }));
    EXPECT_TRUE(thread.StopDefault());
}

TEST(FrameGrabThreadTest, AGrabOutlivingStopAndTheObjectFinishesSafely)
{
    UserStore store;
    EventLog log(store);
    struct Shared {
        ManualResetEvent entered, release, returned;
    };
    auto shared = std::make_shared<Shared>();
    auto grab = [shared] {
        shared->entered.Set();
        shared->release.Wait(10000);  // ignores the stop event, like a hung driver
        shared->returned.Set();
        return true;
    };
    auto thread = std::make_unique<FrameGrabThread>(&log, grab, [] { return true; });
    thread->SetFramesPerSecond(60);
    ASSERT_TRUE(thread->StartDefault());
    ASSERT_TRUE(shared->entered.Wait(5000));
    EXPECT_TRUE(thread->Stop(true, 100));
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].severity, kSeverityWarning);

    thread.reset();
    shared->release.Set();
    ASSERT_TRUE(shared->returned.Wait(5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace
}  // namespace stillwave
