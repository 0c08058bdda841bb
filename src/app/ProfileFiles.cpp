#include "app/ProfileFiles.h"

#include "app/AppFolders.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"

#include <utility>

namespace stillwave {

ProfileFiles::ProfileFiles(std::string programFolder) : folder_(std::move(programFolder)) {}

std::string ProfileFiles::ProfilePath() const
{
    return JoinPath(folder_, kProfileName);
}

std::string ProfileFiles::BackupPath() const
{
    return JoinPath(folder_, kBackupName);
}

bool ProfileFiles::IsUsable(const ConfigTree& tree)
{
    std::uint32_t runTimes = 0;
    return tree.GetNumber(kSettingsGroup, Settings::Definition(SettingId::RunTimes).key, runTimes) &&
           runTimes > 0;
}

ProfileFiles::Source ProfileFiles::Load(ConfigTree& tree) const
{
    constexpr auto kFail = ConfigTree::Damage::Fail;
    if (tree.Load(ProfilePath(), false, kFail) && IsUsable(tree))
        return Source::Profile;
    const bool loaded = tree.Load(BackupPath(), false, kFail);
    return loaded && !tree.GroupNames().empty() ? Source::Backup : Source::None;
}

bool ProfileFiles::Save(const ConfigTree& tree, std::string* failure) const
{
    // When the backup cannot be written (a full disk, say) the profile is left as it is: rewriting
    // it then could leave no complete copy at all.
    return SaveTo(tree, BackupPath(), failure) && SaveTo(tree, ProfilePath(), failure);
}

bool ProfileFiles::SaveProfileOnly(const ConfigTree& tree, std::string* failure) const
{
    return SaveTo(tree, ProfilePath(), failure);
}

bool ProfileFiles::SaveTo(const ConfigTree& tree, const std::string& path, std::string* failure)
{
    std::string reason;
    if (tree.Save(path, ConfigTree::FileMode::Private, &reason))
        return true;
    if (failure)
        *failure = path + ": " + reason;
    return false;
}

}  // namespace stillwave
