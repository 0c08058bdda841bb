#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace stillwave {

class CaptureController;
class ConfigTree;
class EffectsEditor;
class FramePipeline;
class MainWindow;
class OverlayElement;
class OverlaySet;
struct EffectsTarget;

// Opens the one effects editor on the live video (Video, "Effects") or on a picture overlay's
// chain (the overlay properties' "Image Effects"). The editor is made on first use and kept.
class EffectsCommands : public QObject {
    Q_OBJECT
public:
    // Everything passed in must outlive this object, which the window owns.
    EffectsCommands(MainWindow& window, ConfigTree& tree, CaptureController& capture,
                    FramePipeline& pipeline, OverlaySet& overlays);
    ~EffectsCommands() override;

    void OpenLiveVideo();
    void OpenForElement(OverlayElement& element);
    // What the overlay properties' "Image Effects" button calls.
    std::function<void(OverlayElement&)> ElementHook();

    EffectsEditor* Editor() const;  // null until first opened

private:
    void Open(EffectsTarget target);

    MainWindow& window_;
    ConfigTree& tree_;
    CaptureController& capture_;
    FramePipeline& pipeline_;
    OverlaySet& overlays_;
    QPointer<EffectsEditor> editor_;
};

}  // namespace stillwave
