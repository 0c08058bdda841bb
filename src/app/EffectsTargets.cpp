#include "app/EffectsTargets.h"

#include "capture/CaptureController.h"
#include "compose/FramePipeline.h"
#include "delivery/PublisherVariables.h"
#include "effects/EffectChain.h"
#include "frame/DibImage.h"
#include "overlay/OverlaySet.h"

#include <memory>

namespace stillwave {
namespace {

QSize CapturedSize(const CaptureController& capture)
{
    const Rect& rect = capture.CapturedFrame().Rectangle();
    return QSize(static_cast<int>(rect.Width()), static_cast<int>(rect.Height()));
}

}  // namespace

EffectsTarget LiveVideoTarget(CaptureController& capture, FramePipeline& pipeline)
{
    EffectsTarget target;
    target.chain = [&pipeline] { return &pipeline.LiveChain(); };
    target.title = "Live Video";
    target.refresh = [&capture, &pipeline] {
        capture.GrabFrame();
        pipeline.Compose(true);
    };
    target.editSize = [&capture] { return CapturedSize(capture); };
    return target;
}

EffectsTarget OverlayElementTarget(OverlayElement& element, const OverlaySet& set,
                                   CaptureController& capture, FramePipeline& pipeline)
{
    if (!element.chain)
        element.chain = std::make_unique<EffectChain>();
    // The element is reached only after the set says it still holds it.
    OverlayElement* const held = &element;
    const auto live = [held, &set]() -> OverlayElement* {
        return set.Contains(held) ? held : nullptr;
    };
    EffectsTarget target;
    target.chain = [live] {
        OverlayElement* e = live();
        return e ? e->chain.get() : nullptr;
    };
    target.title = std::string(FileNameOf(element.Data.View()));
    target.refresh = [live, &pipeline] {
        if (OverlayElement* e = live())
            e->picture.reset();
        pipeline.Compose(true);
    };
    target.editSize = [live, &capture] {
        const OverlayElement* e = live();
        if (e && e->chain && e->picture)
            return QSize(e->picture->Width(), e->picture->Height());
        return CapturedSize(capture);
    };
    return target;
}

}  // namespace stillwave
