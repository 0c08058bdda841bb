/*
 * Drives the upload queue against a fake destination that the test can make fail, hang or refuse
 * names. A typical test submits numbered pictures, polls Status() until the background work
 * reaches a known point, changes the destination's mode, waits until nothing is left and then
 * compares the uploads, the log and the spool folder. The number inside a picture shows which one
 * arrived. Some tests fill the spool folder first, through an earlier queue, the spool itself or a
 * killed process, to check what a new queue makes of it.
 */
#include "publish/UploadQueue.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FakeDestination.h"
#include "SpoolPictures.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "log/EventLog.h"
#include "platform/UserStore.h"
#include "publish/UploadSpool.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/Waiting.h"

namespace stillwave {
namespace {

using test::FakeDestination;
using Mode = FakeDestination::Mode;

// An upper bound for a wait, not a delay: a wait ends as soon as its condition holds.
constexpr int kLongWaitMs = 20000;

// Retries between 5 and 40 ms apart let a test see several failed attempts within a fraction of a
// second.
UploadQueueTiming FastRetries()
{
    UploadQueueTiming timing;
    timing.firstRetryMs = 5;
    timing.maxRetryMs = 40;
    return timing;
}

class UploadQueueTest : public ::testing::Test {
protected:
    // The destination is shared with the test, which goes on switching its mode and reading its
    // uploads while the queue uses it.
    std::unique_ptr<UploadQueue> MakeQueue(std::shared_ptr<FakeDestination> destination,
                                           UploadQueueLimits limits = {},
                                           UploadQueueTiming timing = FastRetries())
    {
        return std::make_unique<UploadQueue>(folder_, std::move(destination), log_, limits,
                                             std::move(timing));
    }

    // Submits pictures first..last, each for the current name and its own archive name.
    static void SubmitPictures(UploadQueue& queue, int first, int last)
    {
        // ASSERT_TRUE returns from this helper only; the calling test runs on after a failed
        // submit, though it is marked as failed.
        for (int i = first; i <= last; ++i) {
            std::string reason;
            ASSERT_TRUE(queue.Submit(test::kCurrentName, test::ArchiveName(i),
                                     test::PictureBytes(i), &reason))
                << reason;
        }
    }

    // A waiting count of 0 means something only once loading is over, because pictures left in the
    // folder may not have been counted before that.
    static bool AllSent(const UploadQueue& queue)
    {
        const UploadQueueStatus status = queue.Status();
        return !status.loading && status.waiting == 0;
    }

    // The records of the log whose message holds `text`.
    int LogCount(const std::string& text) const
    {
        int count = 0;
        for (const LogRecord& record : log_.Records())
            count += record.message.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    // The order of directory_iterator is unspecified, so callers compare against an empty list or
    // a single name, or count matches. A missing folder throws.
    std::vector<std::string> FolderNames() const
    {
        std::vector<std::string> names;
        for (const auto& item : std::filesystem::directory_iterator(folder_))
            names.push_back(item.path().filename().string());
        return names;
    }

    // The order of these members matters: folder_ is computed from dir_, and log_ is built on
    // store_. Queues are locals of the tests, so they are gone before log_ is.
    test::TempDir dir_;
    const std::string folder_ = UploadSpool::FolderFor(dir_.Path(), 1);
    UserStore store_;
    EventLog log_{store_};
};

// What a destination took: every archive picture of `first..last` once and in order, and for
// the current name only picture `newestCurrent` (`last` when negative), once.
void ExpectDelivered(const FakeDestination& destination, int first, int last,
                     int newestCurrent = -1, std::size_t pictureBytes = test::kPictureBytes)
{
    std::vector<std::string> archive;
    std::vector<std::string> current;
    // Archive names carry the picture's number, so the name is enough to identify them. The
    // current name is the same for every picture, and only the bytes tell which one came.
    for (const auto& upload : destination.Uploads()) {
        if (upload.name == test::kCurrentName)
            current.push_back(upload.bytes);
        else
            archive.push_back(upload.name);
    }
    std::vector<std::string> expected;
    for (int i = first; i <= last; ++i)
        expected.push_back(test::ArchiveName(i));
    EXPECT_EQ(archive, expected);
    // This has to be an ASSERT, since the next check reads element 0.
    ASSERT_EQ(current.size(), 1u);
    EXPECT_EQ(current[0],
              test::PictureBytes(newestCurrent < 0 ? last : newestCurrent, pictureBytes));
}

TEST_F(UploadQueueTest, DestinationDownForAWhileThenBackGetsEveryArchivePictureAndTheNewest)
{
    auto destination = std::make_shared<FakeDestination>(Mode::Fail);
    auto queue = MakeQueue(destination);
    SubmitPictures(*queue, 0, 9);
    // Ten spooled pictures show that every write has finished, and four attempts that the
    // destination was retried, so the snapshot below is taken during a settled outage.
    ASSERT_TRUE(test::WaitUntil(
        [&] { return queue->Status().spooled == 10 && destination->Attempts() >= 4; },
        kLongWaitMs));

    const UploadQueueStatus down = queue->Status();
    // waiting counts pictures, not uploads: ten, although each was submitted under two names.
    EXPECT_EQ(down.waiting, 10u);
    EXPECT_EQ(down.sent, 0u);
    EXPECT_EQ(down.lastFailure, FakeDestination::kDownReason);
    EXPECT_NE(down.nextRetry, 0);
    EXPECT_NE(UploadQueueStatusText(down).find("10 pictures waiting (last failure: Connection"),
              std::string::npos)
        << UploadQueueStatusText(down);

    destination->SetMode(Mode::Succeed);
    ASSERT_TRUE(test::WaitUntil([&] { return AllSent(*queue); }, kLongWaitMs));
    ExpectDelivered(*destination, 0, 9);
    const UploadQueueStatus back = queue->Status();
    // sent counts uploads: ten archive pictures and one current picture make 11. The nine current
    // uploads that newer pictures replaced are neither sent nor counted as dropped.
    EXPECT_EQ(back.sent, 11u);
    EXPECT_EQ(back.dropped, 0u);
    EXPECT_TRUE(back.lastFailure.empty());
    EXPECT_EQ(back.nextRetry, 0);
    // One record when the outage began and one when it ended, whatever the number of retries.
    EXPECT_EQ(LogCount("fail: Connection refused"), 1);
    EXPECT_EQ(LogCount("work again"), 1);
    EXPECT_TRUE(FolderNames().empty());
}

TEST_F(UploadQueueTest, RefusedArchiveUploadsDoNotHoldBackTheCurrentPicture)
{
    auto destination = std::make_shared<FakeDestination>();
    destination->RefuseNamesStartingWith("archive/");
    auto queue = MakeQueue(destination);
    SubmitPictures(*queue, 0, 0);
    // Picture 0 must have arrived under the current name before picture 1 is submitted; otherwise
    // picture 1 could take its place and a second current upload would never come.
    ASSERT_TRUE(test::WaitUntil([&] { return destination->Uploads().size() == 1; }, kLongWaitMs));
    SubmitPictures(*queue, 1, 1);
    ASSERT_TRUE(test::WaitUntil([&] { return destination->Uploads().size() == 2; }, kLongWaitMs));
    EXPECT_EQ(destination->Uploads()[1].bytes, test::PictureBytes(1));
    EXPECT_EQ(queue->Status().waiting, 2u);  // both archive pictures still wait

    destination->RefuseNamesStartingWith("");
    ASSERT_TRUE(test::WaitUntil([&] { return AllSent(*queue); }, kLongWaitMs));
    const auto names = destination->UploadedNames();
    // The first two uploads were the current pictures, so the archive pictures start at the third,
    // oldest first.
    EXPECT_EQ(std::vector<std::string>(names.begin() + 2, names.end()),
              (std::vector<std::string>{test::ArchiveName(0), test::ArchiveName(1)}));
}

TEST_F(UploadQueueTest, ANewQueueOnTheSameFolderSendsWhatWasWaitingBeforeNewPictures)
{
    {
        auto down = std::make_shared<FakeDestination>(Mode::Fail);
        auto queue = MakeQueue(down);
        SubmitPictures(*queue, 0, 4);
        // Destroyed at once: the pictures still in memory are written before it ends.
    }
    // Beside them: a name of someone else's, a damaged picture of ours (its bytes cut short)
    // and the temporary of a write killed in another process.
    test::WriteFile(folder_ + "/notes.txt", "keep me");
    // The header promises 100 bytes but only the five of "short" follow, so the entry cannot be
    // read back. It is the one drop and the one log record expected below.
    test::WriteFile(folder_ + "/000000000099-1767441845-a.spool",
                    "Stillwave upload spool 1\nArchive: cut.jpg\nSize: 100\n\nshort");
    test::WriteFile(folder_ + "/.stillwave-999999999-1.tmp", "half a picture");

    auto destination = std::make_shared<FakeDestination>();
    auto queue = MakeQueue(destination);
    // Picture 5 has no current name, so picture 4 remains the newest for it; hence the 4 passed to
    // ExpectDelivered.
    ASSERT_TRUE(queue->Submit({}, test::ArchiveName(5), test::PictureBytes(5)));
    ASSERT_TRUE(test::WaitUntil([&] { return AllSent(*queue); }, kLongWaitMs));
    ExpectDelivered(*destination, 0, 5, 4);
    EXPECT_EQ(queue->Status().dropped, 1u);
    EXPECT_EQ(LogCount("could not be read back"), 1);
    // The damaged picture and the temporary are removed, while a file with a foreign name has to
    // be left alone.
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"notes.txt"});
}

TEST_F(UploadQueueTest, AKillBeforeOlderPicturesWereSupersededStillSendsOnlyTheNewest)
{
    // Two pictures that both still claim the current name: the program was killed after
    // writing the second and before the first lost its claim.
    UploadSpool spool(folder_);
    // The entries are written through the spool itself, because a running queue would withdraw the
    // older claim.
    ASSERT_TRUE(spool.Prepare(nullptr));
    for (int i = 0; i < 2; ++i) {
        SpoolEntry entry;
        // createdAt has whole seconds and may be equal for both entries; the sequence, 10 and then
        // 11, puts them in order.
        entry.sequence = 10 + static_cast<std::uint64_t>(i);
        entry.createdAt = std::time(nullptr);
        entry.currentName = test::kCurrentName;
        entry.archiveName = test::ArchiveName(i);
        entry.currentPending = entry.archivePending = true;
        entry.size = test::PictureBytes(i).size();
        ASSERT_TRUE(spool.Write(entry, test::PictureBytes(i), nullptr));
    }
    auto destination = std::make_shared<FakeDestination>();
    auto queue = MakeQueue(destination);
    ASSERT_TRUE(test::WaitUntil([&] { return AllSent(*queue); }, kLongWaitMs));
    // Both archive pictures are due, but under the current name only picture 1; picture 0's claim
    // must lapse without an upload.
    ExpectDelivered(*destination, 0, 1);
}

TEST_F(UploadQueueTest, AWriterKilledMidSpoolLosesNothingItHadSpooled)
{
    // The writer's seventh write stops before its data is on disk; the kill then leaves its
    // temporary, beside six whole pictures.
    test::ChildProcess writer(STILLWAVE_SPOOL_WRITER, {folder_, "7"});
    ASSERT_TRUE(writer.Started()) << writer.Error();
    // The writer prints "spooled 6" before it submits the seventh picture, so the two lines can
    // only come in this order.
    ASSERT_TRUE(writer.WaitForOutput("spooled 6\nstalled\n", kLongWaitMs)) << writer.ErrorOutput();
    // SIGKILL cannot be caught, so no destructor or handler in the writer gets to tidy up its
    // temporary.
    ASSERT_TRUE(writer.Signal(SIGKILL));
    ASSERT_TRUE(writer.WaitForExit(kLongWaitMs));
    ASSERT_EQ(writer.TermSignal(), SIGKILL);
    const auto left = FolderNames();
    // Makes sure the kill really struck in the middle of a write; without the temporary the rest
    // would not test a recovery.
    ASSERT_EQ(std::count_if(left.begin(), left.end(),
                            [](const std::string& name) { return name.ends_with(".tmp"); }),
              1);

    auto destination = std::make_shared<FakeDestination>();
    auto queue = MakeQueue(destination);
    // The folder is checked as well because the temporary is no picture, and AllSent says nothing
    // about it.
    ASSERT_TRUE(test::WaitUntil([&] { return AllSent(*queue) && FolderNames().empty(); },
                                kLongWaitMs));
    // The six pictures it had written arrive whole; the temporary is gone.
    const auto uploads = destination->Uploads();
    ExpectDelivered(*destination, 0, 5, 5, test::kWriterPictureBytes);
    // ExpectDelivered compared the archive pictures by name only. Here the number is read back
    // from each name and the full 1 MiB picture is rebuilt, which would reveal a short or mixed-up
    // file.
    for (const auto& upload : uploads) {
        if (upload.name != test::kCurrentName) {
            EXPECT_EQ(upload.bytes, test::PictureBytes(test::ArchiveIndex(upload.name),
                                                    test::kWriterPictureBytes));
        }
    }
    EXPECT_EQ(queue->Status().dropped, 0u);
}

TEST_F(UploadQueueTest, BoundsDropTheOldestFirstAndSayItOnce)
{
    struct Case {
        const char* bound;
        UploadQueueLimits limits;
        bool aged;  // the first two pictures are made old before the rest arrive
    };
    const std::uint64_t pictureSize = test::PictureBytes(0).size();
    // Each case tightens one bound and leaves the other two too wide to act. For the size bound,
    // pictures of 2048 bytes give 3 * 2048 + 10 = 6154: three take 6144 and fit, a fourth makes
    // 8192 and does not.
    const Case cases[] = {
        {"QueueMaxFiles", {3, 1u << 30, 3600}, false},
        {"QueueMaxMB", {100, 3 * pictureSize + 10, 3600}, false},
        {"QueueMaxAgeHours", {100, 1u << 30, 3600}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bound);
        // The log and the folder are shared by all the cases, so the count starts afresh here, and
        // each case has to end with an empty folder.
        log_.Clear();
        // This clock moves only when the test adds to it, so no picture ages through a slow run.
        // The lambda holds its own share of it.
        auto clock = std::make_shared<std::atomic<std::time_t>>(1'800'000'000);
        UploadQueueTiming timing = FastRetries();
        timing.clock = [clock] { return clock->load(); };
        auto destination = std::make_shared<FakeDestination>(Mode::Fail);
        auto queue = MakeQueue(destination, c.limits, timing);

        SubmitPictures(*queue, 0, 1);
        ASSERT_TRUE(test::WaitUntil([&] { return queue->Status().spooled == 2; }, kLongWaitMs));
        // 3000 s is still within the bound of 3600 s, so the first two pictures survive until the
        // second step.
        if (c.aged)
            *clock += 3000;
        SubmitPictures(*queue, 2, 4);
        if (c.aged) {
            ASSERT_TRUE(test::WaitUntil([&] { return queue->Status().spooled == 5; }, kLongWaitMs));
            *clock += 700;  // 0 and 1 are now 3700 s old, the rest 700 s
        }
        ASSERT_TRUE(test::WaitUntil(
            [&] { return queue->Status().waiting == 3 && queue->Status().dropped == 2; },
            kLongWaitMs));

        destination->SetMode(Mode::Succeed);
        ASSERT_TRUE(test::WaitUntil([&] { return AllSent(*queue); }, kLongWaitMs));
        ExpectDelivered(*destination, 2, 4);
        // Two pictures were dropped, yet only one record may name the bound.
        EXPECT_EQ(LogCount(std::string("bound \"") + c.bound), 1);
        EXPECT_TRUE(FolderNames().empty());
    }
}

TEST_F(UploadQueueTest, ANewEpisodeOfDropsIsLoggedAgain)
{
    auto destination = std::make_shared<FakeDestination>(Mode::Fail);
    auto queue = MakeQueue(destination, {2, 1u << 30, 3600});
    for (int episode = 1; episode <= 2; ++episode) {
        destination->SetMode(Mode::Fail);
        SubmitPictures(*queue, 0, 3);
        ASSERT_TRUE(test::WaitUntil([&] { return queue->Status().waiting == 2; }, kLongWaitMs));
        destination->SetMode(Mode::Succeed);
        ASSERT_TRUE(test::WaitUntil([&] { return AllSent(*queue); }, kLongWaitMs));
        // The log is not cleared between episodes, so the count equals the episode number. Sending
        // everything in between is what ends an episode; drops after that are reported anew.
        EXPECT_EQ(LogCount("bound \"QueueMaxFiles"), episode);
    }
}

TEST_F(UploadQueueTest, AHangingDestinationHoldsUpNeitherSubmitNorStopNorAnotherQueue)
{
    // Submit and Stop are called directly here, outside any WaitUntil, so a call that blocked
    // would not be ended by kLongWaitMs.
    test::Watchdog watchdog(60000, "a queue with a hanging destination");
    auto hanging = std::make_shared<FakeDestination>(Mode::Hang);
    auto queue = MakeQueue(hanging);
    SubmitPictures(*queue, 0, 0);
    // Only once the first upload is inside the destination do the next submits show that a hanging
    // upload does not block them.
    ASSERT_TRUE(test::WaitUntil([&] { return hanging->Waiting() == 1; }, kLongWaitMs));
    SubmitPictures(*queue, 1, 3);

    test::TempDir otherDir;
    auto working = std::make_shared<FakeDestination>();
    UploadQueue other(UploadSpool::FolderFor(otherDir.Path(), 2), working, log_);
    ASSERT_TRUE(other.Submit(test::kCurrentName, {}, test::PictureBytes(7)));
    ASSERT_TRUE(test::WaitUntil([&] { return working->Uploads().size() == 1; }, kLongWaitMs));

    EXPECT_TRUE(queue->Stop());  // the hanging upload was abandoned
    // The abandoned upload does not use up its picture: that one and the three submitted later
    // make four, all of them on disk.
    EXPECT_EQ(queue->Status().waiting, 4u);
    EXPECT_EQ(queue->Status().spooled, 4u);
    std::string reason;
    EXPECT_FALSE(queue->Submit(test::kCurrentName, {}, "late", &reason));
    EXPECT_EQ(reason, "The upload queue has stopped");
}

TEST_F(UploadQueueTest, StopLetsGoOfAnUploadThatIgnoresAbandon)
{
    test::Watchdog watchdog(60000, "a queue with a destination that ignores Abandon");
    auto stuck = std::make_shared<FakeDestination>(Mode::HangPastAbandon);
    UploadQueueTiming timing = FastRetries();
    // Stop has to wait this time out in full, as the upload never reacts, so it is kept short.
    timing.stopTimeoutMs = 200;
    auto queue = MakeQueue(stuck, {}, timing);
    SubmitPictures(*queue, 0, 0);
    ASSERT_TRUE(test::WaitUntil([&] { return stuck->Waiting() == 1; }, kLongWaitMs));

    EXPECT_FALSE(queue->Stop());
    EXPECT_EQ(LogCount("did not end within"), 1);
    queue.reset();
    // The thread let go runs on what it shares with the queue, and ends once released.
    stuck->Release();
    // A count of 1 means that only the test's own pointer is left, so the released thread has
    // given up its share of the destination.
    EXPECT_TRUE(test::WaitUntil([&] { return stuck.use_count() == 1; }, kLongWaitMs));
}

TEST(UploadQueueLimitsTest, ReadsTheBoundsFromSettings)
{
    ConfigTree tree;
    Settings settings(tree);
    const UploadQueueLimits defaults = UploadQueueLimits::FromSettings(settings);
    EXPECT_EQ(defaults.maxFiles, 2000u);
    EXPECT_EQ(defaults.maxBytes, 256ull << 20);
    EXPECT_EQ(defaults.maxAgeSeconds, 24u * 3600);

    settings.SetNumber(SettingId::QueueMaxFiles, 0);  // would drop every picture
    settings.SetNumber(SettingId::QueueMaxMB, 3);
    settings.SetNumber(SettingId::QueueMaxAgeHours, 100000);
    const UploadQueueLimits set = UploadQueueLimits::FromSettings(settings);
    // The two unusable values are treated differently: 0 files falls back to the default of 2000,
    // while 100000 hours is cut to 8760, which is 365 days.
    EXPECT_EQ(set.maxFiles, 2000u);
    EXPECT_EQ(set.maxBytes, 3ull << 20);
    EXPECT_EQ(set.maxAgeSeconds, 8760u * 3600);
}

}  // namespace
}  // namespace stillwave
