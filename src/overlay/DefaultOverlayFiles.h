#pragma once

#include <string>
#include <vector>

namespace stillwave {

class OverlaySet;

// The overlay set the program keeps between runs: "Default.oro" in the program folder, with the
// backup "Default.bko". Both are plain overlay files.
class DefaultOverlayFiles {
public:
    enum class Source { Current, Backup, None };

    static constexpr const char* kCurrentName = "Default.oro";
    static constexpr const char* kBackupName = "Default.bko";
    static constexpr const char* kRefusedSuffix = ".refused";

    explicit DefaultOverlayFiles(std::string programFolder);

    // Loads "Default.oro", or "Default.bko" when the first cannot be read or is damaged. With
    // neither the set is left empty. Tells which file the set now holds.
    // A file refused for holding more than overlay_file::kMaxElements elements is renamed to its
    // name with kRefusedSuffix added, so that the next save does not replace the user's elements
    // with an empty set; `refused` (when given) receives the name each such file now has (its
    // own name when it could not be renamed).
    Source Load(OverlaySet& set, std::vector<std::string>* refused = nullptr) const;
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
