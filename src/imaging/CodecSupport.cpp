#include "imaging/CodecSupport.h"

#include "imaging/ImageCodec.h"

#include <utility>

namespace stillwave {

bool NewPicture(std::int64_t width, std::int64_t height, QImage& out, std::string& error)
{
    if (!CheckImageSize(width, height, error))
        return false;
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
    if (image.isNull()) {
        error = "Out of memory";
        return false;
    }
    out = std::move(image);
    return true;
}

bool KeepAlphaUnlessAllClear(QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) != 0)
                return true;
        }
    }
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] |= 0xFF000000u;
    }
    return false;
}

bool IsOpaque(const QImage& image)
{
    const QImage pixels = ToArgb32(image);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            if (qAlpha(row[x]) != 255)
                return false;
        }
    }
    return true;
}

QImage ToArgb32(const QImage& image)
{
    if (image.format() == QImage::Format_ARGB32)
        return image;
    return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace stillwave
