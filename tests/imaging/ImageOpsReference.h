#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <vector>

#include "imaging/ImageOps.h"

// Plain per-pixel versions of the picture operations, the reference the library's fast paths are
// held to. Same arguments and the same refusals as imaging/ImageOps.h.
namespace stillwave::imageops::reference {

bool Mirror(QImage& image);
bool Flip(QImage& image);
bool Grayscale(QImage& image);
bool Rotate(QImage& image, double angleDegrees);
bool Negative(QImage& image);
bool Resample(QImage& image, int newWidth, int newHeight);
bool Dither(QImage& image, DitherMethod method);
bool Crop(QImage& image, int left, int top, int right, int bottom);
bool Noise(QImage& image, int level, std::uint32_t seed = 1);
bool Gamma(QImage& image, double gamma);
bool Shift(QImage& image, int red, int green, int blue);
bool Threshold(QImage& image, int level);
bool Colorize(QImage& image, int hue, int saturation);
bool Lighten(QImage& image, int level, int contrast);

// The k x k window of every pixel, sorted per channel; `pick` chooses the result from it.
QImage WindowReference(const QImage& source, int k, const std::function<int(std::vector<int>&)>& pick);
QImage MedianReference(const QImage& source, int k);
QImage ErodeReference(const QImage& source, int k);
QImage DilateReference(const QImage& source, int k);

}  // namespace stillwave::imageops::reference
