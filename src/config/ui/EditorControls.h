#pragma once

#include <functional>

class QSlider;
class QWidget;

namespace stillwave {

// The editors' sliders: arrow keys move by 1, page keys by 10, Home to the minimum, End to
// `endValue` (not necessarily the maximum); the thumb is tracked. `moved` hears every change of
// the value; `committed` hears the value at the end of each move: at once for a key or a click,
// on release for a dragged thumb. Values set by the program with signals blocked reach neither.
void ApplySliderRules(QSlider& slider, int endValue, std::function<void(int)> moved,
                      std::function<void(int)> committed);

// Shows a modeless editor: at its stored place when `restored` is true, else centred over its
// parent (or the primary screen); then raises and activates it.
void ShowEditorWindow(QWidget& window, bool restored);

}  // namespace stillwave
