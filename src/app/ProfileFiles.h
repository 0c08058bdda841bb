#pragma once

#include <string>

namespace stillwave {

class ConfigTree;

// The profile: the whole main settings tree saved as "Default.orp" in the program folder, with
// the backup "Default.bkp", both enciphered with the tree's file key and readable by the owner
// only (they hold passwords).
class ProfileFiles {
public:
    enum class Source { Profile, Backup, None };

    static constexpr const char* kProfileName = "Default.orp";
    static constexpr const char* kBackupName = "Default.bkp";

    explicit ProfileFiles(std::string programFolder);

    // Loads "Default.orp" into the tree, replacing its content. When that fails, the file is
    // damaged (cut short, overwritten) or it has no "RunTimes" above 0 in "Settings", loads
    // "Default.bkp" instead (the tree may then end up empty). Tells which file the tree now holds.
    Source Load(ConfigTree& tree) const;

    // Writes the backup first, then the profile; each write replaces its file whole or not at
    // all. True when both were written; the profile is not touched when the backup could not be
    // written. On failure `failure` (when given) names the file and the reason.
    bool Save(const ConfigTree& tree, std::string* failure = nullptr) const;
    // Writes "Default.orp" alone (the first-run save).
    bool SaveProfileOnly(const ConfigTree& tree, std::string* failure = nullptr) const;

    // A tree that has been through at least one start: "RunTimes" above 0.
    static bool IsUsable(const ConfigTree& tree);

    std::string ProfilePath() const;
    std::string BackupPath() const;

private:
    static bool SaveTo(const ConfigTree& tree, const std::string& path, std::string* failure);

    std::string folder_;
};

}  // namespace stillwave
