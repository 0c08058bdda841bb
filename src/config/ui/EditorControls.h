#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>

class QSlider;
class QWidget;

namespace stillwave {

// The editors' sliders: arrow keys move by 1, page keys by 10, Home to the minimum, End to
// `endValue` (not necessarily the maximum); the thumb is tracked. `moved` hears every change of
// the value; `committed` hears the value at the end of each move: at once for a key or a click,
// on release for a dragged thumb. Values set by the program with signals blocked reach neither.
void ApplySliderRules(QSlider& slider, int endValue, std::function<void(int)> moved,
                      std::function<void(int)> committed);

// Shows a modeless editor: at its stored place when `restored` is true, else beside its parent
// when the parent's screen has room (so the picture it edits stays in sight), else centred over
// the parent (or the primary screen); then raises and activates it.
void ShowEditorWindow(QWidget& window, bool restored);

// Where a window of `frame` size goes beside `anchor` wholly inside `screen`: to its right,
// else to its left, else below, else above, its other side lined up with the anchor's as far as
// the screen allows. None when no side has room.
std::optional<QPoint> BesidePosition(const QRect& anchor, QSize frame, const QRect& screen);

}  // namespace stillwave
