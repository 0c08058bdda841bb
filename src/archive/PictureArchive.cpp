#include "archive/PictureArchive.h"

#include "log/EventLog.h"

#include <map>
#include <utility>

namespace stillwave {
namespace {

constexpr char kLogTitle[] = "Archive";

}  // namespace

PictureArchive::PictureArchive(EventLog& log, std::string folder, ArchiveNamePattern pattern,
                               RetentionBounds bounds, FreeSpace freeSpace)
    : log_(log),
      folder_(std::move(folder)),
      pattern_(std::move(pattern)),
      bounds_(bounds),
      freeSpace_(freeSpace ? std::move(freeSpace) : FreeSpace([this] {
          return folder_.FreeBytes();
      }))
{
}

bool PictureArchive::Open(std::time_t now)
{
    if (!folder_.IsOpen()) {
        log_.Post(kLogTitle, "The archive folder cannot be used: " + folder_.Problem(),
                  folder_.Path(), kSeverityError);
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        if (std::exchange(scanned_, true))
            return true;
        folder_.Scan([this](const ArchiveFolder::Found& found) {
            std::time_t taken = found.modified;
            if (pattern_.Matches(found.name, &taken))
                index_.Add(taken, found.name, found.bytes);
        });
    }
    Trim(now);
    return true;
}

bool PictureArchive::Store(std::string_view bytes, std::time_t taken, std::string* reason)
{
    std::tm local{};
    localtime_r(&taken, &local);
    const std::optional<std::string> name = pattern_.Expand(local, reason);
    if (!name)
        return false;
    std::lock_guard lock(mutex_);
    if (bounds_.NeverFits(bytes.size(), index_.TotalBytes(), freeSpace_())) {
        Failed("the picture does not fit within the archive's bounds", *name, reason);
        return false;
    }
    // The picture written over, if any, gives its room back.
    const ArchiveIndex::Picture replaced = [&] {
        for (const ArchiveIndex::Picture& picture : index_.Between(taken, taken + 1))
            if (picture.name == *name)
                return picture;
        return ArchiveIndex::Picture{};
    }();
    index_.Remove(*name);
    MakeRoom(taken, bytes.size(), false);
    std::string problem;
    if (!folder_.Write(*name, bytes, taken, &problem)) {
        if (!replaced.name.empty())
            index_.Add(replaced.taken, replaced.name, replaced.bytes);
        Failed(problem, *name, reason);
        return false;
    }
    lastProblem_.clear();
    index_.Add(taken, *name, bytes.size());
    return true;
}

// Said once for as long as the same problem lasts.
void PictureArchive::Failed(const std::string& problem, const std::string& name,
                            std::string* reason)
{
    if (problem != lastProblem_)
        log_.Post(kLogTitle, "A picture could not be archived: " + problem, name, kSeverityError);
    lastProblem_ = problem;
    if (reason)
        *reason = problem;
}

void PictureArchive::Trim(std::time_t now)
{
    std::lock_guard lock(mutex_);
    MakeRoom(now, 0, true);
}

void PictureArchive::MakeRoom(std::time_t now, std::uint64_t incoming, bool batch)
{
    const std::optional<std::uint64_t> freeBytes =
        bounds_.minFreeBytes > 0 ? freeSpace_() : std::nullopt;
    std::uint64_t freed = 0;
    std::size_t deleted = 0;
    std::string first, last, failure;
    std::map<std::string, std::size_t> why;
    while (const char* bound = bounds_.OldestMustGo(index_, now, incoming, freeBytes, freed)) {
        const ArchiveIndex::Picture oldest = *index_.Oldest();
        // Gone from the index even when the delete fails (the file was removed by hand, or
        // replaced by something that is not ours), so the archive never stays above its bounds
        // in the program's reckoning.
        index_.Remove(oldest.name);
        std::string problem;
        if (!folder_.Remove(oldest.name, &problem)) {
            if (failure.empty())
                failure = oldest.name + ": " + problem;
            continue;
        }
        freed += oldest.bytes;
        ++deleted;
        ++why[bound];
        if (first.empty())
            first = oldest.name;
        last = oldest.name;
    }
    if (deleted > 0 && batch) {
        std::string bounds;
        for (const auto& [bound, count] : why)
            bounds += (bounds.empty() ? "" : ", ") + bound;
        log_.Post(kLogTitle,
                  std::to_string(deleted) + (deleted == 1 ? " picture" : " pictures") +
                      " deleted, the oldest first, to keep the archive within its bounds (" +
                      bounds + ")",
                  deleted == 1 ? first : first + " ... " + last, kSeverityInformation);
    }
    for (const auto& [bound, count] : why) {
        if (batch || !boundsSaid_.insert(bound).second)
            continue;
        log_.Post(kLogTitle,
                  "The archive reached its " + bound +
                      " bound: from now on the oldest pictures are deleted as new ones come",
                  first, kSeverityInformation);
    }
    if (!failure.empty())
        log_.Post(kLogTitle, "An archived picture could not be deleted", failure, kSeverityError);
}

std::vector<std::string> PictureArchive::PicturesBetween(std::time_t from, std::time_t to) const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const ArchiveIndex::Picture& picture : index_.Between(from, to))
        names.push_back(picture.name);
    return names;
}

std::optional<std::string> PictureArchive::ReadPicture(const std::string& name,
                                                       std::string* reason) const
{
    return folder_.Read(name, kMaxPictureBytes, reason);
}

std::size_t PictureArchive::Count() const
{
    std::lock_guard lock(mutex_);
    return index_.Count();
}

std::uint64_t PictureArchive::TotalBytes() const
{
    std::lock_guard lock(mutex_);
    return index_.TotalBytes();
}

}  // namespace stillwave
