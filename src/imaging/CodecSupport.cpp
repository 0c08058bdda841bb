/*
 * Checks and conversions between the codecs and QImage, which let pixel loops treat a row as
 * 32-bit words. A decoder gets a new picture here, fills it and may then settle its alpha; an
 * encoder's picture passes a null check and, where needed, a conversion. New pictures are built in
 * a local and moved out last, so a failure leaves the caller's image untouched.
 */
#include "imaging/CodecSupport.h"

#include "imaging/ImageCodec.h"

#include <utility>

namespace stillwave {

bool NewPicture(std::int64_t width, std::int64_t height, QImage& out, std::string& error)
{
    if (!CheckImageSize(width, height, error))
        return false;
    // The size check comes first because the casts to int would cut a larger value. The
    // constructor leaves the pixels uninitialised, so the caller must write every one.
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
    // One non-zero alpha anywhere keeps the channel as it is; only after a full pass without one
    // are the pixels made opaque.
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

bool HasTranslucentPixels(const QImage& image)
{
    // Only Format_ARGB32 is searched; any other format answers false without a look at its pixels.
    if (image.format() != QImage::Format_ARGB32)
        return false;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) != 0xFF)
                return true;
        }
    }
    return false;
}

QImage ToArgb32(const QImage& image)
{
    // QImage shares its data, so this path copies no pixels.
    if (image.format() == QImage::Format_ARGB32)
        return image;
    return image.convertToFormat(QImage::Format_ARGB32);
}

bool PixelsToWrite(const QImage& image, QImage& pixels, std::string& error, int maxWidth,
                   int maxHeight)
{
    if (image.isNull()) {
        error = "Empty image";
        return false;
    }
    if (image.width() > maxWidth || image.height() > maxHeight) {
        error = "Image too large";
        return false;
    }
    QImage converted = ToArgb32(image);
    if (converted.isNull()) {
        error = "Out of memory";
        return false;
    }
    pixels = std::move(converted);
    return true;
}

bool LibraryCodec::Decode(std::span<const std::uint8_t> data, QImage& out,
                          std::string& error) const
{
    return decode_(data, out, error);
}

bool LibraryCodec::Encode(const QImage& image, const EncodeOptions& options, std::string& out,
                          std::string& error) const
{
    if (image.isNull()) {
        error = "No image to save";
        return false;
    }
    const bool asIs = image.format() == QImage::Format_ARGB32
                      || image.format() == QImage::Format_RGB32;
    const QImage pixels = asIs ? image : image.convertToFormat(convertTo_);
    // Only a failed conversion can be null here, as a null input was refused above.
    if (pixels.isNull()) {
        error = "Insufficient memory";
        return false;
    }
    return encode_(pixels, options, out, error);
}

}  // namespace stillwave
