/*
 * Writes the profile and the overlay set to disk when they differ from what was last written. For
 * each it remembers a form to compare with: the whole serialized text for the profile, a digest
 * for the overlays. Both pass through SaveText, which updates that memory after a successful
 * write, so a failed one is tried again at the next call.
 */
#include "app/SettingsSaver.h"

#include "config/ConfigTree.h"
#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "overlay/OverlayFile.h"
#include "overlay/OverlaySet.h"

namespace stillwave {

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
    // Empty means nothing was saved or marked yet, and then no tree counts as the last saved one.
    return !savedProfile_.empty() && tree.Serialize() == savedProfile_;
}

bool SettingsSaver::IsLastSaved(const OverlaySet& set) const
{
    return !savedOverlays_.empty() && overlay_file::ContentDigest(set) == savedOverlays_;
}

void SettingsSaver::MarkProfileSaved()
{
    savedProfile_ = tree_.Serialize();
}

void SettingsSaver::MarkOverlaysSaved()
{
    savedOverlays_ = overlay_file::ContentDigest(overlays_);
}

bool SettingsSaver::Save(bool force)
{
    // Has to run before the comparisons below, or what it stores in the tree would be missed by
    // this check.
    if (prepare_)
        prepare_();
    // Both are tried even when the first fails: they live in different files.
    const bool overlaysSaved = SaveOverlays(force);
    const bool profileSaved = SaveProfile(force);
    // One success is not enough: while either file fails, the posted failures stay remembered and
    // are not logged again.
    if (overlaysSaved && profileSaved) {
        failure_.clear();
        posted_.clear();
    }
    return overlaysSaved && profileSaved;
}

bool SettingsSaver::SaveOverlays(bool force)
{
    // Compared by digest, so a check that finds nothing changed builds no text.
    return SaveText(overlay_file::ContentDigest(overlays_), savedOverlays_, force,
                    [this](std::string* failure) {
                        // Counted before the write, so a failed attempt counts too.
                        ++overlayTextsBuilt_;
                        return overlayFiles_.Save(overlays_, failure);
                    });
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
    // insert reports false for a text already in the set; LastFailure is updated even then.
    if (!posted_.insert(failure).second)
        return;
    log_.Post("MainThread", "Unable to save the settings", failure, kSeverityError);
}

}  // namespace stillwave
