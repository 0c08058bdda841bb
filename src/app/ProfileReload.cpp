#include "app/ProfileReload.h"

#include "app/ProfileFiles.h"
#include "app/SettingsSaver.h"
#include "capture/CaptureController.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "overlay/DefaultOverlayFiles.h"
#include "overlay/OverlaySet.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>

namespace stillwave {
namespace {

constexpr char kTitle[] = "MainThread";

// What the capture device follows.
std::array<std::uint32_t, 4> CaptureState(const ConfigTree& tree)
{
    const SettingsReader settings(tree);
    return {settings.Switch(SettingId::DriverActive), settings.Has(SettingId::DriverIndex),
            settings.Number(SettingId::DriverIndex), settings.Switch(SettingId::Preview)};
}

}  // namespace

ProfileReload::ProfileReload(std::string programFolder, ConfigTree& tree, OverlaySet& overlays,
                             SettingsSaver& saver, EventLog& log)
    : folder_(std::move(programFolder)), tree_(tree), overlays_(overlays), saver_(saver), log_(log)
{
}

ProfileReload::Outcome ProfileReload::Run()
{
    Outcome outcome;
    ReloadProfile(outcome);
    ReloadOverlays(outcome);
    const bool changed = outcome.profileChanged || outcome.overlaysChanged;
    if (changed || !outcome.failed)
        log_.Post(kTitle, changed ? "Settings Reloaded" : "Settings Reloaded: nothing had changed",
                  "", kSeverityInformation);
    return outcome;
}

void ProfileReload::ReloadProfile(Outcome& outcome)
{
    const ProfileFiles files(folder_);
    ConfigTree loaded;
    loaded.SetFileKey(tree_.FileKey());
    // Only the profile itself: its backup is older than what is in force.
    if (!loaded.Load(files.ProfilePath(), false, ConfigTree::Damage::Fail) ||
        !ProfileFiles::IsUsable(loaded))
        return Fail(outcome, "profile", files.ProfilePath());
    if (saver_.IsLastSaved(loaded))
        return;
    const auto captureBefore = CaptureState(tree_);
    const std::uint32_t runTimes = SettingsReader(tree_).Number(SettingId::RunTimes);
    // One locked replacement: the workers reading the tree see the old settings or the new.
    const std::string text = loaded.Serialize();
    if (!tree_.Parse(text, false, ConfigTree::Damage::Fail)) {
        tree_.Parse(text);  // cannot happen for a text the tree just wrote; never leave it empty
        return Fail(outcome, "profile", files.ProfilePath());
    }
    saver_.MarkProfileSaved();
    // This run counted itself at its start, perhaps after the file was last written.
    Settings settings(tree_);
    if (settings.Number(SettingId::RunTimes) < runTimes)
        settings.SetNumber(SettingId::RunTimes, runTimes);
    outcome.profileChanged = true;
    outcome.captureChanged = CaptureState(tree_) != captureBefore;
}

void ProfileReload::ReloadOverlays(Outcome& outcome)
{
    const DefaultOverlayFiles files(folder_);
    const std::string path = files.CurrentPath();
    std::error_code error;
    // None yet: the program has not saved its set since it started with none.
    if (!std::filesystem::exists(path, error))
        return;
    OverlaySet loaded;
    if (!loaded.LoadFile(path))
        return Fail(outcome, "overlay", path);
    if (saver_.IsLastSaved(loaded))
        return;
    const std::string snapshot = loaded.Snapshot();
    const auto replace = [this, &snapshot] { overlays_.Restore(snapshot); };
    if (replacer_)
        replacer_(replace);
    else
        replace();
    saver_.MarkOverlaysSaved();
    outcome.overlaysChanged = true;
}

void ProfileReload::Fail(Outcome& outcome, const std::string& what, const std::string& path)
{
    outcome.failed = true;
    log_.Post(kTitle,
              "Unable to reload the " + what +
                  ": the file is damaged or cannot be read; the settings in force are kept",
              path, kSeverityWarning);
}

void FollowCaptureSettings(CaptureController& capture, const ConfigTree& tree)
{
    const SettingsReader settings(tree);
    if (!settings.Switch(SettingId::DriverActive)) {
        if (capture.IsConnected())
            capture.Disconnect();
        return;
    }
    if (!settings.Has(SettingId::DriverIndex))
        return;
    const int index = static_cast<int>(settings.Number(SettingId::DriverIndex));
    const int preview = settings.Switch(SettingId::Preview) ? 1 : 0;
    if (capture.IsConnected() && capture.Session().DriverIndex() != index)
        capture.Disconnect();
    if (!capture.IsConnected())
        capture.Connect(index);
    if (capture.IsConnected() && capture.PreviewMode() != preview)
        capture.SetPreviewMode(preview);
}

}  // namespace stillwave
