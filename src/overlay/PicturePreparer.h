#pragma once

#include "platform/Rect.h"

namespace stillwave {

class EventLog;
class FrameSurface;
class OverlayElement;

// Pictures and watermarks: the element keeps a prepared picture (decoded, passed through its
// effect chain, scaled to its drawing size, with the key colour and tolerances it was made with)
// and each frame only blits or blends it. The picture is made again only when the element no
// longer matches it. Only the part of the scaled picture that lies on the surface is kept, so a
// prepared picture is never larger than the frame it is drawn on.

// Whether the element's picture must be prepared (again) for drawing in `box` on a surface whose
// extent is `bounds`. While there is no prepared picture and the last attempt failed to load the
// file Data names: only once that file has changed (appeared, vanished, been rewritten, replaced
// or given other permissions). Otherwise when:
//  - a prepared picture's transparent flag differs from IMAGE_TRANSPARENT;
//  - IMAGE_REAL_SIZE differs from the F1 copy taken at the last load attempt;
//  - Data differs, ignoring case, from the loaded file name;
//  - there is no prepared picture, the file (or folder) named by Data exists, and some of the
//    drawing would lie on the surface;
//  - the drawing size (the box's, or under IMAGE_REAL_SIZE the loaded picture's own) or the part
//    of the drawing on the surface differs from what the prepared picture was made for (an
//    emptied picture has size 0, so it is made again);
//  - the prepared picture's key colour or tolerances differ from the element's.
bool NeedsPreparing(const OverlayElement& element, const Rect& box, const Rect& bounds);

// Replaces the prepared picture by one made from Data for drawing in `box` on `target`. The file
// is read and decoded only when the element holds no decoded copy of it with the stamp it has
// now; otherwise that copy goes through the element's effect chain again. A name
// without a known picture type (a folder, for one) leaves the element without a picture and says
// nothing; a file that cannot be loaded posts the loader's text as an "Image" error to `log` (may
// be null) and is remembered with its stamp. No picture is made when none of the drawing lies on
// the target, or when the drawing or its part on the target is larger than pictures ever are.
// False when no picture was made.
bool PreparePicture(OverlayElement& element, const Rect& box, const FrameSurface& target,
                    EventLog* log);

// The whole picture step of one frame: prepare when needed, fill the background under
// OPT_BACKGROUND, then draw the picture as if placed at the box's top-left corner and cut to the
// box (cached, or blended when translucent); without a picture and with edit marks, a red dotted
// outline.
void DrawPictureElement(OverlayElement& element, FrameSurface& target, bool editMarks,
                        EventLog* log);

}  // namespace stillwave
