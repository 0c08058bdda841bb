#pragma once

#include <QImage>

namespace stillwave::imageops::detail {

enum class Extreme { Least, Most };

// Replaces red, green and blue of each pixel with their minimum (Least) or maximum (Most) over
// its kernelSize x kernelSize window; alpha stays the pixel's own. The window of pixel (x, y)
// covers offsets -(k/2) .. k-1-(k/2) on both axes, so an even kernel leans up and left; a pixel
// beyond the edge repeats the edge pixel. image is Format_ARGB32; kernelSize is at least 2.
void FilterExtreme(QImage& image, int kernelSize, Extreme extreme);

}  // namespace stillwave::imageops::detail
