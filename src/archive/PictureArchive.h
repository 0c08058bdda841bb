#pragma once

#include "archive/ArchiveFolder.h"
#include "archive/ArchiveIndex.h"
#include "archive/ArchiveNamePattern.h"
#include "archive/RetentionBounds.h"

#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace stillwave {

class EventLog;

// The local picture archive: each picture written whole under the name the pattern gives for
// the time it was taken, and the oldest pictures deleted as the bounds require. Only files whose
// names the pattern makes are ever counted, read or deleted; anything else in the folder (a
// file of the user's, a link) is left as it is. Every deletion batch is posted to the event log
// once: the batch a trim at start deletes, and the first time each bound starts making room for
// new pictures. Any thread.
class PictureArchive {
public:
    // Bytes free on the archive's disk; ArchiveFolder::FreeBytes when empty.
    using FreeSpace = std::function<std::optional<std::uint64_t>()>;

    // `log` must outlive the archive.
    PictureArchive(EventLog& log, std::string folder, ArchiveNamePattern pattern,
                   RetentionBounds bounds, FreeSpace freeSpace = {});

    // Finds the pictures already there (one scan, made by the first call only) and deletes those
    // past the bounds at `now`. False when the folder cannot be opened (posted to the log).
    bool Open(std::time_t now);

    // Makes room within the bounds, then writes `bytes` as the picture taken at `taken`. A
    // picture that could never fit is not written. False, with the reason, when it was not.
    bool Store(std::string_view bytes, std::time_t taken, std::string* reason);
    // Deletes what is past the bounds at `now`.
    void Trim(std::time_t now);

    // The names of the pictures taken in [from, to), oldest first.
    std::vector<std::string> PicturesBetween(std::time_t from, std::time_t to) const;
    std::optional<std::string> ReadPicture(const std::string& name, std::string* reason) const;

    std::size_t Count() const;
    std::uint64_t TotalBytes() const;
    const std::string& FolderPath() const { return folder_.Path(); }

    // Longest picture read back for a video.
    static constexpr std::uint64_t kMaxPictureBytes = 64ull * 1024 * 1024;

private:
    // Deletes the oldest pictures while the bounds say so, with `incoming` bytes to come.
    // `batch`: a trim of its own (at start), posted as one entry; else room for one picture,
    // posted the first time each bound makes it, since from then on it does so for nearly
    // every picture.
    void MakeRoom(std::time_t now, std::uint64_t incoming, bool batch);
    void Failed(const std::string& problem, const std::string& name, std::string* reason);

    EventLog& log_;
    ArchiveFolder folder_;
    const ArchiveNamePattern pattern_;
    const RetentionBounds bounds_;
    const FreeSpace freeSpace_;
    mutable std::mutex mutex_;
    ArchiveIndex index_;
    bool scanned_ = false;
    std::set<std::string> boundsSaid_;  // bounds that have made room for a picture
    std::string lastProblem_;  // the last write failure posted, so an outage is said once
};

}  // namespace stillwave
