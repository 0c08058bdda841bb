#include "log/EventLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include <QCoreApplication>

#include "platform/UserStore.h"
#include "support/TempDir.h"

namespace stillwave {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Stands in for the window: notes every notification it receives on the UI thread.
struct ViewCalls {
    int created = 0;
    int destroyed = 0;
    int refills = 0;
    int shows = 0;
    std::size_t lastRefillSize = 0;
    std::vector<std::uint64_t> added;
    std::vector<std::uint32_t> alerts;
};

class FakeView : public EventLogView {
public:
    FakeView(EventLog& log, ViewCalls& calls) : log_(log), calls_(calls) { ++calls_.created; }
    ~FakeView() override { ++calls_.destroyed; }
    void RecordAdded(std::uint64_t id) override { calls_.added.push_back(id); }
    void Refill() override
    {
        ++calls_.refills;
        calls_.lastRefillSize = log_.Records().size();
    }
    void Alert(std::uint32_t severity) override { calls_.alerts.push_back(severity); }
    void ShowNormal() override { ++calls_.shows; }

private:
    EventLog& log_;
    ViewCalls& calls_;
};

void Drain()
{
    QCoreApplication::sendPostedEvents();
}

// Makes the first write of the log file stall until released, as a hung disk would.
struct WriteStall {
    std::mutex mutex;
    std::condition_variable changed;
    bool stalled = false;
    bool released = false;
    bool gaveUp = false;

    void Reset()
    {
        std::lock_guard lock(mutex);
        stalled = released = gaveUp = false;
    }
} stall;

void StallFirstWrite()
{
    std::unique_lock lock(stall.mutex);
    if (stall.stalled)
        return;
    stall.stalled = true;
    stall.changed.notify_all();
    // Bounded only so that a log that makes the other thread wait for this write fails the test
    // instead of hanging it; a sound log is released at once.
    if (!stall.changed.wait_for(lock, std::chrono::seconds(10), [] { return stall.released; }))
        stall.gaveUp = true;
}

class EventLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store_.SetNumber("MsgView", "Popup", 1);
        ASSERT_TRUE(log_.Open(LogPath()));
    }

    void UseFakeView()
    {
        log_.SetViewFactory(
            [this](EventLog& log) { return std::make_unique<FakeView>(log, calls_); });
    }

    std::string LogPath() const { return dir_.File("Log.txt"); }

    std::string BlocksOf(const std::vector<LogRecord>& records) const
    {
        std::string text;
        for (const LogRecord& record : records)
            text += LogRecordBlock(record);
        return text;
    }

    TempDir dir_;
    UserStore store_;
    ViewCalls calls_;  // outlives the log, whose view reports into it until destroyed
    EventLog log_{store_};
};

TEST_F(EventLogTest, MissingTextsGetDefaultsAndLongTextsAreCut)
{
    const std::string longText(1500, 'x');
    const std::string exact(1023, 'y');
    struct Case {
        std::string title, message, location;
        std::string wantTitle, wantMessage, wantLocation;
    };
    const Case cases[] = {
        {"", "", "", "Message", "< NULL >", ""},
        {"FTP", longText, "", "FTP", longText.substr(0, 1023), ""},
        {longText, "m", longText, longText.substr(0, 1023), "m", longText.substr(0, 1023)},
        {exact, exact, exact, exact, exact, exact},
    };
    for (const Case& c : cases) {
        const std::string before = ReadFile(LogPath());
        ASSERT_TRUE(log_.Post(c.title, c.message, c.location, kSeverityWarning));
        const LogRecord record = log_.Records().back();
        EXPECT_EQ(record.title, c.wantTitle);
        EXPECT_EQ(record.message, c.wantMessage);
        EXPECT_EQ(record.location, c.wantLocation);
        EXPECT_EQ(ReadFile(LogPath()), before + LogRecordBlock(record))
            << "the file holds the cut texts";
    }
}

TEST_F(EventLogTest, FileBlockIsByteExact)
{
    ASSERT_TRUE(log_.Post("FTP", "Unable to connect to server", "", kSeverityError));
    ASSERT_TRUE(log_.Post("Image", "Cannot read", "/tmp/a.jpg", kSeverityError));
    const std::vector<LogRecord> records = log_.Records();
    ASSERT_EQ(records.size(), 2u);
    const std::regex timeShape(R"(\d\d/\d\d/\d{4} - \d\d:\d\d:\d\d)");
    EXPECT_TRUE(std::regex_match(records[0].time, timeShape)) << records[0].time;
    EXPECT_EQ(ReadFile(LogPath()),
              "\r\nTime : " + records[0].time
                  + "\r\nTitle : FTP\r\nMessage : Unable to connect to server\r\nLocation : \r\n"
                  + "\r\nTime : " + records[1].time
                  + "\r\nTitle : Image\r\nMessage : Cannot read\r\nLocation : /tmp/a.jpg\r\n");
    EXPECT_LT(records[0].id, records[1].id);
}

TEST(LogTimeTest, FormatsMonthDayYearAndTime)
{
    struct Case {
        int year, month, day, hour, minute, second;
        const char* want;
    };
    const Case cases[] = {
        {2002, 12, 25, 7, 5, 9, "12/25/2002 - 07:05:09"},
        {1999, 1, 1, 0, 0, 0, "01/01/1999 - 00:00:00"},
        {2038, 2, 28, 23, 59, 59, "02/28/2038 - 23:59:59"},
    };
    for (const Case& c : cases) {
        std::tm local{};
        local.tm_year = c.year - 1900;
        local.tm_mon = c.month - 1;
        local.tm_mday = c.day;
        local.tm_hour = c.hour;
        local.tm_min = c.minute;
        local.tm_sec = c.second;
        EXPECT_EQ(FormatLogTime(local), c.want);
    }
}

TEST(LogDetailsTest, MessageThenLocationWhenPresent)
{
    LogRecord record;
    record.message = "Unable to connect";
    EXPECT_EQ(LogDetailsText(record), "\r\nUnable to connect");
    record.location = "ftp.example.org";
    EXPECT_EQ(LogDetailsText(record), "\r\nUnable to connect\r\n\r\nftp.example.org");
}

TEST_F(EventLogTest, OpenReplacesOldFileAndPostingWorksWithoutOne)
{
    WriteFile(LogPath(), "left from the last run");
    ASSERT_TRUE(log_.Open(LogPath()));
    EXPECT_EQ(ReadFile(LogPath()), "");

    EXPECT_FALSE(log_.Open(dir_.File("missing/Log.txt")));
    EXPECT_TRUE(log_.Post("FTP", "still kept", "", kSeverityError));
    EXPECT_EQ(log_.Records().size(), 1u);
}

TEST_F(EventLogTest, OnlyAlertingSeveritiesPopUpAndOnlyWhenAllowed)
{
    UseFakeView();
    struct Case {
        std::uint32_t severity;
        int popupSetting;
        bool alerts;
    };
    const Case cases[] = {
        {kSeverityError, 1, true},        {kSeverityQuestion, 1, true},
        {kSeverityWarning, 1, false},     {kSeverityInformation, 1, false},
        {0x00, 1, true},                  {0x50, 1, true},
        {kSeverityError | 0x01, 1, true}, {kSeverityWarning | 0x105, 1, false},
        {kSeverityError, 0, false},       {kSeverityError, 7, true},
    };
    for (const Case& c : cases) {
        store_.SetNumber("MsgView", "Popup", c.popupSetting);
        calls_.alerts.clear();
        ASSERT_TRUE(log_.Post("T", "M", "", c.severity));
        Drain();
        EXPECT_EQ(calls_.alerts.size(), c.alerts ? 1u : 0u)
            << "severity " << c.severity << ", Popup " << c.popupSetting;
    }
    EXPECT_EQ(calls_.created, 1);
}

TEST_F(EventLogTest, PostAfterMoreThanAThousandRecordsStartsOver)
{
    UseFakeView();
    for (int i = 0; i < 1001; ++i)
        ASSERT_TRUE(log_.Post("T", "record " + std::to_string(i), "", kSeverityWarning));
    Drain();
    ASSERT_EQ(log_.Records().size(), 1001u);
    ASSERT_EQ(ReadFile(LogPath()), BlocksOf(log_.Records()));
    const int refillsBefore = calls_.refills;

    ASSERT_TRUE(log_.Post("T", "the new one", "", kSeverityWarning));
    const std::vector<LogRecord> records = log_.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "the new one");
    EXPECT_EQ(ReadFile(LogPath()), LogRecordBlock(records[0]));
    Drain();
    EXPECT_EQ(calls_.refills, refillsBefore + 1);
    EXPECT_EQ(calls_.added.back(), records[0].id);
}

TEST_F(EventLogTest, ClearReleasesRecordsButKeepsTheFile)
{
    UseFakeView();
    ASSERT_TRUE(log_.Post("A", "one", "", kSeverityWarning));
    ASSERT_TRUE(log_.Post("B", "two", "", kSeverityWarning));
    const std::string written = ReadFile(LogPath());
    Drain();
    const int refillsBefore = calls_.refills;

    log_.Clear();
    EXPECT_TRUE(log_.Records().empty());
    EXPECT_EQ(ReadFile(LogPath()), written);
    Drain();
    EXPECT_EQ(calls_.refills, refillsBefore + 1);
    EXPECT_EQ(calls_.lastRefillSize, 0u);

    ASSERT_TRUE(log_.Post("C", "three", "", kSeverityWarning));
    EXPECT_EQ(ReadFile(LogPath()), written + LogRecordBlock(log_.Records().at(0)));
    EXPECT_FALSE(log_.Find(1).has_value()) << "a cleared id is never found again";
}

TEST_F(EventLogTest, SaveWritesHeaderThenEveryBlock)
{
    const auto header = [](const std::string& path) {
        return "; Msg View Errors\r\n;\r\n; Filename : " + path + "\r\n;\r\n;\r\n";
    };
    const std::string empty = dir_.File("empty.txt");
    ASSERT_TRUE(log_.SaveTo(empty));
    EXPECT_EQ(ReadFile(empty), header(empty));

    ASSERT_TRUE(log_.Post("A", "one", "", kSeverityError));
    ASSERT_TRUE(log_.Post("B", "two", "where", kSeverityWarning));
    const std::string full = dir_.File("full.txt");
    WriteFile(full, std::string(5000, 'z'));
    ASSERT_TRUE(log_.SaveTo(full));
    EXPECT_EQ(ReadFile(full), header(full) + BlocksOf(log_.Records()));

    EXPECT_FALSE(log_.SaveTo(dir_.File("missing/saved.txt")));
}

TEST_F(EventLogTest, PostsFromSeveralThreadsAllLandWhole)
{
    UseFakeView();
    ASSERT_TRUE(log_.Post("MainThread", "Application Started", "", kSeverityInformation));
    constexpr int kThreads = 4;
    constexpr int kPosts = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < kPosts; ++i) {
                const std::string tag = std::to_string(t) + ":" + std::to_string(i);
                log_.Post("T" + std::to_string(t), tag + std::string(200, '.') + tag, tag,
                          kSeverityError);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    Drain();

    const std::vector<LogRecord> records = log_.Records();
    ASSERT_EQ(records.size(), 1u + kThreads * kPosts);
    std::set<std::string> seen;
    for (std::size_t i = 1; i < records.size(); ++i) {
        const LogRecord& record = records[i];
        EXPECT_GT(record.id, records[i - 1].id);
        EXPECT_EQ(record.message, record.location + std::string(200, '.') + record.location);
        EXPECT_EQ(record.title, "T" + record.location.substr(0, record.location.find(':')));
        seen.insert(record.location);
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kPosts));
    EXPECT_EQ(ReadFile(LogPath()), BlocksOf(records)) << "file blocks whole and in list order";

    std::vector<std::uint64_t> ids;
    for (const LogRecord& record : records)
        ids.push_back(record.id);
    EXPECT_EQ(calls_.added, ids) << "window told of every record, in order";
    EXPECT_EQ(calls_.alerts.size(), static_cast<std::size_t>(kThreads * kPosts));
}

// A worker's write that stalls holds up only that worker: meanwhile the user-interface thread
// posts, reads the records, refills the window and closes the log, and the worker then writes
// what was queued behind its block, in order, and closes the file.
TEST_F(EventLogTest, AStalledWriteNeverHoldsUpTheUiThread)
{
    UseFakeView();
    ASSERT_TRUE(log_.Post("MainThread", "Application Started", "", kSeverityInformation));
    stall.Reset();
    LogFile::SetWriteHookForTesting(StallFirstWrite);
    std::thread worker([this] { log_.Post("FTP", "written by the worker", "", kSeverityError); });
    {
        std::unique_lock lock(stall.mutex);
        stall.changed.wait(lock, [] { return stall.stalled; });
    }

    EXPECT_TRUE(log_.Post("MainThread", "posted meanwhile", "", kSeverityWarning));
    const std::vector<LogRecord> records = log_.Records();
    EXPECT_EQ(records.size(), 3u);
    Drain();
    log_.Close();
    {
        std::lock_guard lock(stall.mutex);
        stall.released = true;
    }
    stall.changed.notify_all();
    worker.join();
    LogFile::SetWriteHookForTesting(nullptr);

    EXPECT_FALSE(stall.gaveUp) << "the user-interface thread waited for the worker's write";
    EXPECT_EQ(calls_.lastRefillSize, 3u);
    EXPECT_EQ(ReadFile(LogPath()), BlocksOf(records));
}

TEST_F(EventLogTest, OnlyAPostOnTheUiThreadCreatesTheWindow)
{
    UseFakeView();
    std::thread worker(
        [this] { EXPECT_TRUE(log_.Post("FTP", "from a worker", "", kSeverityError)); });
    worker.join();
    Drain();
    EXPECT_EQ(calls_.created, 0);
    EXPECT_TRUE(calls_.alerts.empty());

    ASSERT_TRUE(log_.Post("MainThread", "Application Started", "", kSeverityInformation));
    Drain();
    EXPECT_EQ(calls_.created, 1);
    EXPECT_EQ(calls_.refills, 1);
    EXPECT_EQ(calls_.lastRefillSize, 2u) << "the worker's earlier record appears on refill";
}

TEST_F(EventLogTest, WindowThatCannotBeMadeDropsThePost)
{
    int attempts = 0;
    log_.SetViewFactory([&attempts](EventLog&) -> std::unique_ptr<EventLogView> {
        ++attempts;
        return nullptr;
    });
    EXPECT_FALSE(log_.Post("MainThread", "lost", "", kSeverityError));
    EXPECT_FALSE(log_.Post("MainThread", "lost too", "", kSeverityError));
    EXPECT_EQ(attempts, 2);
    EXPECT_TRUE(log_.Records().empty());
    EXPECT_EQ(ReadFile(LogPath()), "");
}

TEST_F(EventLogTest, ShowWindowMakesTheWindowWhenNeeded)
{
    UseFakeView();
    log_.ShowWindow();
    log_.ShowWindow();
    EXPECT_EQ(calls_.created, 1);
    EXPECT_EQ(calls_.shows, 2);
}

TEST_F(EventLogTest, CloseFlushesDropsQueuedNotificationsAndRefusesLaterPosts)
{
    UseFakeView();
    ASSERT_TRUE(log_.Post("A", "queued but never delivered", "", kSeverityError));
    const std::string written = ReadFile(LogPath());
    log_.Close();
    EXPECT_EQ(calls_.destroyed, 1);
    Drain();  // under ASan, a notification reaching the destroyed view would fail here
    EXPECT_TRUE(calls_.added.empty());
    EXPECT_TRUE(log_.Records().empty());

    EXPECT_FALSE(log_.Post("B", "after exit", "", kSeverityError));
    EXPECT_EQ(ReadFile(LogPath()), written);
    EXPECT_EQ(calls_.created, 1);
}

}  // namespace
}  // namespace stillwave
