#pragma once

#include <QImage>

namespace stillwave {

// The picture as one 0xAARRGGBB word per pixel, for encoders that feed rows to a library:
// Format_ARGB32 and Format_RGB32 (whose alpha byte is always 0xFF) are shared as they are,
// anything else is converted to Format_ARGB32. Null when the conversion runs out of memory.
QImage AsArgbWords(const QImage& image);

// True when some pixel of an (A)RGB32 picture is not fully opaque.
bool HasTranslucentPixels(const QImage& image);

}  // namespace stillwave
