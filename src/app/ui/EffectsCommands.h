#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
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

    // Called after every change the editor makes to a chain (see OverlayEditor::Hooks::edited).
    void SetEditedHook(std::function<void(std::uintptr_t mergeKey)> edited);
    // A chain was given back an earlier state (undo, redo): the editor shows it again, and lets go
    // of an element that is gone; with `liveChain` the live video is grabbed and composed again.
    void AfterRestore(bool liveChain);

private:
    void Open(EffectsTarget target);

    MainWindow& window_;
    ConfigTree& tree_;
    CaptureController& capture_;
    FramePipeline& pipeline_;
    OverlaySet& overlays_;
    QPointer<EffectsEditor> editor_;
    std::function<void(std::uintptr_t mergeKey)> edited_;
};

}  // namespace stillwave
