#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

namespace stillwave {

class Destination;
class EventLog;
class SettingsReader;

// How much may wait for one destination: beyond any bound the oldest pictures are dropped.
struct UploadQueueLimits {
    std::uint32_t maxFiles = 2000;
    std::uint64_t maxBytes = 256ull * 1024 * 1024;
    std::uint32_t maxAgeSeconds = 24 * 3600;

    // "QueueMaxFiles", "QueueMaxMB" and "QueueMaxAgeHours" of "Settings".
    static UploadQueueLimits FromSettings(const SettingsReader& settings);
};

struct UploadQueueTiming {
    // The pause after a failed upload, doubled after each further failure up to the cap.
    std::uint32_t firstRetryMs = 2000;
    std::uint32_t maxRetryMs = 5 * 60 * 1000;
    // What Stop gives the queue's threads, a send in progress included.
    std::uint32_t stopTimeoutMs = 3000;
    // Wall-clock seconds for the pictures' ages; std::time when empty.
    std::function<std::time_t()> clock;
};

// What the status pane and the headless status show of a queue.
struct UploadQueueStatus {
    bool loading = true;             // the spool folder is still being read back
    std::uint64_t waiting = 0;       // pictures with an upload still to go
    std::uint64_t waitingBytes = 0;
    std::uint64_t spooled = 0;       // of them, the ones safe in the spool folder
    std::uint64_t sent = 0;          // uploads the destination confirmed
    std::uint64_t dropped = 0;       // pictures given up: over a bound, or unreadable
    std::string lastFailure;         // the destination's own reason; empty while uploads work
    std::time_t nextRetry = 0;       // when the next attempt after a failure is due; 0: none
    std::string spoolProblem;        // why pictures cannot be written to the spool, while so
};

// "3 pictures waiting (last failure: ...; next try at 12:04:05)", "Nothing waiting", or while
// the spool is read back "Reading the waiting pictures".
std::string UploadQueueStatusText(const UploadQueueStatus& status);

// The pictures on their way to one destination. The publishing cycle hands each picture over
// with Submit, which returns at once; the queue's spool thread writes it to the spool folder
// and its send thread uploads it, so neither a slow disk nor a slow or failing server ever holds
// up the cycle or another destination's queue. A picture leaves the spool only after the
// destination confirmed it (or it was superseded or dropped by a bound), so whatever was
// written to the spool survives the program ending, even by kill -9, and a new queue on the
// same folder sends it.
//
// Order: the current name only ever gets the newest picture for it (a newer picture supersedes
// the older ones waiting, which are then never sent); archive names get every picture, oldest
// first. Current and archive uploads are retried apart, so an archive folder the server
// refuses does not freeze the current picture. A failed upload is retried after a pause that
// grows from UploadQueueTiming::firstRetryMs, doubling, to maxRetryMs; after a success the next
// failure starts again from the first pause. The first failure of an outage and the return of
// the server are posted to the event log once each, as is the first drop of each episode in
// which the bounds drop pictures (it ends when the queue has emptied).
//
// Submit, SetLimits and Status may be called from any thread and never wait on a disk or a
// server; Stop and the destructor belong to the owner's thread. The destination is used only
// on the send thread (and Abandon from Stop). At most 64 pictures wait in memory for the spool
// thread; should it be stuck on a hung disk, the oldest of them are dropped (and logged once).
class UploadQueue {
public:
    // `log` must outlive the queue. The spool folder is made when missing; what it holds is
    // read back on the spool thread and sent before anything submitted later.
    UploadQueue(std::string spoolFolder, std::shared_ptr<Destination> destination, EventLog& log,
                UploadQueueLimits limits = {}, UploadQueueTiming timing = {});
    ~UploadQueue();  // Stop()
    UploadQueue(const UploadQueue&) = delete;
    UploadQueue& operator=(const UploadQueue&) = delete;

    // Queues one picture for `currentName` and, when not empty, `archiveName` (a name made by
    // ExpandArchiveName). Refused, with the reason, after Stop, for a name that fails
    // CheckRemoteName, and for a picture above UploadSpool::kMaxPictureBytes.
    bool Submit(std::string currentName, std::string archiveName, std::string bytes,
                std::string* reason = nullptr);

    // Applies from the next picture on (and drops at once what the new bounds leave out).
    void SetLimits(const UploadQueueLimits& limits);

    UploadQueueStatus Status() const;

    // Ends the send in progress (Destination::Abandon) and the threads within the time-out,
    // after the spool thread has written what was submitted. False when a thread would not end
    // in time and was let go (posted to the log); it then touches nothing of the caller's.
    bool Stop();

private:
    struct Core;
    class Thread;

    std::shared_ptr<Core> core_;
    std::unique_ptr<Thread> spooler_;
    std::unique_ptr<Thread> sender_;
    bool stopped_ = false;
};

}  // namespace stillwave
