#include "overlay/DefaultOverlayFiles.h"

#include "platform/Paths.h"
#include "overlay/OverlayFile.h"
#include "overlay/OverlaySet.h"

#include <cstdio>
#include <new>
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

namespace {

// Loads the file; one refused for its size is set aside under a name of its own.
bool LoadOrSetAside(OverlaySet& set, const std::string& path, std::vector<std::string>* refused)
{
    overlay_file::LoadResult result = overlay_file::LoadResult::Unreadable;
    if (set.LoadFile(path, &result))
        return true;
    if (result == overlay_file::LoadResult::TooManyElements) {
        const std::string aside = path + DefaultOverlayFiles::kRefusedSuffix;
        const bool moved = std::rename(path.c_str(), aside.c_str()) == 0;
        if (refused)
            refused->push_back(moved ? aside : path);
    }
    return false;
}

}  // namespace

DefaultOverlayFiles::Source DefaultOverlayFiles::Load(OverlaySet& set,
                                                      std::vector<std::string>* refused) const
{
    if (LoadOrSetAside(set, CurrentPath(), refused))
        return Source::Current;
    return LoadOrSetAside(set, BackupPath(), refused) ? Source::Backup : Source::None;
}

bool DefaultOverlayFiles::Save(const OverlaySet& set, std::string* failure) const
{
    // One text for both files: a large set is made into text once.
    std::string text;
    try {
        text = overlay_file::Text(set);
    } catch (const std::bad_alloc&) {
        if (failure)
            *failure = CurrentPath() + ": Out of memory";
        return false;
    }
    for (const std::string& path : {BackupPath(), CurrentPath()}) {
        std::string reason;
        if (!overlay_file::SaveText(path, text, &reason)) {
            if (failure)
                *failure = path + ": " + reason;
            return false;
        }
    }
    return true;
}

}  // namespace stillwave
