#pragma once

#include "platform/Rect.h"

namespace stillwave {

class EventLog;
class FrameSurface;
class OverlayElement;

// Pictures and watermarks: the element keeps a prepared picture (decoded, passed through its
// effect chain, scaled to its drawing size, with the key colour and tolerances it was made with)
// and each frame only blits or blends it. The picture is made again only when the element no
// longer matches it.

// Whether the element's picture must be prepared (again) for drawing in `box`:
//  - a prepared picture's transparent flag differs from IMAGE_TRANSPARENT;
//  - IMAGE_REAL_SIZE differs from the F1 copy taken at the last load attempt;
//  - there is no prepared picture and the file (or folder) named by Data exists;
//  - the prepared picture's size differs from the box's (an emptied picture has size 0);
//  - Data differs, ignoring case, from the loaded file name;
//  - the prepared picture's key colour or tolerances differ from the element's.
bool NeedsPreparing(const OverlayElement& element, const Rect& box);

// Replaces the prepared picture by one made from Data. A name without a known picture type (a
// folder, for one) leaves the element without a picture and says nothing; a file that cannot be
// loaded posts the loader's text as an "Image" error to `log` (may be null). False when no
// picture was made.
bool PreparePicture(OverlayElement& element, const Rect& box, const FrameSurface& target,
                    EventLog* log);

// The whole picture step of one frame: prepare when needed, fill the background under
// OPT_BACKGROUND, then draw the picture at the box's top-left corner (cached, or blended when
// translucent); without a picture and with edit marks, a red dotted outline.
void DrawPictureElement(OverlayElement& element, FrameSurface& target, bool editMarks,
                        EventLog* log);

}  // namespace stillwave
