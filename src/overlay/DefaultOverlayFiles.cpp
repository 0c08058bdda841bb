#include "overlay/DefaultOverlayFiles.h"

#include "platform/Paths.h"
#include "overlay/OverlaySet.h"

#include <utility>

namespace stillwave {

DefaultOverlayFiles::DefaultOverlayFiles(std::string programFolder)
    : folder_(std::move(programFolder))
{
}

std::string DefaultOverlayFiles::CurrentPath() const
{
    return JoinPath(folder_, kCurrentName);
}

std::string DefaultOverlayFiles::BackupPath() const
{
    return JoinPath(folder_, kBackupName);
}

DefaultOverlayFiles::Source DefaultOverlayFiles::Load(OverlaySet& set) const
{
    if (set.LoadFile(CurrentPath()))
        return Source::Current;
    return set.LoadFile(BackupPath()) ? Source::Backup : Source::None;
}

bool DefaultOverlayFiles::Save(const OverlaySet& set, std::string* failure) const
{
    for (const std::string& path : {BackupPath(), CurrentPath()}) {
        std::string reason;
        if (!set.SaveFile(path, &reason)) {
            if (failure)
                *failure = path + ": " + reason;
            return false;
        }
    }
    return true;
}

}  // namespace stillwave
