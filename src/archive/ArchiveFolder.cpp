/*
 * Keeps pictures in a folder tree, working from one descriptor opened in the constructor and held
 * until destruction. Write, Remove and Read split a name at its slashes, let OpenParent walk down
 * to the last folder, and then act on the leaf relative to that descriptor. Scan walks the same
 * tree recursively. Failures are returned with the system's error text rather than thrown, and
 * with no open folder the operations refuse or do nothing.
 */
#include "archive/ArchiveFolder.h"

#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"
#include "platform/SystemError.h"

#include <QDir>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <vector>

namespace stillwave {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Deeper than any pattern nests; a bound on the scan's recursion.
constexpr int kMaxDepth = 16;

// "2024/05/a.jpg" gives "2024", "05" and "a.jpg". The last part is added even when empty, so the
// result has at least one element and back() is valid. The views point into `name`, which must
// outlive them.
std::vector<std::string_view> Levels(std::string_view name)
{
    std::vector<std::string_view> levels;
    std::size_t start = 0;
    for (std::size_t slash; (slash = name.find('/', start)) != std::string_view::npos;
         start = slash + 1)
        levels.push_back(name.substr(start, slash - start));
    levels.push_back(name.substr(start));
    return levels;
}

// The result is false in every case, so a caller can report and return in one statement. The error
// comes by value, fixed before building the text can disturb errno.
bool Fail(std::string* reason, int error)
{
    if (reason)
        *reason = SystemErrorText(error);
    return false;
}

void ScanFolder(int folderFd, const std::string& prefix, int depth,
                const std::function<void(const ArchiveFolder::Found&)>& visit)
{
    // What a write killed on its way left here goes first.
    AtomicFile::RemoveStaleTemporariesAt(folderFd);
    // closedir also closes the descriptor the listing was made from, so it gets a duplicate and
    // `folderFd` stays usable for the calls below.
    const int listFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    DIR* listing = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (listing == nullptr) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    ::rewinddir(listing);  // the duplicate shares its position with the folder's descriptor
    // Names are gathered and the listing closed before any visit, so the recursion keeps one
    // descriptor open per level rather than two, and a visitor that deletes files does not disturb
    // readdir.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing))
        if (entry->d_name[0] != '.')  // ".", ".." and the writes' hidden temporaries
            names.emplace_back(entry->d_name);
    ::closedir(listing);
    for (const std::string& name : names) {
        struct stat info {};
        // An entry that vanished since the listing is passed over, and the scan goes on.
        if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(info.st_mode)) {
            visit({prefix + name, static_cast<std::uint64_t>(info.st_size), info.st_mtime});
        } else if (S_ISDIR(info.st_mode) && depth < kMaxDepth) {
            // The archive folder is depth 0, so folders down to depth 16 are listed and deeper
            // ones are not. O_NOFOLLOW still matters after the check above: the name may have
            // become a link in between.
            FileDescriptor child(::openat(folderFd, name.c_str(), kFolderFlags));
            if (child.Get() >= 0)
                ScanFolder(child.Get(), prefix + name + "/", depth + 1, visit);
        }
    }
}

}  // namespace

ArchiveFolder::ArchiveFolder(std::string path) : path_(std::move(path))
{
    if (!QDir().mkpath(QString::fromStdString(path_))) {
        problem_ = "The folder cannot be made";
        return;
    }
    fd_ = OpenRetrying(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        problem_ = SystemErrorText(errno);
}

ArchiveFolder::~ArchiveFolder()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int ArchiveFolder::OpenParent(std::string_view name, bool make) const
{
    const std::vector<std::string_view> levels = Levels(name);
    // The walk starts on a duplicate because the loop closes each level once the next is open, and
    // `fd_` must survive. A name without a slash skips the loop and returns this duplicate.
    int current = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    for (std::size_t i = 0; current >= 0 && i + 1 < levels.size(); ++i) {
        const std::string level(levels[i]);
        // EEXIST is the usual case, a folder made for an earlier picture. If a link or a file
        // holds that name instead, the openat below refuses it.
        if (make && ::mkdirat(current, level.c_str(), 0777) != 0 && errno != EEXIST) {
            const int error = errno;
            ::close(current);
            errno = error;
            return -1;
        }
        const int next = ::openat(current, level.c_str(), kFolderFlags);
        // close may change errno, so the openat error is put back for the caller to report.
        const int error = errno;
        ::close(current);
        errno = error;
        current = next;
    }
    return current;
}

bool ArchiveFolder::Write(std::string_view name, std::string_view bytes, std::time_t modified,
                          std::string* reason)
{
    if (!IsOpen())
        return Fail(reason, EBADF);
    FileDescriptor parent(OpenParent(name, true));
    if (parent.Get() < 0)
        return Fail(reason, errno);
    const std::string leaf(Levels(name).back());
    // Only a picture of ours is ever written over: a link or a folder of that name is the
    // user's. (The rename would replace a link, never follow it.)
    struct stat existing {};
    if (::fstatat(parent.Get(), leaf.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(existing.st_mode))
        return Fail(reason, EEXIST);
    if (!AtomicFile::WriteAt(parent.Get(), leaf, bytes, AtomicFile::Access::Shared, reason))
        return false;
    // The picture's own time, so that a scan after a restart orders it where it was taken.
    const timespec times[2] = {{modified, 0}, {modified, 0}};
    ::utimensat(parent.Get(), leaf.c_str(), times, AT_SYMLINK_NOFOLLOW);
    return true;
}

bool ArchiveFolder::Remove(std::string_view name, std::string* reason)
{
    if (!IsOpen())
        return Fail(reason, EBADF);
    const std::vector<std::string_view> levels = Levels(name);
    {
        FileDescriptor parent(OpenParent(name, false));
        if (parent.Get() < 0)
            return Fail(reason, errno);
        const std::string leaf(levels.back());
        struct stat info {};
        if (::fstatat(parent.Get(), leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return Fail(reason, errno);
        if (!S_ISREG(info.st_mode))
            return Fail(reason, EPERM);
        if (::unlinkat(parent.Get(), leaf.c_str(), 0) != 0)
            return Fail(reason, errno);
    }
    // The dated folders the pictures were in go with the last of them; a folder that still
    // holds anything (another picture, a file of the user's) stays, as rmdir refuses it.
    std::string folder(name);
    // For "2024/05/a.jpg" the first round cuts `folder` to "2024/05" and removes "05" from inside
    // "2024"; the second cuts it to "2024" and removes that from the archive folder, which itself
    // is never removed. `levels` views `name`, not `folder`, so the resizing leaves it valid. A
    // failure only ends the loop: the picture is already gone, so the result stays true.
    for (std::size_t i = levels.size() - 1; i > 0; --i) {
        folder.resize(folder.rfind('/'));
        FileDescriptor parent(OpenParent(folder, false));
        const std::string level(levels[i - 1]);
        if (parent.Get() < 0 || ::unlinkat(parent.Get(), level.c_str(), AT_REMOVEDIR) != 0)
            break;
    }
    return true;
}

std::optional<std::string> ArchiveFolder::Read(std::string_view name, std::uint64_t maxBytes,
                                               std::string* reason) const
{
    if (!IsOpen()) {
        Fail(reason, EBADF);
        return std::nullopt;
    }
    FileDescriptor parent(OpenParent(name, false));
    if (parent.Get() < 0) {
        Fail(reason, errno);
        return std::nullopt;
    }
    const std::string leaf(Levels(name).back());
    FileDescriptor file(::openat(parent.Get(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    // Type and size come from the open descriptor, not from the name, so they describe the very
    // file that is read even if the name is replaced meanwhile.
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0) {
        Fail(reason, errno);
        return std::nullopt;
    }
    // The limit is checked before the buffer is allocated, so an oversized file costs no memory. A
    // file of exactly `maxBytes` passes.
    if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        Fail(reason, S_ISREG(info.st_mode) ? EFBIG : EPERM);
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(file.Get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);  // a file cut short meanwhile gives what it still holds
    return bytes;
}

void ArchiveFolder::Scan(const std::function<void(const Found&)>& visit) const
{
    if (IsOpen())
        ScanFolder(fd_, "", 0, visit);
}

std::optional<std::uint64_t> ArchiveFolder::FreeBytes() const
{
    struct statvfs info {};
    if (!IsOpen() || ::fstatvfs(fd_, &info) != 0)
        return std::nullopt;
    // f_bavail counts blocks of f_frsize bytes: 1,000,000 blocks of 4096 give 4,096,000,000.
    // Widening first keeps the product in 64 bits.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

}  // namespace stillwave
