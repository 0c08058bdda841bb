#include "platform/WorkerThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

#include <QMetaObject>
#include <QObject>

#include "log/EventLog.h"
#include "log/WorkerWarnings.h"
#include "platform/UserStore.h"
#include "support/Waiting.h"

namespace stillwave {
namespace {

using Clock = std::chrono::steady_clock;
using test::WaitUntil;

enum class Throw { Nowhere, InBegin, InDoWork };

// What a worker did. Shared with the test, so it can be read after the worker is gone.
struct Trace {
    std::atomic<int> begins{0};
    std::atomic<int> works{0};
    std::atomic<int> ends{0};
    std::atomic<std::uint32_t> parameter{0};
    std::atomic<std::thread::id> thread{};
};

// A worker driven by a small script: Begin's result, how many work steps return true before
// one returns false (-1: never), and where a step throws.
class ScriptedWorker : public WorkerThread {
public:
    struct Script {
        bool beginResult = true;
        int worksBeforeFalse = -1;
        Throw throwIn = Throw::Nowhere;
    };

    ScriptedWorker(std::shared_ptr<Trace> trace, Script script, EventLog* log = nullptr)
        : WorkerThread("Scripted", WarnInLog(log)), trace_(std::move(trace)), script_(script)
    {
    }
    ~ScriptedWorker() override { Stop(true, kDefaultStopTimeoutMs); }

    using WorkerThread::SharedStopEvent;

protected:
    bool Begin(std::uint32_t parameter) override
    {
        ++trace_->begins;
        trace_->parameter = parameter;
        trace_->thread = std::this_thread::get_id();
        if (script_.throwIn == Throw::InBegin)
            throw std::runtime_error("begin");
        return script_.beginResult;
    }
    bool DoWork(std::uint32_t) override
    {
        const int done = trace_->works++;
        if (script_.throwIn == Throw::InDoWork)
            throw std::runtime_error("work");
        return script_.worksBeforeFalse < 0 || done < script_.worksBeforeFalse;
    }
    void End(std::uint32_t) override
    {
        ++trace_->ends;
        SetExitCode(7);
    }

private:
    std::shared_ptr<Trace> trace_;
    Script script_;
};

TEST(WorkerThreadTest, StopOnAWorkerNeverStartedFails)
{
    auto trace = std::make_shared<Trace>();
    ScriptedWorker worker(trace, {});
    worker.SignalStop();
    EXPECT_FALSE(worker.Stop(true, 3000));
    EXPECT_FALSE(worker.Stop(false, 0));
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(trace->begins, 0);
}

TEST(WorkerThreadTest, StepsRunInOrderAndDoneIsSignalledOnEveryWayOut)
{
    struct Case {
        const char* name;
        ScriptedWorker::Script script;
        int begins, works, ends;
    };
    const Case cases[] = {
        {"work step ends at once", {true, 0, Throw::Nowhere}, 1, 1, 1},
        {"three work steps, then end", {true, 3, Throw::Nowhere}, 1, 4, 1},
        {"begin fails: end still runs", {false, -1, Throw::Nowhere}, 1, 0, 1},
        {"work step throws: end skipped", {true, -1, Throw::InDoWork}, 1, 1, 0},
        {"begin throws: end skipped", {true, -1, Throw::InBegin}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto trace = std::make_shared<Trace>();
        ScriptedWorker worker(trace, c.script);
        ASSERT_TRUE(worker.Start(42, false, false, false));
        ASSERT_TRUE(WaitUntil([&] { return !worker.IsRunning(); })) << "done never signalled";
        EXPECT_EQ(trace->begins, c.begins);
        EXPECT_EQ(trace->works, c.works);
        EXPECT_EQ(trace->ends, c.ends);
        EXPECT_EQ(trace->parameter, 42u);
        EXPECT_EQ(worker.ExitCode(), c.ends ? 7 : 0);
        EXPECT_TRUE(worker.Stop(true, 3000)) << "the ended thread is still collected once";
        EXPECT_FALSE(worker.Stop(true, 3000));
    }
}

TEST(WorkerThreadTest, StartWithoutRestartFailsWhileRunningAndRestartMakesANewThread)
{
    auto trace = std::make_shared<Trace>();
    ScriptedWorker worker(trace, {});
    ASSERT_TRUE(worker.StartDefault());
    ASSERT_TRUE(WaitUntil([&] { return trace->works > 0; }));

    EXPECT_FALSE(worker.Start(1, false, false, false));
    EXPECT_TRUE(worker.IsRunning());
    EXPECT_EQ(trace->begins, 1);

    ASSERT_TRUE(worker.Start(2, true, false, false));
    ASSERT_TRUE(WaitUntil([&] { return trace->begins == 2; }));
    EXPECT_EQ(trace->ends, 1) << "the old thread ended normally";
    EXPECT_EQ(trace->parameter, 2u);
    EXPECT_TRUE(worker.IsRunning());

    EXPECT_TRUE(worker.StopDefault());
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(trace->ends, 2);
    EXPECT_EQ(worker.ExitCode(), 7) << "kept after Stop";

    ASSERT_TRUE(worker.Start(3, false, false, false)) << "a stopped worker starts again";
    EXPECT_EQ(worker.ExitCode(), 0);
    ASSERT_TRUE(WaitUntil([&] { return trace->begins == 3; }));
    EXPECT_TRUE(worker.StopDefault());
    EXPECT_EQ(trace->ends, 3);
}

TEST(WorkerThreadTest, StopWithoutWaitingLetsTheThreadEndOnItsOwn)
{
    auto trace = std::make_shared<Trace>();
    ScriptedWorker worker(trace, {});
    ASSERT_TRUE(worker.StartDefault());
    worker.SignalStop();
    ASSERT_TRUE(WaitUntil([&] { return !worker.IsRunning(); }));
    EXPECT_EQ(trace->ends, 1);
    EXPECT_TRUE(worker.StopDefault());

    ASSERT_TRUE(worker.StartDefault());
    EXPECT_TRUE(worker.Stop(false, 0));
    ASSERT_TRUE(WaitUntil([&] { return !worker.IsRunning(); }))
        << "the stop request must not be lost";
    EXPECT_EQ(trace->ends, 2);
    ASSERT_TRUE(worker.Start(0, false, false, false)) << "the ended thread is collected";
    EXPECT_TRUE(worker.StopDefault());
    EXPECT_EQ(trace->ends, 3);
}

// A work step that watches the stop event in its long wait; Stop is honoured long before the
// time-out, End runs and nothing is reported.
class WaitingWorker : public WorkerThread {
public:
    WaitingWorker(EventLog& log, std::shared_ptr<Trace> trace)
        : WorkerThread("Waiting", WarnInLog(&log)), trace_(std::move(trace))
    {
    }
    ~WaitingWorker() override { Stop(true, kDefaultStopTimeoutMs); }

protected:
    bool DoWork(std::uint32_t) override
    {
        ++trace_->works;
        StopEvent().Wait(10000);
        return true;
    }
    void End(std::uint32_t) override { ++trace_->ends; }

private:
    std::shared_ptr<Trace> trace_;
};

// A work step that ignores the stop event and blocks until the test releases it (at most 10 s).
// It keeps what it touches in shared ownership, as the class contract asks.
class StuckWorker : public WorkerThread {
public:
    struct Shared {
        ManualResetEvent release;
        ManualResetEvent stepReturned;
    };

    StuckWorker(EventLog& log, std::shared_ptr<Trace> trace, std::shared_ptr<Shared> shared)
        : WorkerThread("Stuck", WarnInLog(&log)), trace_(std::move(trace)), shared_(std::move(shared))
    {
    }
    ~StuckWorker() override { Stop(true, kDefaultStopTimeoutMs); }

protected:
    bool DoWork(std::uint32_t) override
    {
        const std::shared_ptr<Shared> shared = shared_;
        const std::shared_ptr<Trace> trace = trace_;
        ++trace->works;
        shared->release.Wait(10000);
        shared->stepReturned.Set();
        return true;
    }
    void End(std::uint32_t) override { ++trace_->ends; }

private:
    std::shared_ptr<Trace> trace_;
    std::shared_ptr<Shared> shared_;
};

class WorkerThreadStopTest : public ::testing::Test {
protected:
    std::vector<LogRecord> Warnings() const
    {
        std::vector<LogRecord> found;
        for (const LogRecord& record : log_.Records())
            if (record.severity == kSeverityWarning)
                found.push_back(record);
        return found;
    }

    UserStore store_;
    EventLog log_{store_};
};

TEST_F(WorkerThreadStopTest, AWorkStepWatchingTheStopEventEndsCleanly)
{
    auto trace = std::make_shared<Trace>();
    WaitingWorker worker(log_, trace);
    ASSERT_TRUE(worker.StartDefault());
    ASSERT_TRUE(WaitUntil([&] { return trace->works > 0; }));
    EXPECT_TRUE(worker.StopDefault());
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(trace->ends, 1);
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(WorkerThreadStopTest, AStuckThreadIsGivenUpAfterTheTimeOutAndReported)
{
    auto trace = std::make_shared<Trace>();
    auto shared = std::make_shared<StuckWorker::Shared>();
    auto worker = std::make_unique<StuckWorker>(log_, trace, shared);
    ASSERT_TRUE(worker->StartDefault());
    ASSERT_TRUE(WaitUntil([&] { return trace->works > 0; }));

    const auto started = Clock::now();
    EXPECT_TRUE(worker->Stop(true, 3000));
    const auto tookMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    EXPECT_GE(tookMs, 2500);
    EXPECT_LE(tookMs, 5000);
    EXPECT_FALSE(worker->IsRunning());
    EXPECT_FALSE(shared->stepReturned.IsSet());

    const std::vector<LogRecord> warnings = Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].title, "MainThread");
    EXPECT_NE(warnings[0].message.find("\"Stuck\""), std::string::npos) << warnings[0].message;

    // The object goes while its detached step still runs; when the step returns, the thread
    // must call nothing more on it (AddressSanitizer reports the use after free otherwise).
    worker.reset();
    shared->release.Set();
    ASSERT_TRUE(shared->stepReturned.Wait(5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(trace->ends, 0);
    EXPECT_EQ(trace->works, 1);
}

TEST_F(WorkerThreadStopTest, AGivenUpWorkerStartsAgain)
{
    auto trace = std::make_shared<Trace>();
    auto shared = std::make_shared<StuckWorker::Shared>();
    StuckWorker worker(log_, trace, shared);
    ASSERT_TRUE(worker.StartDefault());
    ASSERT_TRUE(WaitUntil([&] { return trace->works > 0; }));
    EXPECT_TRUE(worker.Stop(true, 0));
    EXPECT_EQ(Warnings().size(), 1u);

    // The old step is still blocked; the new thread is a run of its own with its own events.
    shared->release.Set();
    ASSERT_TRUE(worker.StartDefault());
    ASSERT_TRUE(WaitUntil([&] { return trace->works >= 3; }));
    EXPECT_TRUE(worker.StopDefault());
    EXPECT_EQ(trace->ends, 1) << "only the new thread ran End";
    EXPECT_EQ(Warnings().size(), 1u);
}

// Creates a Qt object in its own thread and reports on which thread the events posted to it
// are handled.
class PumpWorker : public WorkerThread {
public:
    explicit PumpWorker(std::shared_ptr<Trace> trace)
        : WorkerThread("Pump"), trace_(std::move(trace))
    {
    }
    ~PumpWorker() override { Stop(true, kDefaultStopTimeoutMs); }

    std::atomic<QObject*> receiver{nullptr};

protected:
    bool Begin(std::uint32_t) override
    {
        trace_->thread = std::this_thread::get_id();
        receiver = new QObject;
        return true;
    }
    bool DoWork(std::uint32_t) override { return true; }
    void End(std::uint32_t) override { delete receiver.exchange(nullptr); }

private:
    std::shared_ptr<Trace> trace_;
};

// Qt's event queue hands a posted call over through primitives that ThreadSanitizer cannot see
// in an uninstrumented Qt; the call waits on this event first, which makes the hand-over
// visible. Made before main, so before any thread that reads it.
ManualResetEvent gPosted;

TEST(WorkerThreadPumpTest, EventsPostedToObjectsOfTheWorkerAreHandledOnIt)
{
    auto trace = std::make_shared<Trace>();
    PumpWorker worker(trace);
    ASSERT_TRUE(worker.Start(0, false, true, false));
    ASSERT_TRUE(WaitUntil([&] { return worker.receiver.load() != nullptr; }));

    auto handledOn = std::make_shared<std::atomic<std::thread::id>>();
    QMetaObject::invokeMethod(
        worker.receiver.load(),
        [handledOn] {
            gPosted.Wait(5000);
            *handledOn = std::this_thread::get_id();
        },
        Qt::QueuedConnection);
    gPosted.Set();
    ASSERT_TRUE(WaitUntil([&] { return handledOn->load() != std::thread::id(); }));
    EXPECT_EQ(handledOn->load(), trace->thread.load());
    EXPECT_TRUE(worker.StopDefault());
    EXPECT_EQ(worker.receiver.load(), nullptr);
}

}  // namespace
}  // namespace stillwave
