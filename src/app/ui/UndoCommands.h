#pragma once

#include "overlay/OverlayHistory.h"

#include <QObject>

#include <cstdint>

namespace stillwave {

class EffectChain;
class EffectsCommands;
class MainWindow;
class OverlayCommands;
class OverlaySet;

// The merge key of a run of changes made through the control holding the keyboard focus: an
// edit box being typed into, a slider or a spin box. Other controls (buttons, check boxes) give
// 0, so each use of them is a step of its own.
std::uintptr_t FocusMergeKey();

// Edit "Undo" and "Redo": one history of the user's edits to the overlay set (whatever made
// them: the video window, the Properties window, the overlay file commands, the effects editor on
// a picture) and to the live video's effect chain. The commands are enabled while there is
// something to take back or to make again.
class UndoCommands : public QObject {
    Q_OBJECT
public:
    // Everything passed in must outlive this object, which the window owns. `effects` may be
    // null (no effects editor).
    UndoCommands(MainWindow& window, OverlaySet& overlays, EffectChain& liveChain,
                 OverlayCommands& overlayCommands, EffectsCommands* effects);

    // After an edit; see OverlayHistory::Record.
    void Record(std::uintptr_t mergeKey = 0);
    void Undo();
    void Redo();
    OverlayHistory& History() { return history_; }

private:
    void AfterRestore(OverlayHistory::Restored restored);
    void UpdateCommands();

    MainWindow& window_;
    OverlayCommands& overlayCommands_;
    EffectsCommands* effects_;
    OverlayHistory history_;
};

}  // namespace stillwave
