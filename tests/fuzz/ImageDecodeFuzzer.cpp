// Feeds arbitrary bytes to every picture decoder: the first byte picks the image type, the rest
// is the file. A decoder must either fail with a text or give an ARGB32 picture within the size
// limits; a small picture must also survive a PNG round trip unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include <QImage>

#include "imaging/ImageCodec.h"

namespace {

using stillwave::ImageType;

constexpr ImageType kTypes[] = {ImageType::Bmp, ImageType::Jpeg, ImageType::Png,
                                ImageType::Ico, ImageType::Tiff, ImageType::Tga,
                                ImageType::Pcx, ImageType::Wmf,  ImageType::Jp2};
constexpr std::size_t kTypeCount = sizeof kTypes / sizeof kTypes[0];
constexpr qsizetype kRoundTripPixels = 64 * 64;

void CheckPngRoundTrip(const QImage& picture)
{
    const stillwave::ImageCodec& png = stillwave::PngCodec();
    std::string encoded, error;
    if (!png.Encode(picture, stillwave::EncodeOptions{}, encoded, error))
        std::abort();
    QImage back;
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(encoded.data()),
                                              encoded.size());
    if (!png.Decode(bytes, back, error) || back != picture)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const ImageType type = kTypes[data[0] % kTypeCount];
    QImage picture;
    std::string error;
    if (!stillwave::CodecFor(type)->Decode({data + 1, size - 1}, picture, error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    std::string sizeError;
    if (picture.format() != QImage::Format_ARGB32
        || !stillwave::CheckImageSize(picture.width(), picture.height(), sizeError))
        std::abort();
    if (qsizetype(picture.width()) * picture.height() <= kRoundTripPixels)
        CheckPngRoundTrip(picture);
    return 0;
}
