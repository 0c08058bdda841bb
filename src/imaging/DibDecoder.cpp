/*
 * Turns a device-independent bitmap into a 32-bit picture in two steps. ReadDibLayout parses and
 * checks the header, masks and palette; DecodeDibPixels then takes that layout with the pixel
 * bytes, which the caller locates. The pixel step relies on the bit depth and compression having
 * been checked. Run-length data goes to DecodeDibRle, everything else row by row through
 * DecodeRow.
 */
#include "imaging/DibDecoder.h"

#include "imaging/ByteReader.h"
#include "imaging/CodecSupport.h"
#include "imaging/DibRle.h"
#include "imaging/ImageCodec.h"

#include <algorithm>
#include <bit>

namespace stillwave {

namespace {

constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kOs2HeaderSize = 64;  // its compression codes from 3 up mean other things

bool Fail(std::string& error, std::string_view what, std::string_view format,
          std::string_view tail)
{
    error = std::string(what) + std::string(format) + std::string(tail);
    return false;
}

// Refusing other pairs here keeps odd depths away from later code: the palette shift, and
// DecodeRow, whose default case takes whatever is left as 32 bits.
bool BitCountFits(std::uint32_t compression, int bitCount)
{
    switch (compression) {
    case kDibRgb:
        return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16
            || bitCount == 24 || bitCount == 32;
    case kDibRle8: return bitCount == 8;
    case kDibRle4: return bitCount == 4;
    case kDibBitfields:
    case kDibAlphaBitfields: return bitCount == 16 || bitCount == 32;
    default: return false;
    }
}

bool KnownCompression(const DibLayout& layout)
{
    if (layout.headerSize == kOs2HeaderSize)
        return layout.compression <= kDibRle4;
    return layout.compression <= kDibBitfields || layout.compression == kDibAlphaBitfields;
}

// Masks of a bit-fields header: inside headers of 52 bytes and more, else right after the header.
bool ReadMasks(std::span<const std::uint8_t> dib, DibLayout& layout)
{
    ByteReader reader(dib, layout.headerSize >= 52 ? kInfoHeaderSize : layout.headerSize);
    layout.masks[0] = reader.U32();
    layout.masks[1] = reader.U32();
    layout.masks[2] = reader.U32();
    // A 52-byte header with plain bit fields has no alpha mask; it stays 0 and the picture opaque.
    if (layout.headerSize >= 56 || layout.compression == kDibAlphaBitfields)
        layout.masks[3] = reader.U32();
    // Masks after a 40-byte header push the end to 52, or 56 with alpha. Inside a 124-byte header
    // reading stops at 56 and the header size wins.
    layout.headerEnd = std::max<std::size_t>(layout.headerSize, reader.Offset());
    return reader.Ok();
}

// There is no alpha mask here, so the fourth byte of a plain 32-bit pixel is ignored.
void SetDefaultMasks(DibLayout& layout)
{
    if (layout.bitCount == 16)
        layout.masks = {0x7C00, 0x03E0, 0x001F, 0};
    else if (layout.bitCount == 32)
        layout.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
}

bool ReadPalette(std::span<const std::uint8_t> dib, std::uint32_t coloursUsed, DibLayout& layout)
{
    const std::uint32_t most = 1u << layout.bitCount;
    // A count of 0 means the full table, and a larger one is cut to it: at 4 bits both 0 and 300
    // give 16 entries.
    const std::uint32_t count = coloursUsed == 0 || coloursUsed > most ? most : coloursUsed;
    const std::size_t entrySize = layout.headerSize == kCoreHeaderSize ? 3 : 4;
    ByteReader reader(dib, layout.headerEnd);
    const auto bytes = reader.Bytes(count * entrySize);
    if (!reader.Ok())
        return false;
    layout.palette.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = bytes.data() + i * entrySize;
        // Entries are stored blue, green, red; a fourth byte is skipped.
        layout.palette[i] = qRgb(entry[2], entry[1], entry[0]);
    }
    layout.headerEnd = reader.Offset();
    return true;
}

// One colour channel of a 16- or 32-bit pixel, scaled to 0..255.
class Channel {
public:
    // The shift brings the mask's lowest set bit to bit 0: 0x7C00 gives shift 10 and maximum 31. A
    // zero mask is handled apart because its 32 trailing zeros are no valid shift.
    explicit Channel(std::uint32_t mask)
        : mask_(mask), shift_(mask == 0 ? 0 : std::countr_zero(mask)), max_(mask >> shift_)
    {
    }
    int Value(std::uint32_t pixel, int absent) const
    {
        if (mask_ == 0)
            return absent;
        // A 5-bit value of 16 becomes 16 * 255 / 31 = 131. The product is 64-bit because a wide
        // mask would overflow 32.
        return static_cast<int>(std::uint64_t{(pixel & mask_) >> shift_} * 255 / max_);
    }

private:
    std::uint32_t mask_;
    int shift_;
    std::uint32_t max_;
};

struct Channels {
    explicit Channels(const std::array<std::uint32_t, 4>& masks)
        : red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3])
    {
    }
    QRgb Colour(std::uint32_t pixel) const
    {
        return qRgba(red.Value(pixel, 0), green.Value(pixel, 0), blue.Value(pixel, 0),
                     alpha.Value(pixel, 255));
    }
    Channel red, green, blue, alpha;
};

void DecodeRow(const DibLayout& layout, const Channels& channels, const std::uint8_t* src,
               QRgb* dst)
{
    const int bits = layout.bitCount;
    for (std::int64_t x = 0; x < layout.width; ++x) {
        switch (bits) {
        case 1:
        case 4:
        case 8: {
            const std::int64_t bit = x * bits;
            // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12: byte
            // 1, shift 8 - 4 - 4 = 0, the low nibble.
            const unsigned index = (src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
            dst[x] = PaletteColour(layout.palette, index);
            break;
        }
        case 16: dst[x] = channels.Colour(src[2 * x] | src[2 * x + 1] << 8); break;
        case 24: dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]); break;
        default: {
            const std::uint8_t* p = src + 4 * x;
            dst[x] = channels.Colour(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8
                                     | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
            break;
        }
        }
    }
}

}  // namespace

QRgb PaletteColour(const std::vector<QRgb>& palette, unsigned index)
{
    return index < palette.size() ? palette[index] : qRgb(0, 0, 0);
}

std::int64_t DibStride(std::int64_t width, int bitCount)
{
    // Rounds up to whole 32-bit words: 3 pixels at 24 bits are 72 bits, so 3 words or 12 bytes.
    return (width * bitCount + 31) / 32 * 4;
}

bool ReadDibLayout(std::span<const std::uint8_t> dib, std::string_view format, DibLayout& layout,
                   std::string& error)
{
    // Clears what an earlier read left; the core header has no compression field and relies on the
    // default set here.
    layout = DibLayout{};
    ByteReader reader(dib);
    layout.headerSize = reader.U32();
    std::uint32_t coloursUsed = 0;
    if (layout.headerSize == kCoreHeaderSize) {
        layout.width = reader.U16();
        layout.height = reader.U16();
        reader.U16();  // planes
        layout.bitCount = reader.U16();
    } else if (layout.headerSize >= kInfoHeaderSize) {
        layout.width = reader.I32();
        const std::int64_t height = reader.I32();
        layout.topDown = height < 0;
        // Negated in 64 bits, so even the lowest 32-bit height has a positive counterpart.
        layout.height = height < 0 ? -height : height;
        reader.U16();  // planes
        layout.bitCount = reader.U16();
        layout.compression = reader.U32();
        reader.Skip(12);  // image size and resolution: never needed, often wrong
        coloursUsed = reader.U32();
    } else {
        // A failed size read yields 0 and lands here too, so the reader's state tells a cut-off
        // file from an unknown header.
        return Fail(error, reader.Ok() ? "Unsupported " : "Corrupt ", format,
                    reader.Ok() ? " header" : " file");
    }
    if (!reader.Ok() || layout.headerSize > dib.size())
        return Fail(error, "Corrupt ", format, " file");
    layout.headerEnd = layout.headerSize;

    if (!KnownCompression(layout))
        return Fail(error, "Unsupported ", format, " compression");
    if (!BitCountFits(layout.compression, layout.bitCount))
        return Fail(error, "Unsupported ", format, " bit depth");
    if (layout.compression == kDibBitfields || layout.compression == kDibAlphaBitfields) {
        if (!ReadMasks(dib, layout))
            return Fail(error, "Corrupt ", format, " file");
    } else {
        SetDefaultMasks(layout);
    }
    if (layout.bitCount <= 8 && !ReadPalette(dib, coloursUsed, layout))
        return Fail(error, "Corrupt ", format, " file");
    return true;
}

bool DecodeDibPixels(const DibLayout& layout, std::span<const std::uint8_t> pixels,
                     std::string_view format, QImage& out, bool& alphaUsed, std::string& error)
{
    alphaUsed = false;
    // Must come first: ReadDibLayout sets no limit on the size, and a width of 0 would make the
    // stride 0 and the division below invalid.
    if (!CheckImageSize(layout.width, layout.height, error))
        return false;
    if (layout.compression == kDibRle8 || layout.compression == kDibRle4) {
        QImage image;
        if (!NewPicture(layout.width, layout.height, image, error))
            return false;
        if (!DecodeDibRle(layout, pixels, image))
            return Fail(error, "Corrupt ", format, " file");
        out = std::move(image);
        return true;
    }

    const std::int64_t stride = DibStride(layout.width, layout.bitCount);
    // Counts the whole rows present. For 3 by 2 pixels at 24 bits, 23 bytes give 23 / 12 = 1 row,
    // too few: the last row's padding must be there too.
    if (static_cast<std::int64_t>(pixels.size()) / stride < layout.height)
        return Fail(error, "Corrupt ", format, " file");
    QImage image;
    if (!NewPicture(layout.width, layout.height, image, error))
        return false;
    const Channels channels(layout.masks);
    for (std::int64_t row = 0; row < layout.height; ++row) {
        const std::int64_t line = layout.topDown ? row : layout.height - 1 - row;
        DecodeRow(layout, channels, pixels.data() + row * stride,
                  reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(line))));
    }
    // Without an alpha mask each pixel already came out with alpha 255, so there is nothing to
    // settle.
    if (layout.bitCount >= 16 && layout.masks[3] != 0)
        alphaUsed = KeepAlphaUnlessAllClear(image);
    out = std::move(image);
    return true;
}

}  // namespace stillwave
