#include "app/ui/EffectsCommands.h"

#include "app/EffectsTargets.h"
#include "app/ui/MainWindow.h"
#include "app/ui/UndoCommands.h"
#include "capture/CaptureController.h"
#include "compose/FramePipeline.h"
#include "effects/ui/EffectsEditor.h"

#include <QAction>

namespace stillwave {

EffectsCommands::EffectsCommands(MainWindow& window, ConfigTree& tree, CaptureController& capture,
                                 FramePipeline& pipeline, OverlaySet& overlays)
    : QObject(&window),
      window_(window),
      tree_(tree),
      capture_(capture),
      pipeline_(pipeline),
      overlays_(overlays)
{
    connect(&window_, &MainWindow::EffectsRequested, this, &EffectsCommands::OpenLiveVideo);
    window_.EnableCommand(Command::Effects);
}

EffectsCommands::~EffectsCommands()
{
    // The editor's target reaches the pipeline and the capture parts, which may go before the
    // window does.
    delete editor_.data();
}

void EffectsCommands::OpenLiveVideo()
{
    Open(LiveVideoTarget(capture_, pipeline_));
}

void EffectsCommands::OpenForElement(OverlayElement& element)
{
    Open(OverlayElementTarget(element, overlays_, capture_, pipeline_));
}

std::function<void(OverlayElement&)> EffectsCommands::ElementHook()
{
    return [editors = QPointer<EffectsCommands>(this)](OverlayElement& element) {
        if (editors)
            editors->OpenForElement(element);
    };
}

EffectsEditor* EffectsCommands::Editor() const
{
    return editor_.data();
}

void EffectsCommands::SetEditedHook(std::function<void(std::uintptr_t mergeKey)> edited)
{
    edited_ = std::move(edited);
}

void EffectsCommands::AfterRestore(bool liveChain)
{
    if (editor_)
        editor_->ShowChain();
    if (liveChain) {
        capture_.GrabFrame();
        pipeline_.Compose(true);
    }
}

void EffectsCommands::Open(EffectsTarget target)
{
    if (!editor_) {
        editor_ = new EffectsEditor(tree_, &window_);
        // Undo and Redo work from the editor too, as from the main window.
        for (Command id : {Command::Undo, Command::Redo})
            editor_->addAction(window_.Action(id));
    }
    // Every change the editor makes ends in a refresh of its target: that is where it is kept.
    target.refresh = [refresh = std::move(target.refresh), edits = QPointer<EffectsCommands>(this)] {
        if (refresh)
            refresh();
        if (edits && edits->edited_)
            edits->edited_(FocusMergeKey());
    };
    editor_->OpenEffectsEditor(std::move(target));
}

}  // namespace stillwave
