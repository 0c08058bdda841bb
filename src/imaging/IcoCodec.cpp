// Icons: a directory of pictures, each either a device-independent bitmap (twice the height, the
// colour bits followed by a 1-bit AND mask) or a whole PNG file. Reads the largest picture;
// writes one 32-bit bitmap of at most 256 x 256.
#include "imaging/ImageCodec.h"

#include "imaging/ByteReader.h"
#include "imaging/CodecSupport.h"
#include "imaging/DibDecoder.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace stillwave {

namespace {

constexpr std::size_t kDirectoryHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::int64_t kMaxIconSide = 256;
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct Entry {
    std::int64_t area = 0;
    int bitCount = 0;
    std::span<const std::uint8_t> bytes;
};

// The largest entry whose bytes lie inside the file (more colours break a tie).
std::optional<Entry> PickEntry(std::span<const std::uint8_t> data, unsigned count)
{
    std::optional<Entry> best;
    ByteReader reader(data, kDirectoryHeaderSize);
    for (unsigned i = 0; i < count; ++i) {
        const int width = reader.U8();
        const int height = reader.U8();
        reader.Skip(4);  // colour count, reserved, planes
        const int bitCount = reader.U16();
        const std::uint64_t size = reader.U32();
        const std::uint64_t offset = reader.U32();
        if (!reader.Ok())
            break;
        if (size == 0 || offset + size > data.size())
            continue;
        Entry entry{std::int64_t{width == 0 ? 256 : width} * (height == 0 ? 256 : height),
                    bitCount, data.subspan(offset, size)};
        if (!best || entry.area > best->area
            || (entry.area == best->area && entry.bitCount > best->bitCount))
            best = entry;
    }
    return best;
}

// Pixels whose AND-mask bit is set show the background: they become transparent.
bool ApplyAndMask(std::span<const std::uint8_t> mask, bool topDown, QImage& image)
{
    const std::int64_t stride = DibStride(image.width(), 1);
    if (static_cast<std::int64_t>(mask.size()) / stride < image.height())
        return false;
    for (int y = 0; y < image.height(); ++y) {
        const std::int64_t line = topDown ? y : image.height() - 1 - y;
        const std::uint8_t* bits = mask.data() + line * stride;
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (bits[x / 8] & (0x80 >> (x % 8)))
                row[x] &= 0x00FFFFFFu;
        }
    }
    return true;
}

bool DecodeBitmapEntry(std::span<const std::uint8_t> bytes, QImage& out, std::string& error)
{
    DibLayout layout;
    if (!ReadDibLayout(bytes, "ICO", layout, error))
        return false;
    if (layout.compression != kDibRgb) {
        error = "Unsupported ICO compression";
        return false;
    }
    // The header counts the mask's rows too; an icon's 32-bit pixels carry a real alpha channel.
    layout.height /= 2;
    if (layout.bitCount == 32)
        layout.masks[3] = 0xFF000000u;

    QImage image;
    bool alphaUsed = false;
    const auto pixels = bytes.subspan(layout.headerEnd);
    if (!DecodeDibPixels(layout, pixels, "ICO", image, alphaUsed, error))
        return false;
    if (!alphaUsed) {
        const auto maskOffset =
            static_cast<std::size_t>(DibStride(layout.width, layout.bitCount) * layout.height);
        if (!ApplyAndMask(pixels.subspan(maskOffset), layout.topDown, image)) {
            error = "Corrupt ICO file";
            return false;
        }
    }
    out = std::move(image);
    return true;
}

// At most 256 on either side, keeping the aspect and at least one pixel.
QImage FitIconSize(const QImage& image)
{
    const std::int64_t width = image.width();
    const std::int64_t height = image.height();
    if (width <= kMaxIconSide && height <= kMaxIconSide)
        return image;
    const std::int64_t longest = std::max(width, height);
    const auto fit = [&](std::int64_t side) {
        const std::int64_t scaled = (side * kMaxIconSide + longest / 2) / longest;
        return static_cast<int>(std::max<std::int64_t>(1, scaled));
    };
    return image.scaled(fit(width), fit(height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

class IcoFileCodec final : public ImageCodec {
public:
    bool Decode(std::span<const std::uint8_t> data, QImage& out,
                std::string& error) const override
    {
        ByteReader reader(data);
        const std::uint16_t reserved = reader.U16();
        const std::uint16_t kind = reader.U16();
        const std::uint16_t count = reader.U16();
        if (!reader.Ok() || reserved != 0 || (kind != 1 && kind != 2)) {
            error = "Not an ICO file";
            return false;
        }
        const std::optional<Entry> entry = PickEntry(data, count);
        if (!entry) {
            error = "Corrupt ICO file";
            return false;
        }
        if (entry->bytes.size() >= sizeof kPngSignature
            && std::memcmp(entry->bytes.data(), kPngSignature, sizeof kPngSignature) == 0)
            return CodecFor(ImageType::Png)->Decode(entry->bytes, out, error);
        return DecodeBitmapEntry(entry->bytes, out, error);
    }

    bool Encode(const QImage& image, const EncodeOptions&, std::string& out,
                std::string& error) const override
    {
        QImage picture;
        if (!PixelsToWrite(image, picture, error))
            return false;
        const QImage pixels = ToArgb32(FitIconSize(picture));
        if (pixels.isNull()) {
            error = "Out of memory";
            return false;
        }
        out = Write(pixels);
        return true;
    }

private:
    static std::string Write(const QImage& pixels)
    {
        const int width = pixels.width();
        const int height = pixels.height();
        const auto maskStride = static_cast<std::size_t>(DibStride(width, 1));
        const std::uint32_t bitmapSize = 40 + static_cast<std::uint32_t>(width * height * 4
                                                 + maskStride * height);
        std::string file;
        ByteWriter writer(file);
        writer.U16(0);
        writer.U16(1);  // icon
        writer.U16(1);  // one entry
        writer.U8(width == kMaxIconSide ? 0 : width);
        writer.U8(height == kMaxIconSide ? 0 : height);
        writer.U16(0);  // no palette, reserved
        writer.U16(1);  // planes
        writer.U16(32);
        writer.U32(bitmapSize);
        writer.U32(kDirectoryHeaderSize + kEntrySize);

        writer.U32(40);
        writer.U32(width);
        writer.U32(height * 2);
        writer.U16(1);
        writer.U16(32);
        writer.U32(kDibRgb);
        writer.U32(bitmapSize - 40);
        writer.Zeros(16);
        for (int y = height - 1; y >= 0; --y) {
            const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
            for (int x = 0; x < width; ++x)
                writer.U32(row[x]);  // B, G, R, A in file order
        }
        std::string mask(maskStride, '\0');
        for (int y = height - 1; y >= 0; --y) {
            const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
            std::fill(mask.begin(), mask.end(), '\0');
            for (int x = 0; x < width; ++x) {
                if (qAlpha(row[x]) == 0)
                    mask[x / 8] = static_cast<char>(mask[x / 8] | (0x80 >> (x % 8)));
            }
            file += mask;
        }
        return file;
    }
};

}  // namespace

const ImageCodec& IcoCodec()
{
    static const IcoFileCodec codec;
    return codec;
}

}  // namespace stillwave
