#include "platform/CallRelay.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "support/Waiting.h"

namespace stillwave {
namespace {

// Calls posted from several threads run on the relay's thread, each thread's in the order it
// posted them; what they write is read here without a lock of ours, so ThreadSanitizer checks
// that the relay hands every call over.
TEST(CallRelayTest, CallsFromOtherThreadsRunOnTheRelaysThreadInOrder)
{
    constexpr int kThreads = 4;
    constexpr int kCalls = 200;
    CallRelay relay;
    std::vector<std::vector<int>> seen(kThreads);
    int offThread = 0;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                auto value = std::make_unique<int>(i);  // built on the posting thread
                relay.Post([&, t, value = std::shared_ptr<int>(std::move(value))] {
                    if (QThread::currentThread() != relay.thread())
                        ++offThread;
                    seen[t].push_back(*value);
                });
            }
        });
    }
    // Joined only afterwards: joining first would order every post before the calls by itself.
    const bool allRan = test::ProcessEventsUntil([&] {
        for (const auto& calls : seen) {
            if (calls.size() != kCalls)
                return false;
        }
        return true;
    });
    for (std::thread& poster : posters)
        poster.join();
    ASSERT_TRUE(allRan);
    EXPECT_EQ(offThread, 0);
    for (const auto& calls : seen) {
        for (int i = 0; i < kCalls; ++i)
            ASSERT_EQ(calls[i], i);
    }
}

// A poster may outlive its relay: the calls still waiting when it goes never run, and a thread
// that keeps posting meanwhile (as a connection's thread may after its worker stopped) is told
// its calls are dropped instead of touching the freed relay.
TEST(CallRelayTest, CallsWaitingOrPostedWhenTheRelayGoesAreDropped)
{
    auto relay = std::make_unique<CallRelay>();
    const CallPoster poster = relay->Poster();
    std::atomic<bool> relayGone{false};
    std::atomic<int> ranAfterwards{0};
    std::atomic<bool> refused{false};
    std::atomic<bool> stop{false};
    std::thread thread([&] {
        while (!stop) {
            if (!poster.Post([&] {
                    if (relayGone)
                        ++ranAfterwards;
                }))
                refused = true;
        }
    });
    test::ProcessEventsFor(20);
    relay.reset();
    relayGone = true;
    ASSERT_TRUE(test::WaitUntil([&] { return refused.load(); }));
    stop = true;
    thread.join();
    test::ProcessEventsFor(20);
    EXPECT_EQ(ranAfterwards, 0);
    EXPECT_FALSE(poster.Post([] {}));
    EXPECT_FALSE(CallPoster().Post([] {}));
}

// A call that destroys the relay ends the run: the calls queued behind it are dropped.
TEST(CallRelayTest, ACallThatDestroysTheRelayDropsTheRest)
{
    auto relay = std::make_unique<CallRelay>();
    int ran = 0;
    relay->Post([&] {
        ++ran;
        relay.reset();
    });
    relay->Post([&] { ++ran; });
    test::ProcessEventsFor(20);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(relay, nullptr);
}

}  // namespace
}  // namespace stillwave
