#include "app/ui/EffectsCommands.h"

#include "app/EffectsTargets.h"
#include "app/ui/MainWindow.h"
#include "effects/ui/EffectsEditor.h"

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

void EffectsCommands::Open(EffectsTarget target)
{
    if (!editor_)
        editor_ = new EffectsEditor(tree_, &window_);
    editor_->OpenEffectsEditor(std::move(target));
}

}  // namespace stillwave
