#pragma once

// What several benchmarks share: a GUI application for text, a fixed clock and the typical
// overlay set (two texts with shadow, a time, a date, a keyed picture and a 75 % watermark).
#include "overlay/OverlayRenderer.h"

#include <QTemporaryDir>

#include <string>

namespace stillwave {

class OverlaySet;

namespace bench {

void EnsureGuiApplication();
OverlayDrawContext FixedClock();
// A 320 x 240 photo-like picture with a magenta key area, written into the folder.
std::string WritePicture(const QTemporaryDir& dir);
void BuildTypicalSet(OverlaySet& set, const std::string& picture);

}  // namespace bench
}  // namespace stillwave
