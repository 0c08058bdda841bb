#include "frame/PixelOps.h"

#include <algorithm>

namespace stillwave {
namespace {

void FillRange(std::array<std::uint8_t, 256>& table, int key, std::int32_t positive,
               std::int32_t negative)
{
    // 64-bit so that no tolerance can overflow the bounds.
    const std::int64_t low = std::max<std::int64_t>(std::int64_t{key} - negative, 0);
    const std::int64_t high = std::min<std::int64_t>(std::int64_t{key} + positive, 255);
    for (std::int64_t v = low; v <= high; ++v)
        table[static_cast<std::size_t>(v)] = 1;
}

}  // namespace

KeyRange::KeyRange(std::uint32_t keyColor, std::int32_t positive, std::int32_t negative)
{
    FillRange(red_, static_cast<int>(keyColor & 0xFF), positive, negative);
    FillRange(green_, static_cast<int>((keyColor >> 8) & 0xFF), positive, negative);
    FillRange(blue_, static_cast<int>((keyColor >> 16) & 0xFF), positive, negative);
}

QImage KeyedImage(const QImage& pixels, const QImage& mask)
{
    const QImage source = pixels.convertToFormat(QImage::Format_RGB32);
    QImage keyed(source.size(), QImage::Format_ARGB32_Premultiplied);
    if (keyed.isNull())
        return keyed;
    const QImage maskRgb = mask.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        const QRgb* m = y < maskRgb.height()
                            ? reinterpret_cast<const QRgb*>(maskRgb.constScanLine(y))
                            : nullptr;
        const int masked = m ? std::min(source.width(), maskRgb.width()) : 0;
        for (int x = 0; x < masked; ++x)
            out[x] = (m[x] & 0xFFFFFF) == 0xFFFFFF ? 0u : (in[x] | 0xFF000000u);
        for (int x = masked; x < source.width(); ++x)
            out[x] = in[x] | 0xFF000000u;
    }
    return keyed;
}

void BlendRow(QRgb* target, const QRgb* image, int count, int weight, bool keepBlack)
{
    const std::uint32_t w = static_cast<std::uint32_t>(weight);
    const std::uint32_t inverse = 256 - w;
    for (int x = 0; x < count; ++x) {
        const std::uint32_t i = image[x];
        if (keepBlack && (i & 0xFFFFFF) == 0)
            continue;
        const std::uint32_t b = target[x];
        // Red and blue share one multiply: each 16-bit lane holds at most 255 x 256, so no
        // carry crosses into the other; masking after the shift truncates each lane.
        const std::uint32_t redBlue =
            (((i & 0xFF00FF) * inverse + (b & 0xFF00FF) * w) >> 8) & 0xFF00FF;
        const std::uint32_t green =
            (((i & 0x00FF00) * inverse + (b & 0x00FF00) * w) >> 8) & 0x00FF00;
        target[x] = 0xFF000000u | redBlue | green;
    }
}

void BlendRowWithAlpha(QRgb* target, const QRgb* image, const std::uint8_t* alpha, int count,
                       int weight, bool keepBlack)
{
    const std::uint32_t share = 256 - static_cast<std::uint32_t>(weight);
    for (int x = 0; x < count; ++x) {
        const std::uint32_t i = image[x];
        if (keepBlack && (i & 0xFFFFFF) == 0)
            continue;
        // 255 maps to the whole share, so an opaque pixel at weight 0 is copied as it is.
        const std::uint32_t a = alpha[x] + (alpha[x] >> 7);
        const std::uint32_t w = share * a >> 8;
        if (w == 0)
            continue;
        const std::uint32_t v = 256 - w;
        const std::uint32_t b = target[x];
        const std::uint32_t redBlue = (((i & 0xFF00FF) * w + (b & 0xFF00FF) * v) >> 8) & 0xFF00FF;
        const std::uint32_t green = (((i & 0x00FF00) * w + (b & 0x00FF00) * v) >> 8) & 0x00FF00;
        target[x] = 0xFF000000u | redBlue | green;
    }
}

}  // namespace stillwave
