#pragma once

#include <string>

namespace stillwave {

class OverlaySet;

// The overlay set the program keeps between runs: "Default.oro" in the program folder, with the
// backup "Default.bko". Both are plain overlay files.
class DefaultOverlayFiles {
public:
    enum class Source { Current, Backup, None };

    static constexpr const char* kCurrentName = "Default.oro";
    static constexpr const char* kBackupName = "Default.bko";

    explicit DefaultOverlayFiles(std::string programFolder);

    // Loads "Default.oro", or "Default.bko" when the first cannot be read or is damaged. With
    // neither the set is left empty. Tells which file the set now holds.
    Source Load(OverlaySet& set) const;
    // Writes the backup, then the current file, each replaced whole or not at all; the current
    // file is not touched when the backup could not be written, so one complete copy always
    // survives. True when both were written; otherwise `failure` (when given) names the file and
    // the reason.
    bool Save(const OverlaySet& set, std::string* failure = nullptr) const;

    std::string CurrentPath() const;
    std::string BackupPath() const;

private:
    std::string folder_;
};

}  // namespace stillwave
