#pragma once

#include <QImage>

#include <cstdint>

// The seventeen picture operations behind the effects. Each takes the picture (32-bit ARGB, as
// Picture::Image() holds it; another format is converted first) and its parameters, changes the
// picture in place and returns true. A null picture or a parameter outside the stated range is
// refused: the call returns false and the picture is left exactly as it was. Alpha is carried
// through unchanged by every colour operation. None of them reads a setting.
namespace stillwave::imageops {

// Left and right swap.
bool Mirror(QImage& image);
// Top and bottom swap.
bool Flip(QImage& image);
bool Grayscale(QImage& image);
// Turns the picture clockwise (as seen on screen) by `angleDegrees`; the result is the bounding
// box of the turned picture, and the corners it uncovers are transparent black (0x00000000).
// Multiples of 90 degrees are exact pixel moves; other angles sample the nearest source pixel.
bool Rotate(QImage& image, double angleDegrees);
bool Negative(QImage& image);
// Nearest-neighbour resize to newWidth x newHeight (each at least 1).
bool Resample(QImage& image, int newWidth, int newHeight);

enum class DitherMethod { ErrorDiffusion = 0, Ordered = 1 };
// Two levels per pixel, opaque black or white by brightness (alpha kept).
bool Dither(QImage& image, DitherMethod method);

// Keeps columns left..right-1 and rows top..bottom-1; the rectangle must be non-empty and lie
// inside the picture.
bool Crop(QImage& image, int left, int top, int right, int bottom);

// Level 0..1000; the same seed gives the same picture.
bool Noise(QImage& image, int level, std::uint32_t seed = 1);
// Median over a kernelSize x kernelSize window (1..8; 1 leaves the picture unchanged).
bool Median(QImage& image, int kernelSize);
// gamma > 0 (1 leaves the picture unchanged, larger values lighten).
bool Gamma(QImage& image, double gamma);
// Adds the amounts (-255..255) to the channels, clamped to 0..255.
bool Shift(QImage& image, int red, int green, int blue);
// Level 0..255: opaque white where brightness >= level, else opaque black (alpha kept).
bool Threshold(QImage& image, int level);
// Hue and saturation 0..255 replace the pixel's own; its lightness stays.
bool Colorize(QImage& image, int hue, int saturation);
// Level -255..255 is added to every channel after contrast 0..255 (128 = unchanged) has
// stretched the channel about mid-grey.
bool Lighten(QImage& image, int level, int contrast);
// Per-channel minimum (Erode) or maximum (Dilate) over a kernelSize x kernelSize window
// (1..20; 1 leaves the picture unchanged).
bool Erode(QImage& image, int kernelSize);
bool Dilate(QImage& image, int kernelSize);

}  // namespace stillwave::imageops
