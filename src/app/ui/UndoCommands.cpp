/*
 * Connects the edit history to the window's commands and to the editors. An edit arrives through a
 * hook with its merge key and goes into the history; Undo and Redo go the other way, restoring
 * from the history and then letting the editors catch up. Restores, and edits for which the
 * history's Record returns true, finish by bringing the commands' enabled state in line.
 */
#include "app/ui/UndoCommands.h"

#include "app/ui/EffectsCommands.h"
#include "app/ui/MainWindow.h"
#include "app/ui/OverlayCommands.h"
#include "overlay/ui/PropertiesWindow.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace stillwave {

std::uintptr_t FocusMergeKey()
{
    // The widget's address serves only as an identity and is not turned back into a pointer here.
    // Without a focus widget each cast gives null, so the key is 0.
    QWidget* focus = QApplication::focusWidget();
    const bool runs = qobject_cast<QLineEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus) ||
                      qobject_cast<QTextEdit*>(focus) || qobject_cast<QAbstractSlider*>(focus) ||
                      qobject_cast<QAbstractSpinBox*>(focus);
    return runs ? reinterpret_cast<std::uintptr_t>(focus) : 0;
}

UndoCommands::UndoCommands(MainWindow& window, OverlaySet& overlays, EffectChain& liveChain,
                           OverlayCommands& overlayCommands, EffectsCommands* effects)
    : QObject(&window),
      window_(window),
      overlayCommands_(overlayCommands),
      effects_(effects),
      history_(overlays, &liveChain)
{
    connect(&window_, &MainWindow::UndoRequested, this, &UndoCommands::Undo);
    connect(&window_, &MainWindow::RedoRequested, this, &UndoCommands::Redo);
    overlayCommands_.SetEditedHook([this](std::uintptr_t mergeKey) { Record(mergeKey); });
    // The keys work from the Properties window too (an edit box there keeps its own undo).
    if (QWidget* properties = overlayCommands_.Properties()) {
        // The window's own actions are shared rather than copied, so UpdateCommands governs them
        // in both windows.
        for (Command id : {Command::Undo, Command::Redo})
            properties->addAction(window_.Action(id));
    }
    if (effects_)
        effects_->SetEditedHook([this](std::uintptr_t mergeKey) { Record(mergeKey); });
    UpdateCommands();
}

void UndoCommands::Record(std::uintptr_t mergeKey)
{
    if (history_.Record(mergeKey))
        UpdateCommands();
}

void UndoCommands::Undo()
{
    AfterRestore(history_.Undo());
}

void UndoCommands::Redo()
{
    AfterRestore(history_.Redo());
}

void UndoCommands::AfterRestore(OverlayHistory::Restored restored)
{
    if (restored.overlay)
        overlayCommands_.AfterRestore();
    // The effects editor hears of restores beyond those of the live chain, as it may be editing a
    // picture; the flag tells it whether the live chain changed.
    if (effects_ && restored.Any())
        effects_->AfterRestore(restored.liveChain);
    UpdateCommands();
}

void UndoCommands::UpdateCommands()
{
    window_.EnableCommand(Command::Undo, history_.CanUndo());
    window_.EnableCommand(Command::Redo, history_.CanRedo());
}

}  // namespace stillwave
