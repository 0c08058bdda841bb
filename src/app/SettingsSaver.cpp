#include "app/SettingsSaver.h"

#include "config/ConfigTree.h"
#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "overlay/OverlayElement.h"
#include "overlay/OverlayFile.h"
#include "overlay/OverlaySet.h"

namespace stillwave {

namespace {

// The overlay set as it would be saved, less what drawing rewrites by itself: time and date
// elements put the text they show into Data every frame, which is no edit of the user's and
// must not make the files be written every few seconds.
std::string OverlayText(const OverlaySet& set)
{
    ConfigTree tree;
    overlay_file::WriteTree(set, tree);
    for (const std::string& name : tree.GroupNames()) {
        std::uint32_t type = 0;
        ConfigGroup* group = tree.FindGroup(name);
        if (tree.GetNumber(group, "Type", type) &&
            (type == static_cast<std::uint32_t>(ElementType::Time) ||
             type == static_cast<std::uint32_t>(ElementType::Date)))
            tree.SetString(group, "Data", "");
    }
    return tree.Serialize();
}

}  // namespace

SettingsSaver::SettingsSaver(const std::string& programFolder, ConfigTree& tree,
                             OverlaySet& overlays, EventLog& log)
    : profile_(programFolder), overlayFiles_(programFolder), tree_(tree), overlays_(overlays),
      log_(log)
{
}

bool SettingsSaver::SaveChanged()
{
    return Save(false);
}

bool SettingsSaver::SaveAll()
{
    return Save(true);
}

bool SettingsSaver::IsLastSaved(const ConfigTree& tree) const
{
    return !savedProfile_.empty() && tree.Serialize() == savedProfile_;
}

bool SettingsSaver::IsLastSaved(const OverlaySet& set) const
{
    return !savedOverlays_.empty() && OverlayText(set) == savedOverlays_;
}

void SettingsSaver::MarkProfileSaved()
{
    savedProfile_ = tree_.Serialize();
}

void SettingsSaver::MarkOverlaysSaved()
{
    savedOverlays_ = OverlayText(overlays_);
}

bool SettingsSaver::Save(bool force)
{
    if (prepare_)
        prepare_();
    // Both are tried even when the first fails: they live in different files.
    const bool overlaysSaved = SaveOverlays(force);
    const bool profileSaved = SaveProfile(force);
    if (overlaysSaved && profileSaved) {
        failure_.clear();
        posted_.clear();
    }
    return overlaysSaved && profileSaved;
}

bool SettingsSaver::SaveOverlays(bool force)
{
    return SaveText(OverlayText(overlays_), savedOverlays_, force,
                    [this](std::string* failure) { return overlayFiles_.Save(overlays_, failure); });
}

bool SettingsSaver::SaveProfile(bool force)
{
    return SaveText(tree_.Serialize(), savedProfile_, force,
                    [this](std::string* failure) { return profile_.Save(tree_, failure); });
}

bool SettingsSaver::SaveText(std::string text, std::string& saved, bool force,
                             const std::function<bool(std::string*)>& save)
{
    if (!force && text == saved)
        return true;
    std::string failure;
    if (!save(&failure)) {
        Fail(failure);
        return false;
    }
    saved = std::move(text);
    return true;
}

void SettingsSaver::Fail(const std::string& failure)
{
    failure_ = failure;
    if (failure == posted_)
        return;
    posted_ = failure;
    log_.Post("MainThread", "Unable to save the settings", failure, kSeverityError);
}

}  // namespace stillwave
