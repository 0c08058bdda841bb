#pragma once

#include "frame/FrameSurface.h"
#include "platform/Rect.h"

namespace stillwave {

class OverlayElement;

// Where a text, time, date, clock or calendar element draws for one frame: straight onto the
// frame in its box, or, when the element is translucent, into a layer that is then blended onto
// the frame. The layer covers only the part of the box that lies on the frame (what lies outside
// could never show), and the box is given in the layer's coordinates.
//
// A layer without OPT_BACKGROUND starts black and is keyed on black when blended, so pure black
// drawing in it vanishes with the cleared background.
class ElementCanvas {
public:
    // Chooses the surface and clears the background: the box is filled with the element's
    // background colour under OPT_BACKGROUND, otherwise a layer is filled black. False when
    // nothing of a translucent element lies on the frame or its layer cannot be made; the
    // element is then skipped.
    bool Begin(FrameSurface& target, const OverlayElement& element);
    FrameSurface& Surface() { return layered_ ? layer_ : *target_; }
    const Rect& Box() const { return box_; }
    bool Layered() const { return layered_; }
    // Blends a layer onto the frame; nothing when drawing straight.
    void Finish(const OverlayElement& element);

private:
    FrameSurface* target_ = nullptr;
    FrameSurface layer_;
    Rect box_;       // the element's box on Surface()
    Rect visible_;   // the layer's place on the frame
    bool layered_ = false;
};

}  // namespace stillwave
