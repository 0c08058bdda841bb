#include "publish/UploadQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "config/Settings.h"
#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "platform/TickCount.h"
#include "platform/TickSpan.h"
#include "platform/WorkerThread.h"
#include "publish/Destination.h"
#include "publish/RemoteName.h"
#include "publish/UploadSpool.h"

namespace stillwave {
namespace {

constexpr char kLogTitle[] = "Publishing";
// The longest the send thread sleeps without looking at the age bound.
constexpr std::uint32_t kLongestIdleMs = 1000;
// How often Stop repeats Abandon: a send may begin just after the first one.
constexpr std::uint32_t kAbandonRepeatMs = 10;
// Pictures submitted and not yet written to the spool that a queue holds in memory at most.
constexpr std::size_t kMaxUnwrittenPictures = 64;

enum Stream : int { kCurrentStream = 0, kArchiveStream = 1, kStreamCount = 2 };

// The retry state of one stream of uploads.
struct Backoff {
    bool failing = false;
    std::uint32_t pauseMs = 0;
    std::uint32_t failedAt = 0;  // tick
    std::time_t retryAt = 0;     // the same moment on the wall clock, for the status
};

struct Picture {
    std::string currentName;
    std::string archiveName;
    std::string bytes;
};

struct Job {
    std::uint64_t sequence = 0;
    Stream stream = kCurrentStream;
    std::string name;
    std::shared_ptr<const std::string> bytes;
};

std::uint32_t Remaining(std::uint32_t start, std::uint32_t spanMs)
{
    const std::uint32_t spent = TickCountMs() - start;
    return spent >= spanMs ? 0 : spanMs - spent;
}

}  // namespace

UploadQueueLimits UploadQueueLimits::FromSettings(const SettingsReader& settings)
{
    UploadQueueLimits limits;
    limits.maxFiles = settings.Number(SettingId::QueueMaxFiles);
    limits.maxBytes = std::uint64_t{settings.Number(SettingId::QueueMaxMB)} * 1024 * 1024;
    limits.maxAgeSeconds = settings.Number(SettingId::QueueMaxAgeHours) * 3600;
    return limits;
}

std::string UploadQueueStatusText(const UploadQueueStatus& status)
{
    if (status.loading)
        return "Reading the waiting pictures";
    if (status.waiting == 0)
        return status.spoolProblem.empty() ? "Nothing waiting" : status.spoolProblem;
    std::string text = std::to_string(status.waiting) +
                       (status.waiting == 1 ? " picture waiting" : " pictures waiting");
    if (!status.lastFailure.empty())
        text += " (last failure: " + status.lastFailure;
    if (status.nextRetry != 0) {
        std::tm local{};
        char clock[16] = "";
        if (localtime_r(&status.nextRetry, &local) != nullptr)
            std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
        text += std::string(status.lastFailure.empty() ? " (" : "; ") + "next try at " + clock;
    }
    if (!status.lastFailure.empty() || status.nextRetry != 0)
        text += ")";
    if (!status.spoolProblem.empty())
        text += "; " + status.spoolProblem;
    return text;
}

// Everything the queue's two threads share with the queue object. The threads own it jointly
// with the object, so a thread let go by Stop finishes on memory that is still there.
//
// Locks, never held over a network call: inboxMutex between Submit and the spool thread;
// backlogMutex between the two threads (spool file renames and removals happen under it, so
// the index and the folder agree); statusMutex for the copy Status hands out, so the user
// interface never waits on a disk or a server.
struct UploadQueue::Core {
    Core(std::string folder, std::shared_ptr<Destination> destination, EventLog& log,
         UploadQueueLimits limits, UploadQueueTiming timing)
        : spool(std::move(folder)),
          destination(std::move(destination)),
          timing(std::move(timing)),
          description(this->destination->Describe()),
          log(&log),
          limits(limits)
    {
    }

    // Spool thread.
    void Reload();
    void SpoolUntilStopped();
    void Spool(Picture picture);
    // Send thread.
    void SendUntilStopped();
    bool WaitForJob(Job* job);
    bool PickJob(Job* job, std::uint32_t* waitMs) const;
    JobResult Send(const Job& job);
    JobResult Attempt(const Job& job);
    void Settle(const Job& job, const JobResult& result);
    // backlogMutex held.
    void SupersedeCurrent(const std::string& name, std::uint64_t before);
    void EnforceLimits();
    void ForgetIdleBackoffs();
    void Drop(std::size_t index, const char* bound);
    void EraseFinished();
    void PublishStatus(std::uint64_t spooledFromInbox = 0, std::uint64_t spooledBytes = 0);

    std::time_t Now() const { return timing.clock ? timing.clock() : std::time(nullptr); }
    void Post(const std::string& message, std::uint32_t severity);
    void DetachLog();

    UploadSpool spool;
    const std::shared_ptr<Destination> destination;
    const UploadQueueTiming timing;
    const std::string description;
    std::atomic<bool> stopping{false};
    std::atomic<bool> threadLetGo{false};

    std::mutex logMutex;
    EventLog* log;  // null once the queue has stopped

    std::mutex inboxMutex;
    std::condition_variable inboxChanged;
    std::deque<Picture> inbox;
    bool inboxOverflowPosted = false;  // until the inbox has emptied again

    mutable std::mutex limitsMutex;  // SetLimits may come from the user-interface thread
    UploadQueueLimits limits;

    std::mutex backlogMutex;
    std::condition_variable backlogChanged;
    std::deque<SpoolEntry> entries;  // by sequence
    bool loaded = false;
    bool spoolReady = false;
    bool spoolFailing = false;
    bool outage = false;       // a failure was posted; the server's return will be
    bool dropEpisode = false;  // a drop was posted; ends when the queue is empty
    std::uint64_t inFlight = 0;  // sequence of the picture being sent; 0: none
    bool inFlightDropped = false;
    std::uint64_t sent = 0;
    std::uint64_t dropped = 0;
    std::string lastFailure;
    std::string spoolProblem;
    Backoff backoff[kStreamCount];

    mutable std::mutex statusMutex;
    UploadQueueStatus status;
    std::uint64_t inboxWaiting = 0;
    std::uint64_t inboxBytes = 0;
    std::uint64_t inboxDropped = 0;

    // Spool thread only.
    std::uint64_t nextSequence = 1;
    // Send thread only.
    bool connected = false;
};

// A queue thread. Its whole life is one call of `body` in the first step, which returns only
// when the queue stops: no idle pass of WorkerThread's loop comes between a stop and the body's
// last look at its work. The body keeps the core alive, so a thread let go by Stop runs on.
class UploadQueue::Thread : public WorkerThread {
public:
    Thread(std::string name, AbandonedReport report, std::function<void()> body)
        : WorkerThread(std::move(name), std::move(report)), body_(std::move(body))
    {
    }
    ~Thread() override { Stop(true, kDefaultStopTimeoutMs); }

protected:
    bool Begin(std::uint32_t) override
    {
        const auto body = body_;  // a copy: the object may go while a let-go body runs
        body();
        return false;
    }

private:
    const std::function<void()> body_;
};

void UploadQueue::Core::Post(const std::string& message, std::uint32_t severity)
{
    std::lock_guard lock(logMutex);
    if (log != nullptr)
        log->Post(kLogTitle, message, description, severity);
}

void UploadQueue::Core::DetachLog()
{
    std::lock_guard lock(logMutex);
    log = nullptr;
}

// ---- Spool thread ----

void UploadQueue::Core::Reload()
{
    std::string reason;
    const bool ready = spool.Prepare(&reason);
    std::size_t damaged = 0;
    std::vector<SpoolEntry> found;
    if (ready)
        found = spool.Load(&damaged);
    else
        Post(reason + "; pictures wait in memory only", kSeverityError);

    std::lock_guard lock(backlogMutex);
    spoolReady = ready;
    spoolFailing = !ready;
    spoolProblem = ready ? std::string() : reason;
    entries.assign(std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    if (!entries.empty())
        nextSequence = entries.back().sequence + 1;
    // A kill between writing a picture and superseding the older ones leaves two for a name.
    for (std::size_t i = entries.size(); i-- > 0;)
        if (entries[i].currentPending)
            SupersedeCurrent(entries[i].currentName, entries[i].sequence);
    EraseFinished();
    dropped += damaged;
    if (damaged != 0)
        Post(std::to_string(damaged) + " waiting picture(s) in " + spool.Folder() +
                 " could not be read back and were removed",
             kSeverityWarning);
    EnforceLimits();
    loaded = true;
    PublishStatus();
    backlogChanged.notify_all();
}

// Writes what was submitted until the queue stops; returns only then, with the inbox empty,
// so that nothing submitted before Stop stays in memory.
void UploadQueue::Core::SpoolUntilStopped()
{
    for (;;) {
        Picture picture;
        {
            std::unique_lock lock(inboxMutex);
            inboxChanged.wait(lock, [this] { return !inbox.empty() || stopping; });
            if (inbox.empty())
                return;
            picture = std::move(inbox.front());
            inbox.pop_front();
            inboxOverflowPosted = inboxOverflowPosted && !inbox.empty();
        }
        Spool(std::move(picture));
    }
}

void UploadQueue::Core::Spool(Picture picture)
{
    SpoolEntry entry;
    entry.sequence = nextSequence++;
    entry.createdAt = Now();
    entry.currentName = std::move(picture.currentName);
    entry.archiveName = std::move(picture.archiveName);
    entry.currentPending = !entry.currentName.empty();
    entry.archivePending = !entry.archiveName.empty();
    entry.size = picture.bytes.size();
    // Only this thread makes new files, so the write needs no lock.
    std::string reason = spoolProblem;
    const bool written = spoolReady && spool.Write(entry, picture.bytes, &reason);
    if (!written)
        entry.memoryBytes = std::make_shared<const std::string>(std::move(picture.bytes));

    std::lock_guard lock(backlogMutex);
    if (written && spoolFailing) {
        spoolFailing = false;
        spoolProblem.clear();
    } else if (!written && !spoolFailing) {
        spoolFailing = true;
        spoolProblem = "Pictures cannot be written to " + spool.Folder() + ": " + reason;
        Post(spoolProblem + "; they wait in memory only", kSeverityError);
    }
    // The new picture is safe on disk before the older ones lose their current-name upload.
    if (entry.currentPending)
        SupersedeCurrent(entry.currentName, entry.sequence);
    EraseFinished();
    const std::uint64_t size = entry.size;
    entries.push_back(std::move(entry));
    EnforceLimits();
    PublishStatus(1, size);
    backlogChanged.notify_all();
}

// ---- Send thread ----

void UploadQueue::Core::SendUntilStopped()
{
    for (;;) {
        Job job;
        if (!WaitForJob(&job))
            break;
        const JobResult result = Send(job);
        std::lock_guard lock(backlogMutex);
        inFlight = 0;
        if (stopping && result.outcome != JobOutcome::Done)
            break;
        Settle(job, result);
        inFlightDropped = false;
        PublishStatus();
    }
    if (connected)
        destination->Close();
    connected = false;
}

// Waits for the next upload that is due and takes its bytes; false when the queue stops.
bool UploadQueue::Core::WaitForJob(Job* job)
{
    std::unique_lock lock(backlogMutex);
    for (;;) {
        if (stopping)
            return false;
        std::uint32_t waitMs = kLongestIdleMs;
        if (loaded) {
            EnforceLimits();  // the age bound, and bounds changed by SetLimits
            ForgetIdleBackoffs();
            PublishStatus();
            if (PickJob(job, &waitMs)) {
                const auto entry = std::find_if(entries.begin(), entries.end(), [&](const auto& e) {
                    return e.sequence == job->sequence;
                });
                if (entry->memoryBytes) {
                    job->bytes = entry->memoryBytes;
                } else {
                    auto bytes = std::make_shared<std::string>();
                    std::string reason;
                    if (!spool.ReadBytes(*entry, bytes.get(), &reason)) {
                        Post(reason + "; it was removed", kSeverityWarning);
                        Drop(static_cast<std::size_t>(entry - entries.begin()), nullptr);
                        continue;
                    }
                    job->bytes = std::move(bytes);
                }
                inFlight = job->sequence;
                return true;
            }
        }
        backlogChanged.wait_for(lock, std::chrono::milliseconds(std::min(waitMs, kLongestIdleMs)));
    }
}

// The next upload: the current name first (what viewers see), then the oldest archive picture,
// each only when its stream is not pausing after a failure.
bool UploadQueue::Core::PickJob(Job* job, std::uint32_t* waitMs) const
{
    const std::uint32_t now = TickCountMs();
    for (const Stream stream : {kCurrentStream, kArchiveStream}) {
        const Backoff& pause = backoff[stream];
        if (pause.failing && !TickSpanPassed(now, pause.failedAt, pause.pauseMs)) {
            *waitMs = std::min(*waitMs, pause.pauseMs - (now - pause.failedAt) + 1);
            continue;
        }
        for (const SpoolEntry& entry : entries) {
            const bool pending =
                stream == kCurrentStream ? entry.currentPending : entry.archivePending;
            if (!pending)
                continue;
            job->sequence = entry.sequence;
            job->stream = stream;
            job->name = stream == kCurrentStream ? entry.currentName : entry.archiveName;
            return true;
        }
    }
    return false;
}

JobResult UploadQueue::Core::Send(const Job& job)
{
    const bool reused = connected;
    JobResult result = Attempt(job);
    // A connection kept from an earlier upload may have been closed by the server meanwhile:
    // one new connection is tried before the failure counts.
    if (result.outcome == JobOutcome::Failed && reused && !stopping) {
        destination->Close();
        connected = false;
        result = Attempt(job);
    }
    if (result.outcome != JobOutcome::Done && connected) {
        destination->Close();
        connected = false;
    }
    return result;
}

JobResult UploadQueue::Core::Attempt(const Job& job)
{
    if (!connected) {
        JobResult opened = destination->Open();
        if (opened.outcome != JobOutcome::Done) {
            destination->Close();
            return opened;
        }
        connected = true;
    }
    return destination->Put(job.name, *job.bytes);
}

void UploadQueue::Core::Settle(const Job& job, const JobResult& result)
{
    Backoff& pause = backoff[job.stream];
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&](const auto& e) { return e.sequence == job.sequence; });
    if (result.outcome == JobOutcome::Done) {
        ++sent;
        if (entry == entries.end() && inFlightDropped)
            --dropped;
        if (entry != entries.end()) {
            (job.stream == kCurrentStream ? entry->currentPending : entry->archivePending) = false;
            spool.Update(*entry);
            EraseFinished();
        }
        pause = Backoff{};
        if (outage && !backoff[kCurrentStream].failing && !backoff[kArchiveStream].failing) {
            outage = false;
            lastFailure.clear();
            Post("Uploads to " + description + " work again", kSeverityInformation);
        }
        if (entries.empty())
            dropEpisode = false;
        return;
    }
    pause.pauseMs = pause.failing ? static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                        std::uint64_t{pause.pauseMs} * 2, timing.maxRetryMs))
                                  : std::min(std::max(timing.firstRetryMs, 1u), timing.maxRetryMs);
    pause.failing = true;
    pause.failedAt = TickCountMs();
    pause.retryAt = Now() + static_cast<std::time_t>((pause.pauseMs + 999) / 1000);
    lastFailure = result.reason.empty() ? std::string("The upload did not end") : result.reason;
    if (!outage) {
        outage = true;
        Post("Uploads to " + description + " fail: " + lastFailure +
                 ". The pictures wait and are sent when the destination is back.",
             kSeverityWarning);
    }
}

// ---- Backlog (backlogMutex held) ----

// A stream left with nothing to send (its pictures dropped or superseded) has nothing to retry:
// its next failure starts again from the first pause, and the status shows no retry for it.
void UploadQueue::Core::ForgetIdleBackoffs()
{
    bool current = false;
    bool archive = false;
    for (const SpoolEntry& entry : entries) {
        current = current || entry.currentPending;
        archive = archive || entry.archivePending;
    }
    if (!current)
        backoff[kCurrentStream] = Backoff{};
    if (!archive)
        backoff[kArchiveStream] = Backoff{};
}

// Older pictures waiting for current name `name` lose that upload to the one of `before`.
void UploadQueue::Core::SupersedeCurrent(const std::string& name, std::uint64_t before)
{
    for (SpoolEntry& entry : entries) {
        if (entry.sequence >= before)
            break;
        if (entry.currentPending && entry.currentName == name) {
            entry.currentPending = false;
            spool.Update(entry);
        }
    }
}

void UploadQueue::Core::EraseFinished()
{
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const SpoolEntry& e) { return !e.Pending(); }),
                  entries.end());
}

// Drops the oldest pictures while a bound is passed, the one being sent too: should its upload
// still succeed, it counts as sent rather than dropped.
void UploadQueue::Core::EnforceLimits()
{
    UploadQueueLimits limits;
    {
        std::lock_guard lock(limitsMutex);
        limits = this->limits;
    }
    std::uint64_t bytes = 0;
    for (const SpoolEntry& entry : entries)
        bytes += entry.size;
    const std::time_t now = Now();
    std::size_t i = 0;
    while (i < entries.size()) {
        const SpoolEntry& entry = entries[i];
        const char* bound = entries.size() > limits.maxFiles ? "QueueMaxFiles"
                            : bytes > limits.maxBytes        ? "QueueMaxMB"
                            : now > entry.createdAt &&
                                    static_cast<std::uint64_t>(now - entry.createdAt) >
                                        limits.maxAgeSeconds
                                ? "QueueMaxAgeHours"
                                : nullptr;
        if (bound == nullptr)
            break;
        bytes -= entry.size;
        Drop(i, bound);
    }
}

// Drops a picture unsent: over `bound`, or unreadable when null.
void UploadQueue::Core::Drop(std::size_t index, const char* bound)
{
    spool.Remove(entries[index]);
    inFlightDropped = inFlightDropped || entries[index].sequence == inFlight;
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
    ++dropped;
    if (bound == nullptr || dropEpisode)
        return;
    dropEpisode = true;
    Post("The upload queue for " + description + " is over its bound \"" + bound +
             "\": the oldest waiting pictures are dropped unsent",
         kSeverityWarning);
}

void UploadQueue::Core::PublishStatus(std::uint64_t spooledFromInbox, std::uint64_t spooledBytes)
{
    UploadQueueStatus next;
    next.loading = !loaded;
    next.waiting = entries.size();
    for (const SpoolEntry& entry : entries) {
        next.waitingBytes += entry.size;
        next.spooled += entry.fileName.empty() ? 0 : 1;
    }
    next.sent = sent;
    next.dropped = dropped;
    next.lastFailure = lastFailure;
    for (const Backoff& pause : backoff)
        if (pause.failing && (next.nextRetry == 0 || pause.retryAt < next.nextRetry))
            next.nextRetry = pause.retryAt;
    next.spoolProblem = spoolProblem;
    std::lock_guard lock(statusMutex);
    status = std::move(next);
    inboxWaiting -= spooledFromInbox;
    inboxBytes -= spooledBytes;
}

// ---- The queue ----

UploadQueue::UploadQueue(std::string spoolFolder, std::shared_ptr<Destination> destination,
                         EventLog& log, UploadQueueLimits limits, UploadQueueTiming timing)
    : core_(std::make_shared<Core>(std::move(spoolFolder), std::move(destination), log, limits,
                                   std::move(timing)))
{
    const std::shared_ptr<Core> core = core_;
    const auto report = [core](const std::string& warning) {
        core->threadLetGo = true;
        core->Post(warning, kSeverityWarning);
    };
    spooler_ = std::make_unique<Thread>("Upload spool for " + core->description, report, [core] {
        core->Reload();
        core->SpoolUntilStopped();
    });
    sender_ = std::make_unique<Thread>("Uploads to " + core->description, report,
                                       [core] { core->SendUntilStopped(); });
    spooler_->StartDefault();
    sender_->StartDefault();
}

UploadQueue::~UploadQueue()
{
    Stop();
}

bool UploadQueue::Submit(std::string currentName, std::string archiveName, std::string bytes,
                         std::string* reason)
{
    if (currentName.empty() && archiveName.empty()) {
        if (reason != nullptr)
            *reason = "The picture has no remote name";
        return false;
    }
    if ((!currentName.empty() && !CheckRemoteName(currentName, "CurrentName", reason)) ||
        (!archiveName.empty() && !CheckRemoteName(archiveName, "ArchiveName", reason)))
        return false;
    if (bytes.size() > UploadSpool::kMaxPictureBytes) {
        if (reason != nullptr)
            *reason = "The picture is larger than the upload queue takes";
        return false;
    }
    Core& core = *core_;
    const std::uint64_t size = bytes.size();
    {
        // Counted before the spool thread can see it, which uncounts it.
        std::lock_guard lock(core.statusMutex);
        ++core.inboxWaiting;
        core.inboxBytes += size;
    }
    bool accepted = false;
    bool firstOverflow = false;
    std::optional<std::uint64_t> overflowSize;  // of a picture the inbox had to give up
    {
        std::lock_guard lock(core.inboxMutex);
        if (!core.stopping) {
            // Only a stuck spool thread (a hung disk) lets pictures pile up here.
            if (core.inbox.size() >= kMaxUnwrittenPictures) {
                overflowSize = core.inbox.front().bytes.size();
                core.inbox.pop_front();
                firstOverflow = !std::exchange(core.inboxOverflowPosted, true);
            }
            core.inbox.push_back({std::move(currentName), std::move(archiveName),
                                  std::move(bytes)});
            core.inboxChanged.notify_one();
            accepted = true;
        }
    }
    if (!accepted || overflowSize) {
        std::lock_guard lock(core.statusMutex);
        --core.inboxWaiting;
        core.inboxBytes -= accepted ? *overflowSize : size;
        core.inboxDropped += accepted ? 1 : 0;
    }
    if (firstOverflow)
        core.Post("Pictures for " + core.description + " are not written to " +
                      core.spool.Folder() + " fast enough: the oldest are dropped unsent",
                  kSeverityWarning);
    if (!accepted && reason != nullptr)
        *reason = "The upload queue has stopped";
    return accepted;
}

void UploadQueue::SetLimits(const UploadQueueLimits& limits)
{
    Core& core = *core_;
    {
        std::lock_guard lock(core.limitsMutex);
        core.limits = limits;
    }
    // The send thread applies them when it wakes (within a second should this be missed).
    core.backlogChanged.notify_all();
}

UploadQueueStatus UploadQueue::Status() const
{
    const Core& core = *core_;
    std::lock_guard lock(core.statusMutex);
    UploadQueueStatus status = core.status;
    status.waiting += core.inboxWaiting;
    status.waitingBytes += core.inboxBytes;
    status.dropped += core.inboxDropped;
    return status;
}

bool UploadQueue::Stop()
{
    Core& core = *core_;
    if (stopped_)
        return !core.threadLetGo;
    stopped_ = true;
    {
        std::lock_guard lock(core.inboxMutex);
        core.stopping = true;
    }
    core.inboxChanged.notify_all();
    {
        std::lock_guard lock(core.backlogMutex);
    }
    core.backlogChanged.notify_all();

    const std::uint32_t start = TickCountMs();
    const std::uint32_t timeoutMs = core.timing.stopTimeoutMs;
    core.destination->Abandon();
    // First what was submitted goes to the spool, then the send thread gets what time is left.
    spooler_->Stop(true, Remaining(start, timeoutMs));
    // The destination's calls end on Abandon; one begun just after it is abandoned in turn.
    while (sender_->IsRunning() && Remaining(start, timeoutMs) > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kAbandonRepeatMs));
        core.destination->Abandon();
    }
    sender_->Stop(true, Remaining(start, timeoutMs));
    core.DetachLog();
    return !core.threadLetGo;
}

}  // namespace stillwave
