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

    // Loads "Default.orp" into the tree, replacing its content. When that fails or gives a tree
    // without a readable "RunTimes" in "Settings", loads "Default.bkp" instead (the tree may then
    // end up empty). Tells which file the tree now holds.
    Source Load(ConfigTree& tree) const;

    // Writes the backup first, then the profile, so a complete copy exists while the profile is
    // being rewritten. True when both were written; the profile is not touched when the backup
    // could not be written.
    bool Save(const ConfigTree& tree) const;
    // Writes "Default.orp" alone (the first-run save).
    bool SaveProfileOnly(const ConfigTree& tree) const;

    static bool IsUsable(const ConfigTree& tree);

    std::string ProfilePath() const;
    std::string BackupPath() const;

private:
    std::string folder_;
};

}  // namespace stillwave
