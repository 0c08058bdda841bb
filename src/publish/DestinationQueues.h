#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "publish/Destination.h"
#include "publish/UploadQueue.h"

namespace stillwave {

class ConfigTree;
class EventLog;

// Whether a publishing cycle has anywhere to go: an FTP server in "Domain", or an added
// destination ("Destination N", N counted from 1 until a group is missing) switched on.
bool AnyDestinationSet(const ConfigTree& tree);

// One upload queue for each added destination the profile switches on, each over its own
// spool folder in the program folder. The publishing cycle hands every camera picture to all of
// them with Submit, which returns at once, so a slow or failing destination never holds up the
// FTP upload or another destination.
//
// Follow and Stop belong to the owner's thread; Submit, Count and Waiting may be called from any
// thread meanwhile (they wait only while the queues are being replaced).
class DestinationQueues {
public:
    // The tree and the log must outlive this object.
    DestinationQueues(const ConfigTree& tree, EventLog& log, std::string programFolder,
                      UploadQueueTiming timing = {});
    ~DestinationQueues();  // Stop()
    DestinationQueues(const DestinationQueues&) = delete;
    DestinationQueues& operator=(const DestinationQueues&) = delete;

    // Makes the queues match the profile: a destination whose settings changed, or that was
    // switched off or removed, has its queue stopped (what it holds stays in its spool folder)
    // before a new one starts on that folder; an unchanged one keeps running with the queue
    // bounds of "Settings".
    void Follow();
    // Stops every queue, each within its deadline.
    void Stop();

    // Queues the encoded camera picture for every destination: under "CurrentName" (empty:
    // "ImageFileName") and, when "ArchiveName" is set, under that pattern filled in for `taken`.
    // A name that cannot be used is logged once until it changes.
    void Submit(const std::string& bytes, std::time_t taken);
    // Queues a finished timelapse video under `remoteName` for every destination whose
    // "Timelapse" is on. How many took it.
    std::size_t SubmitTimelapse(const std::string& remoteName, const std::string& bytes);
    std::size_t Count() const;
    // The pictures all queues still have to upload.
    std::uint64_t Waiting() const;

    // Each running queue's status with the group number and kind of its destination, in the
    // order of the groups.
    struct QueueState {
        int number = 0;
        std::string kind;
        UploadQueueStatus status;
    };
    std::vector<QueueState> States() const;

private:
    struct Entry {
        DestinationSettings settings;
        std::unique_ptr<UploadQueue> queue;
        std::string lastRefusal;  // what was last logged about its names; empty after a success
    };

    // Sets the spool folder aside when its pictures wait for another server than `settings`.
    void ClaimSpoolFolder(const std::string& folder, const DestinationSettings& settings) const;
    std::unique_ptr<Entry> Make(const DestinationSettings& settings) const;
    void Refused(Entry& entry, const std::string& reason);

    const ConfigTree& tree_;
    EventLog& log_;
    const std::string programFolder_;
    const UploadQueueTiming timing_;

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Entry>> entries_;
};

}  // namespace stillwave
