#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace stillwave {

// One picture waiting for its destination, and which of its uploads are still to go.
struct SpoolEntry {
    std::uint64_t sequence = 0;   // order of arrival, kept across restarts
    std::int64_t createdAt = 0;   // wall-clock seconds since 1970, for the age bound
    std::string currentName;      // empty: no current-name upload
    std::string archiveName;      // empty: no archive upload
    bool currentPending = false;
    bool archivePending = false;
    std::uint64_t size = 0;       // bytes of the picture
    std::string fileName;         // in the spool folder; empty while held in memory only
    // The picture when it could not be written to the spool (a full disk): it is still sent,
    // but does not survive a restart.
    std::shared_ptr<const std::string> memoryBytes;

    bool Pending() const { return currentPending || archivePending; }
};

// The folder where a destination's waiting pictures are kept, one file per picture, so that
// none is lost when the program ends or is killed before the destination took it.
//
// A spool file is named "<sequence>-<created>-<parts>.spool": twelve digits of sequence
// number, the creation time in seconds, and "ca", "c" or "a" for the uploads still to go
// (current name, archive name). A part finished or superseded is dropped by renaming, which is
// atomic, so the name alone says what is left after any crash. The content is a short text
// header with the two names and the size, an empty line, then the picture's bytes; nothing
// else (no secrets). Every write goes through AtomicFile; only names of this form (and the
// temporaries of killed writes) are ever removed.
//
// Write may run beside the other calls (it only makes a new file); the owner serialises the
// rest.
class UploadSpool {
public:
    static constexpr std::uint64_t kMaxPictureBytes = 64u * 1024 * 1024;

    explicit UploadSpool(std::string folder) : folder_(std::move(folder)) {}

    // "<programFolder>/Spool/Destination <number>".
    static std::string FolderFor(const std::string& programFolder, int destinationNumber);

    const std::string& Folder() const { return folder_; }

    // Makes the folder (owner only) when missing and removes what killed writes left behind.
    // Fails when it cannot be made or is not a folder of its own (a symbolic link).
    bool Prepare(std::string* reason);

    // The pictures the folder holds, oldest first. A file of ours that cannot be read back (a
    // damaged disk, a hand edit) is removed and counted in `damaged`; other names stay.
    std::vector<SpoolEntry> Load(std::size_t* damaged);

    // Writes a new file for `entry` (its fields but fileName set) and sets fileName.
    bool Write(SpoolEntry& entry, std::string_view bytes, std::string* reason);
    // The picture of `entry`, checked against what its header says.
    bool ReadBytes(const SpoolEntry& entry, std::string* bytes, std::string* reason) const;
    // Renames the file after its pending parts changed; removes it when none is left.
    bool Update(SpoolEntry& entry);
    void Remove(const SpoolEntry& entry);

    // The file name for an entry, and its parse; false for any name this class does not make.
    static std::string FileNameFor(const SpoolEntry& entry);
    static bool ParseFileName(std::string_view name, SpoolEntry* entry);

private:
    bool SyncFolder() const;

    std::string folder_;
};

}  // namespace stillwave
