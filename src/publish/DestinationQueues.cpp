/*
 * Keeps an upload queue for each enabled destination and offers every picture to all of them.
 * Follow compares the profile with the running entries, stops those that no longer match, and
 * builds the missing ones through Make. Make has ClaimSpoolFolder check whose pictures the folder
 * holds before a queue starts on it, then records the new owner there for the next check. Submit
 * and SubmitTimelapse only hand bytes to the queues. mutex_ guards entries_, so a Submit that
 * arrives during Follow waits and then sees the finished list.
 */
#include "publish/DestinationQueues.h"

#include "config/Settings.h"
#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "publish/DestinationFactory.h"
#include "publish/RemoteName.h"
#include "publish/UploadSpool.h"
#include "platform/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace stillwave {
namespace {

constexpr char kLogTitle[] = "Publishing";
// Beside the pictures of a spool folder: which server they wait for. The spool's own names
// never take this one.
constexpr char kOwnerFile[] = "Owner";

// Who the pictures of a spool folder are for: its kind, address and account. A password is no
// part of it (the file is not enciphered), and changing one sends the same pictures on.
std::string OwnerOf(const DestinationSettings& settings)
{
    return settings.kind + "\n" + settings.SafeUrl() + "\n" + settings.userName + "\n";
}

// The spool folder and the folder it is in, readable by the owner only, as the spool makes them.
void MakeOwnFolder(const std::string& folder)
{
    // Makes at most two levels: for "/a/spool/3" first "/a/spool", then "/a/spool/3". The results
    // are ignored because a folder that already exists is the usual case.
    const std::size_t slash = folder.rfind('/');
    if (slash != std::string::npos && slash > 0)
        ::mkdir(folder.substr(0, slash).c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
}

std::string ReadOwner(const std::string& folder)
{
    std::ifstream in(folder + "/" + kOwnerFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A file that is missing or cannot be opened gives an empty text, which ClaimSpoolFolder takes
    // as no owner recorded.
    return in ? text.str() : std::string();
}

// The added destinations switched on, in their order.
std::vector<DestinationSettings> EnabledDestinations(const ConfigTree& tree)
{
    std::vector<DestinationSettings> enabled;
    // The first missing group ends the search: with groups 1, 2 and 4, group 4 is not reached. A
    // group that is merely switched off is passed over.
    for (int number = 1;; ++number) {
        std::optional<DestinationSettings> settings = DestinationSettings::Read(tree, number);
        if (!settings)
            return enabled;
        if (settings->enabled)
            enabled.push_back(std::move(*settings));
    }
}

}  // namespace

bool AnyDestinationSet(const ConfigTree& tree)
{
    return !SettingsReader(tree).Text(SettingId::Domain).empty() ||
           !EnabledDestinations(tree).empty();
}

DestinationQueues::DestinationQueues(const ConfigTree& tree, EventLog& log,
                                     std::string programFolder, UploadQueueTiming timing)
    : tree_(tree), log_(log), programFolder_(std::move(programFolder)), timing_(std::move(timing))
{
}

DestinationQueues::~DestinationQueues()
{
    Stop();
}

void DestinationQueues::Follow()
{
    // The profile is read before the lock is taken, so a Submit on another thread does not wait
    // for it.
    const std::vector<DestinationSettings> wanted = EnabledDestinations(tree_);
    const UploadQueueLimits limits = UploadQueueLimits::FromSettings(SettingsReader(tree_));
    std::lock_guard lock(mutex_);
    // Whatever changed stops first, so no two queues ever share a spool folder.
    std::vector<std::unique_ptr<Entry>> kept;
    for (std::unique_ptr<Entry>& entry : entries_) {
        // Compares every field, so a new password or a moved group number also replaces the queue.
        const bool unchanged = std::find(wanted.begin(), wanted.end(), entry->settings) != wanted.end();
        if (unchanged) {
            entry->queue->SetLimits(limits);
            kept.push_back(std::move(entry));
        } else {
            entry->queue->Stop();
        }
    }
    // Destroys the stopped queues before Make can open the same folders again. The entries moved
    // to kept are only null pointers here.
    entries_.clear();
    // Going through wanted, not kept, puts the entries in group order, which States passes on.
    for (const DestinationSettings& settings : wanted) {
        // An entry already moved back is null in kept, hence the test before its settings are
        // read.
        const auto same = std::find_if(kept.begin(), kept.end(), [&](const auto& entry) {
            return entry && entry->settings == settings;
        });
        if (same != kept.end())
            entries_.push_back(std::move(*same));
        else if (std::unique_ptr<Entry> entry = Make(settings))
            entries_.push_back(std::move(entry));
    }
}

std::unique_ptr<DestinationQueues::Entry> DestinationQueues::Make(
    const DestinationSettings& settings) const
{
    const SettingsReader reader(tree_);
    std::shared_ptr<Destination> destination =
        MakeDestination(settings, CurlOptionsFrom(reader, programFolder_));
    if (!destination) {
        log_.Post(kLogTitle,
                  DestinationSettings::GroupName(settings.number) + " is not used: its kind \"" +
                      settings.kind + "\" is none of sftp, webdav, post, s3",
                  settings.SafeUrl(), kSeverityError);
        return nullptr;
    }
    const std::string folder = UploadSpool::FolderFor(programFolder_, settings.number);
    // Has to come before the queue is built, or the rename would pull the folder away from under
    // it.
    ClaimSpoolFolder(folder, settings);
    auto entry = std::make_unique<Entry>();
    entry->settings = settings;
    entry->queue = std::make_unique<UploadQueue>(folder, std::move(destination), log_,
                                                 UploadQueueLimits::FromSettings(reader), timing_);
    // After a set-aside the folder is gone from this path, and the owner file needs it to exist.
    MakeOwnFolder(folder);
    AtomicFile::Write(folder + "/" + kOwnerFile, OwnerOf(settings), AtomicFile::Access::OwnerOnly);
    return entry;
}

void DestinationQueues::ClaimSpoolFolder(const std::string& folder,
                                         const DestinationSettings& settings) const
{
    // A folder is named after the destination's number, and numbers move when a destination is
    // removed: pictures left waiting for another server are set aside, never sent to this one.
    const std::string owner = ReadOwner(folder);
    // If Destination 1 is removed and the old number 2 takes its place, folder 1 still names the
    // old server and the texts differ. With no owner recorded, the folder is used as it is.
    if (owner.empty() || owner == OwnerOf(settings))
        return;
    // The new name lies beside the old one, so the rename stays within one file system; the time
    // in seconds tells set-asides of different moments apart.
    const std::string aside = folder + ".set-aside-" + std::to_string(std::time(nullptr));
    if (std::rename(folder.c_str(), aside.c_str()) != 0) {
        log_.Post(kLogTitle,
                  "Pictures waiting for another server could not be set aside: " +
                      std::string(std::strerror(errno)),
                  folder, kSeverityError);
        return;
    }
    log_.Post(kLogTitle,
              DestinationSettings::GroupName(settings.number) +
                  " is another server now: the pictures that waited for the one before were set "
                  "aside, not sent",
              aside, kSeverityWarning);
}

void DestinationQueues::Stop()
{
    std::lock_guard lock(mutex_);
    for (std::unique_ptr<Entry>& entry : entries_)
        entry->queue->Stop();
    // With no entries left, a later Submit returns at once and a second Stop, such as the
    // destructor's, does nothing.
    entries_.clear();
}

void DestinationQueues::Submit(const std::string& bytes, std::time_t taken)
{
    std::lock_guard lock(mutex_);
    if (entries_.empty())
        return;
    // Read at each call, so a changed "ImageFileName" takes effect without a Follow.
    const std::string imageFileName = SettingsReader(tree_).Text(SettingId::ImageFileName);
    std::tm local = {};
    // The reentrant form is needed because Submit may run on any thread. One conversion serves all
    // destinations, so their archive names agree on the time.
    localtime_r(&taken, &local);
    for (std::unique_ptr<Entry>& entry : entries_) {
        const DestinationSettings& settings = entry->settings;
        std::string reason;
        std::string archiveName;
        // A refused pattern leaves archiveName empty, and the picture is still queued under its
        // current name.
        if (!settings.archiveName.empty()) {
            std::optional<std::string> expanded =
                ExpandArchiveName(settings.archiveName, local, &reason);
            if (expanded)
                archiveName = std::move(*expanded);
            else
                Refused(*entry, reason);
        }
        const std::string& currentName =
            settings.currentName.empty() ? imageFileName : settings.currentName;
        // reason may still hold the archive pattern's refusal when this succeeds. Clearing
        // lastRefusal then would log the same refusal again at the next picture, so it is cleared
        // only when reason is empty.
        if (!entry->queue->Submit(currentName, std::move(archiveName), bytes, &reason))
            Refused(*entry, reason);
        else if (reason.empty())
            entry->lastRefusal.clear();
    }
}

std::size_t DestinationQueues::SubmitTimelapse(const std::string& remoteName,
                                               const std::string& bytes)
{
    std::lock_guard lock(mutex_);
    std::size_t taken = 0;
    for (std::unique_ptr<Entry>& entry : entries_) {
        if (!entry->settings.timelapse)
            continue;
        // An archive name: every video is sent, none supersedes another.
        std::string reason;
        // A refusal is logged directly, not through Refused, so each video that is not queued gets
        // its own entry.
        if (entry->queue->Submit({}, remoteName, bytes, &reason))
            ++taken;
        else
            log_.Post(kLogTitle, "The timelapse video for " + entry->settings.SafeUrl() +
                                     " is not queued: " + reason,
                      DestinationSettings::GroupName(entry->settings.number), kSeverityError);
    }
    return taken;
}

// Said once: the same name is refused again at every cycle until the setting changes.
void DestinationQueues::Refused(Entry& entry, const std::string& reason)
{
    // lastRefusal belongs to the entry, so a queue rebuilt by Follow starts without one and logs
    // the same reason afresh.
    if (reason == entry.lastRefusal)
        return;
    entry.lastRefusal = reason;
    log_.Post(kLogTitle, "A picture for " + entry.settings.SafeUrl() + " is not queued: " + reason,
              DestinationSettings::GroupName(entry.settings.number), kSeverityError);
}

std::size_t DestinationQueues::Count() const
{
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::uint64_t DestinationQueues::Waiting() const
{
    std::lock_guard lock(mutex_);
    std::uint64_t waiting = 0;
    // The queues keep working while they are asked one after another, so the sum is a close
    // figure, not one exact moment.
    for (const std::unique_ptr<Entry>& entry : entries_)
        waiting += entry->queue->Status().waiting;
    return waiting;
}

std::vector<DestinationQueues::QueueState> DestinationQueues::States() const
{
    std::lock_guard lock(mutex_);
    std::vector<QueueState> states;
    states.reserve(entries_.size());
    // The states are copies, so the caller can use them after the lock is released and the entries
    // have been replaced.
    for (const std::unique_ptr<Entry>& entry : entries_)
        states.push_back({entry->settings.number, entry->settings.kind, entry->queue->Status()});
    return states;
}

}  // namespace stillwave
