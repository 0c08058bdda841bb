#pragma once

#include "overlay/DateTimeText.h"
#include "platform/Rect.h"

namespace stillwave {

class EventLog;
class FrameSurface;
class OverlayElement;
class OverlaySet;

// What the drawing pass needs from outside: where failures are posted (may be null) and the
// clock time and date elements read (the system clock when empty).
struct OverlayDrawContext {
    EventLog* log = nullptr;
    ClockSource clock;
};

// The drawing pass over a composed frame: stores `frame` as the set's frame rectangle, then for
// every element from bottom to top rescales its box to the frame and draws it. With `editMarks`
// empty texts and pictures that could not be prepared show as dotted outlines. Fails only for a
// target without a bitmap.
bool DrawOverlay(OverlaySet& set, FrameSurface& target, const Rect& frame, bool editMarks,
                 const OverlayDrawContext& context = {});

// Draws one element. Time and date elements write the text they show into Data. False for a
// target without a bitmap or an element type that draws nothing.
bool DrawElement(OverlayElement& element, FrameSurface& target, const Rect& frame,
                 bool editMarks, const OverlayDrawContext& context = {});

// Grows the box of a text, time or date element so that Data fits it: 16 pixels wider and 4
// higher than the measured text, spread evenly on both sides. The box never shrinks; an empty
// text and other kinds leave it alone. True when the box changed.
bool FitText(OverlayElement& element);

}  // namespace stillwave
