#pragma once

#include "app/ProfileFiles.h"
#include "overlay/DefaultOverlayFiles.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace stillwave {

class ConfigTree;
class EventLog;
class OverlaySet;

// Keeps the profile and the overlay set on disk while the program runs, not only at exit: a
// check every few seconds saves whichever of the two changed since it was last written (each
// backup first, each file replaced whole), so a kill or a power cut loses at most those seconds.
// A failed save is posted to the event log with the file and the reason; each distinct failure
// once until a save succeeds, however the failures alternate (a full disk fails both files
// every check); the next check tries again. User-interface thread only.
class SettingsSaver {
public:
    SettingsSaver(const std::string& programFolder, ConfigTree& tree, OverlaySet& overlays,
                  EventLog& log);

    // Stores into the tree what is kept elsewhere while the program runs (the live-video effect
    // chain, say); called before every check and save.
    void SetPrepare(std::function<void()> prepare) { prepare_ = std::move(prepare); }

    // Saves what changed since the last successful save. True when nothing failed.
    bool SaveChanged();
    // Saves both, changed or not (shutdown). True when both were written.
    bool SaveAll();

    // For a reload: whether what a file holds is what this saver last wrote there, so nothing
    // else has changed it since.
    bool IsLastSaved(const ConfigTree& tree) const;
    bool IsLastSaved(const OverlaySet& set) const;
    // The tree (the set) was just reloaded from its file: it counts as saved, so the next check
    // writes it only for what changes from now on, never the state from before the reload.
    void MarkProfileSaved();
    void MarkOverlaysSaved();

    // The last failure as "<file>: <reason>"; empty after a save that succeeded.
    const std::string& LastFailure() const { return failure_; }
    // How many times the overlay set was made into file text: once per write of its files. A
    // check that finds the set unchanged makes none, however large the set.
    std::uint64_t OverlayTextsBuilt() const { return overlayTextsBuilt_; }

private:
    bool Save(bool force);
    bool SaveOverlays(bool force);
    bool SaveProfile(bool force);
    // Writes through `save` when `text` differs from `saved` (or when forced), then remembers it.
    bool SaveText(std::string text, std::string& saved, bool force,
                  const std::function<bool(std::string*)>& save);
    void Fail(const std::string& failure);

    ProfileFiles profile_;
    DefaultOverlayFiles overlayFiles_;
    ConfigTree& tree_;
    OverlaySet& overlays_;
    EventLog& log_;
    std::function<void()> prepare_;
    std::string savedProfile_;   // configuration text last written, before the cipher
    std::string savedOverlays_;  // digest of the overlay set last written
    std::uint64_t overlayTextsBuilt_ = 0;
    std::string failure_;
    std::set<std::string> posted_;  // the failures posted since the last save that succeeded
};

}  // namespace stillwave
