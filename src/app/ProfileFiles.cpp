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
    return tree.GetNumber(kSettingsGroup, Settings::Definition(SettingId::RunTimes).key, runTimes);
}

ProfileFiles::Source ProfileFiles::Load(ConfigTree& tree) const
{
    if (tree.Load(ProfilePath()) && IsUsable(tree))
        return Source::Profile;
    const bool loaded = tree.Load(BackupPath());
    return loaded && !tree.GroupNames().empty() ? Source::Backup : Source::None;
}

bool ProfileFiles::Save(const ConfigTree& tree) const
{
    // When the backup cannot be written (a full disk, say) the profile is left as it is: rewriting
    // it then could leave no complete copy at all.
    if (!tree.Save(BackupPath(), ConfigTree::FileMode::Private))
        return false;
    return tree.Save(ProfilePath(), ConfigTree::FileMode::Private);
}

bool ProfileFiles::SaveProfileOnly(const ConfigTree& tree) const
{
    return tree.Save(ProfilePath(), ConfigTree::FileMode::Private);
}

}  // namespace stillwave
