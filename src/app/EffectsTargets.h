#pragma once

#include "effects/EffectsTarget.h"

namespace stillwave {

class CaptureController;
class FramePipeline;
class OverlayElement;
class OverlaySet;

// The effects editor's two kinds of target. Both end a refresh with a forced composition, and
// both size "%width" and "%height" by the captured frame unless said otherwise below. Everything
// passed in must outlive the target.

// The live-video chain, titled "Live Video": a refresh asks the capture session for a new frame
// (run through the chain as it arrives) before composing.
EffectsTarget LiveVideoTarget(CaptureController& capture, FramePipeline& pipeline);

// A picture overlay's chain, created empty when the element has none, titled by the picture's
// file name without its folders. A refresh drops the element's prepared picture, so the next
// composition makes it again through the chain (from the decoded file, which is read again only
// when it changed). While the element has a chain and a prepared picture, that picture's size
// is the edit size. Once the element has left `set` the target has no chain and a refresh only
// composes.
EffectsTarget OverlayElementTarget(OverlayElement& element, const OverlaySet& set,
                                   CaptureController& capture, FramePipeline& pipeline);

}  // namespace stillwave
