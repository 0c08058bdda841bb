#pragma once

#include <QImage>
#include <QRgb>

#include <array>
#include <cstdint>

namespace stillwave {

// The key test of chroma keying and transparent pictures: a colour is key when each of its red,
// green and blue lies within [key - negative, key + positive]. Both tolerances 0 is an exact
// match; a negative tolerance narrows the range and can empty it.
class KeyRange {
public:
    // `keyColor` is 0x00BBGGRR: red in the low byte.
    KeyRange(std::uint32_t keyColor, std::int32_t positive, std::int32_t negative);

    bool Contains(int red, int green, int blue) const
    {
        // Branch-free: one AND of three table bytes.
        return (red_[red] & green_[green] & blue_[blue]) != 0;
    }

private:
    std::array<std::uint8_t, 256> red_{};
    std::array<std::uint8_t, 256> green_{};
    std::array<std::uint8_t, 256> blue_{};
};

// `pixels` as premultiplied ARGB, fully transparent where `mask` is white and opaque elsewhere
// (also where the mask does not reach), so a painter draws it with the keyed pixels left out.
QImage KeyedImage(const QImage& pixels, const QImage& mask);

// One row of translucent drawing, in place on `target`: each channel becomes
// (image x (256 - weight) + target x weight) >> 8, weight 1..256. With `keepBlack`, where the
// image is pure black (a key pixel) the target is left as it is.
void BlendRow(QRgb* target, const QRgb* image, int count, int weight, bool keepBlack);

// As BlendRow, with each image pixel's own coverage `alpha` (0 none .. 255 opaque) on top of the
// weight: the image counts (256 - weight) x alpha / 255. Weight 0 draws opaque pixels exactly.
void BlendRowWithAlpha(QRgb* target, const QRgb* image, const std::uint8_t* alpha, int count,
                       int weight, bool keepBlack);

}  // namespace stillwave
