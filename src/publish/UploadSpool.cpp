#include "publish/UploadSpool.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"
#include "platform/Paths.h"
#include "publish/RemoteName.h"

namespace stillwave {
namespace {

constexpr std::string_view kMagicLine = "Stillwave upload spool 1\n";
constexpr std::string_view kCurrentField = "Current: ";
constexpr std::string_view kArchiveField = "Archive: ";
constexpr std::string_view kSizeField = "Size: ";
constexpr std::string_view kSuffix = ".spool";
constexpr std::size_t kSequenceDigits = 12;
constexpr std::size_t kMaxHeaderBytes = 4096;

bool AllDigits(std::string_view text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A decimal of at most 18 digits (so it cannot overflow).
bool ParseNumber(std::string_view text, std::uint64_t* value)
{
    if (!AllDigits(text) || text.size() > 18)
        return false;
    std::uint64_t result = 0;
    for (const char c : text)
        result = result * 10 + static_cast<std::uint64_t>(c - '0');
    *value = result;
    return true;
}

std::string Header(const SpoolEntry& entry)
{
    std::string header(kMagicLine);
    if (!entry.currentName.empty())
        header += std::string(kCurrentField) + entry.currentName + "\n";
    if (!entry.archiveName.empty())
        header += std::string(kArchiveField) + entry.archiveName + "\n";
    header += std::string(kSizeField) + std::to_string(entry.size) + "\n\n";
    return header;
}

// Reads the header at the start of `text` into `entry` (names and size), checking each name as
// a setting's would be; the header's length in `length`.
bool ParseHeader(std::string_view text, SpoolEntry* entry, std::size_t* length)
{
    const std::size_t end = text.find("\n\n");
    if (!text.starts_with(kMagicLine) || end == std::string_view::npos)
        return false;
    *length = end + 2;
    std::string_view rest = text.substr(kMagicLine.size(), end + 1 - kMagicLine.size());
    bool haveSize = false;
    while (!rest.empty()) {
        const std::size_t lineEnd = rest.find('\n');
        const std::string_view line = rest.substr(0, lineEnd);
        rest.remove_prefix(lineEnd + 1);
        if (line.starts_with(kCurrentField) && entry->currentName.empty()) {
            entry->currentName = line.substr(kCurrentField.size());
            if (!CheckRemoteName(entry->currentName, "CurrentName", nullptr))
                return false;
        } else if (line.starts_with(kArchiveField) && entry->archiveName.empty()) {
            entry->archiveName = line.substr(kArchiveField.size());
            if (!CheckRemoteName(entry->archiveName, "ArchiveName", nullptr))
                return false;
        } else if (line.starts_with(kSizeField) && !haveSize) {
            haveSize = ParseNumber(line.substr(kSizeField.size()), &entry->size) &&
                       entry->size <= UploadSpool::kMaxPictureBytes;
            if (!haveSize)
                return false;
        } else {
            return false;
        }
    }
    return haveSize;
}

// Reads up to `limit` bytes of the regular file at `path` (never through a link), and its size.
bool ReadStart(const std::string& path, std::size_t limit, std::string* bytes,
               std::uint64_t* fileSize)
{
    FileDescriptor fd(OpenRetrying(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    *fileSize = static_cast<std::uint64_t>(info.st_size);
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(limit, *fileSize));
    bytes->resize(wanted);
    std::size_t done = 0;
    while (done < wanted) {
        const ssize_t got = ::read(fd.Get(), bytes->data() + done, wanted - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

std::string UploadSpool::FolderFor(const std::string& programFolder, int destinationNumber)
{
    return JoinPath(JoinPath(programFolder, "Spool"),
                    "Destination " + std::to_string(destinationNumber));
}

bool UploadSpool::Prepare(std::string* reason)
{
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    struct stat info {};
    if (::lstat(folder_.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        if (reason != nullptr)
            *reason = "The upload spool folder " + folder_ + " cannot be made" +
                      (error ? ": " + error.message() : std::string(" (not a folder)"));
        return false;
    }
    ::chmod(folder_.c_str(), 0700);
    AtomicFile::RemoveStaleTemporaries(folder_);
    return true;
}

std::string UploadSpool::FileNameFor(const SpoolEntry& entry)
{
    char name[96];
    std::snprintf(name, sizeof name, "%012" PRIu64 "-%" PRId64 "-%s%s", entry.sequence,
                  std::max<std::int64_t>(entry.createdAt, 0),
                  entry.currentPending && entry.archivePending ? "ca"
                  : entry.currentPending                       ? "c"
                                                               : "a",
                  kSuffix.data());
    return name;
}

bool UploadSpool::ParseFileName(std::string_view name, SpoolEntry* entry)
{
    if (!name.ends_with(kSuffix))
        return false;
    name.remove_suffix(kSuffix.size());
    const std::size_t first = name.find('-');
    const std::size_t second = name.find('-', first == name.npos ? name.npos : first + 1);
    if (first != kSequenceDigits || second == name.npos)
        return false;
    const std::string_view parts = name.substr(second + 1);
    std::uint64_t sequence = 0;
    std::uint64_t created = 0;
    if (!ParseNumber(name.substr(0, first), &sequence) ||
        !ParseNumber(name.substr(first + 1, second - first - 1), &created) ||
        (parts != "ca" && parts != "c" && parts != "a"))
        return false;
    entry->sequence = sequence;
    entry->createdAt = static_cast<std::int64_t>(created);
    entry->currentPending = parts.find('c') != parts.npos;
    entry->archivePending = parts.find('a') != parts.npos;
    entry->fileName = std::string(name) + std::string(kSuffix);
    return true;
}

std::vector<SpoolEntry> UploadSpool::Load(std::size_t* damaged)
{
    *damaged = 0;
    std::vector<SpoolEntry> entries;
    DIR* dir = ::opendir(folder_.c_str());
    if (dir == nullptr)
        return entries;
    std::vector<std::string> names;
    while (const dirent* item = ::readdir(dir))
        names.emplace_back(item->d_name);
    ::closedir(dir);

    for (const std::string& name : names) {
        SpoolEntry entry;
        if (!ParseFileName(name, &entry))
            continue;
        std::string start;
        std::uint64_t fileSize = 0;
        std::size_t headerLength = 0;
        const bool sound = ReadStart(JoinPath(folder_, name), kMaxHeaderBytes, &start, &fileSize) &&
                           ParseHeader(start, &entry, &headerLength) &&
                           headerLength + entry.size == fileSize &&
                           (!entry.currentPending || !entry.currentName.empty()) &&
                           (!entry.archivePending || !entry.archiveName.empty());
        if (!sound) {
            ::unlink(JoinPath(folder_, name).c_str());
            ++*damaged;
            continue;
        }
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(),
              [](const SpoolEntry& a, const SpoolEntry& b) { return a.sequence < b.sequence; });
    return entries;
}

bool UploadSpool::Write(SpoolEntry& entry, std::string_view bytes, std::string* reason)
{
    std::string content = Header(entry);
    content.append(bytes);
    const std::string name = FileNameFor(entry);
    if (!AtomicFile::Write(JoinPath(folder_, name), content, AtomicFile::Access::OwnerOnly,
                           reason))
        return false;
    entry.fileName = name;
    return true;
}

bool UploadSpool::ReadBytes(const SpoolEntry& entry, std::string* bytes,
                            std::string* reason) const
{
    std::string content;
    std::uint64_t fileSize = 0;
    SpoolEntry stored;
    std::size_t headerLength = 0;
    if (!ReadStart(JoinPath(folder_, entry.fileName), kMaxHeaderBytes + kMaxPictureBytes,
                   &content, &fileSize) ||
        !ParseHeader(content, &stored, &headerLength) ||
        headerLength + stored.size != content.size() || content.size() != fileSize ||
        stored.size != entry.size ||
        stored.currentName != entry.currentName || stored.archiveName != entry.archiveName) {
        if (reason != nullptr)
            *reason = "The waiting picture " + entry.fileName + " in " + folder_ +
                      " cannot be read back";
        return false;
    }
    *bytes = content.substr(headerLength);
    return true;
}

bool UploadSpool::Update(SpoolEntry& entry)
{
    if (entry.fileName.empty())
        return true;
    if (!entry.Pending()) {
        Remove(entry);
        entry.fileName.clear();
        return true;
    }
    const std::string name = FileNameFor(entry);
    if (name == entry.fileName)
        return true;
    if (::rename(JoinPath(folder_, entry.fileName).c_str(), JoinPath(folder_, name).c_str()) != 0)
        return false;
    entry.fileName = name;
    return SyncFolder();
}

void UploadSpool::Remove(const SpoolEntry& entry)
{
    if (!entry.fileName.empty())
        ::unlink(JoinPath(folder_, entry.fileName).c_str());
}

bool UploadSpool::SyncFolder() const
{
    FileDescriptor fd(OpenRetrying(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.Get() >= 0 && ::fsync(fd.Get()) == 0;
}

}  // namespace stillwave
