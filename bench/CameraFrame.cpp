/*
 * Paints a gradient picture row by row, drawing one random number per pixel from a generator
 * seeded alike on each call, so equal sizes give equal pixels.
 */
#include "CameraFrame.h"

#include <algorithm>
#include <random>

namespace stillwave::bench {

QImage CameraFrame(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    std::mt19937 noise(11);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // One value from -12 to 12 shifts all three channels; 250 + 12 is clamped to 255.
            const int grain = static_cast<int>(noise() % 25) - 12;
            const auto channel = [grain](int value) { return std::clamp(value + grain, 0, 255); };
            row[x] = qRgb(channel(x * 255 / width), channel(y * 255 / height),
                          channel(((x + y) * 255 / (width + height) + (x / 40) * 17) % 256));
        }
    }
    return image;
}

}  // namespace stillwave::bench
