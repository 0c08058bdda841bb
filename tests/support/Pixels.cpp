#include "support/Pixels.h"

namespace stillwave::test {

std::vector<QRgb> PixelsOf(const QImage& image)
{
    std::vector<QRgb> pixels;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            pixels.push_back(image.pixel(x, y));
    }
    return pixels;
}

}  // namespace stillwave::test
