#include "compose/MotionSwitch.h"

#include "capture/CaptureController.h"
#include "compose/MotionDetector.h"
#include "config/Settings.h"

namespace stillwave {

MotionSwitch::MotionSwitch(ConfigTree& tree, CaptureController& capture,
                           MotionDetector& detector)
    : tree_(tree), capture_(capture), detector_(detector)
{
}

bool MotionSwitch::IsEnabled() const
{
    return SettingsReader(tree_).Switch(SettingId::MotionEnabled);
}

void MotionSwitch::SetEnabled(bool enabled)
{
    const bool wasEnabled = IsEnabled();
    Settings(tree_).SetNumber(SettingId::MotionEnabled, enabled ? 1 : 0);
    if (enabled) {
        // With preview on, or detection already on, the thread runs already; otherwise the
        // preview mode is applied again, which now starts it at "PreviewFrameRate".
        if (!wasEnabled && capture_.IsConnected() && capture_.PreviewMode() != 1)
            capture_.SetPreviewMode(0);
    } else {
        detector_.ResetMotion();
        // Mode 0 without detection: stores "Preview" 0, stops the thread, grabs one frame.
        capture_.SetPreviewMode(0);
    }
    Q_EMIT EnabledChanged(enabled);
}

}  // namespace stillwave
