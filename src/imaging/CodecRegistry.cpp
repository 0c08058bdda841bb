/*
 * Maps an image type to its codec and holds the size check that guards picture allocation.
 */
#include "imaging/ImageCodec.h"

namespace stillwave {

const ImageCodec* CodecFor(ImageType type)
{
    switch (type) {
    case ImageType::Bmp: return &BmpCodec();
    case ImageType::Jpeg: return &JpegCodec();
    case ImageType::Png: return &PngCodec();
    case ImageType::Ico: return &IcoCodec();
    case ImageType::Tiff: return &TiffCodec();
    case ImageType::Tga: return &TgaCodec();
    case ImageType::Pcx: return &PcxCodec();
    case ImageType::Wmf: return &WmfCodec();
    case ImageType::Jp2: return &Jp2Codec();
    case ImageType::Unknown: break;
    }
    // Reached for Unknown and for a value outside the enumeration, so callers must allow for null.
    return nullptr;
}

bool CheckImageSize(std::int64_t width, std::int64_t height, std::string& error)
{
    if (width <= 0 || height <= 0) {
        error = "Invalid image size";
        return false;
    }
    // Each side is held to its limit before the product is formed, so huge header values never
    // reach the multiplication.
    if (width > kMaxImageDimension || height > kMaxImageDimension
        || width * height > kMaxImagePixels) {
        error = "Image too large";
        return false;
    }
    return true;
}

}  // namespace stillwave
