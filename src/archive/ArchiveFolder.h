#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace stillwave {

// The archive folder and what the program does inside it. The folder itself is the user's
// choice (it may be a link to another disk); inside it nothing is ever reached through a link:
// every level is opened from its parent's descriptor with O_NOFOLLOW, and only plain files are
// read or deleted, so a link planted in the folder can neither send a write elsewhere nor have
// a file elsewhere deleted.
class ArchiveFolder {
public:
    // Makes the folder (and its parents) when missing; check IsOpen.
    explicit ArchiveFolder(std::string path);
    ~ArchiveFolder();
    ArchiveFolder(const ArchiveFolder&) = delete;
    ArchiveFolder& operator=(const ArchiveFolder&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }
    const std::string& Problem() const { return problem_; }  // why it could not be opened

    // Writes `bytes` whole under `name` ('/'-separated, checked by the caller), making the
    // folders on the way, and gives the file `modified` as its time. Anything but a plain file
    // under that name (a link, a folder) is left alone and the write refused.
    bool Write(std::string_view name, std::string_view bytes, std::time_t modified,
               std::string* reason);
    // Deletes `name` when it is a plain file, then each folder on its way that is left empty.
    bool Remove(std::string_view name, std::string* reason);
    // The whole file `name` when it is a plain file of at most `maxBytes`.
    std::optional<std::string> Read(std::string_view name, std::uint64_t maxBytes,
                                    std::string* reason) const;

    struct Found {
        std::string name;  // relative to the folder
        std::uint64_t bytes = 0;
        std::time_t modified = 0;
    };
    // Every plain file inside, at any depth (bounded), links and hidden names passed over. The
    // temporaries of writes that were killed are removed on the way.
    void Scan(const std::function<void(const Found&)>& visit) const;

    // Bytes free on the folder's disk for an ordinary user; none when it cannot be told.
    std::optional<std::uint64_t> FreeBytes() const;

private:
    // The folder holding `name`'s last part, opened level by level (made on the way when
    // `make`); -1 with errno set otherwise. The caller closes it.
    int OpenParent(std::string_view name, bool make) const;

    std::string path_;
    std::string problem_;
    int fd_ = -1;
};

}  // namespace stillwave
