#pragma once

#include <functional>
#include <string>

namespace stillwave {

class CaptureController;
class ConfigTree;
class EventLog;
class OverlaySet;
class SettingsSaver;

// Takes into a running program what another process wrote to the profile and the overlay set
// on disk (the settings command line), without a restart. Each file is read whole into a scratch
// copy first: a damaged or unreadable one leaves what is in force untouched and says so in the
// event log. A file that still holds what the saver last wrote there is left alone, so a reload
// that finds nothing new keeps changes made since that save. What was reloaded counts as saved,
// so the saver never writes the state from before the reload over it. User-interface thread only.
class ProfileReload {
public:
    struct Outcome {
        bool profileChanged = false;
        bool overlaysChanged = false;
        // "DriverActive", "DriverIndex" or "Preview" differ from before: the device follows
        // through FollowCaptureSettings.
        bool captureChanged = false;
        bool failed = false;  // a file could not be read; it was posted to the event log
    };
    // Runs `replace`, which replaces the overlay set; a caller whose windows hold elements of
    // the set lets go of them before and refreshes after.
    using OverlayReplacer = std::function<void(const std::function<void()>& replace)>;

    ProfileReload(std::string programFolder, ConfigTree& tree, OverlaySet& overlays,
                  SettingsSaver& saver, EventLog& log);

    void SetOverlayReplacer(OverlayReplacer replacer) { replacer_ = std::move(replacer); }

    Outcome Run();

private:
    void ReloadProfile(Outcome& outcome);
    void ReloadOverlays(Outcome& outcome);
    void Fail(Outcome& outcome, const std::string& what, const std::string& path);

    std::string folder_;
    ConfigTree& tree_;
    OverlaySet& overlays_;
    SettingsSaver& saver_;
    EventLog& log_;
    OverlayReplacer replacer_;
};

// Connects, reconnects or disconnects the capture device and sets its preview mode as
// "DriverActive", "DriverIndex" and "Preview" now say.
void FollowCaptureSettings(CaptureController& capture, const ConfigTree& tree);

}  // namespace stillwave
