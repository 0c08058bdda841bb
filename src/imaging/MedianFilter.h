#pragma once

#include <QImage>

namespace stillwave::imageops::detail {

// A window holds at most 64 samples, so every count fits a byte with room to spare.
inline constexpr int kLargestMedianKernel = 8;

// Writes to target the per-channel median of each kernelSize x kernelSize window of source, in
// time per pixel that does not grow with the kernel's area. source and target are Format_ARGB32
// pictures of the same size; kernelSize is 1..kLargestMedianKernel.
//
// The window of pixel (x, y) covers offsets -(k/2) .. k-1-(k/2) on both axes, so an even kernel
// leans up and left; a pixel beyond the edge repeats the edge pixel. Each of red, green and blue
// becomes the entry at sorted index (k*k - 1) / 2 of its window (the lower median when k is
// even); alpha is the centre pixel's own.
void FilterMedian(const QImage& source, QImage& target, int kernelSize);

// The same for kernelSize 3, in place and faster: comparisons instead of histograms.
void FilterMedianOfNine(QImage& image);

}  // namespace stillwave::imageops::detail
