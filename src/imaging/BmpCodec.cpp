// Windows bitmaps: a 14-byte file header in front of a device-independent bitmap. Reads every
// common variant; writes 24 bits per pixel, bottom-up, uncompressed.
#include "imaging/ImageCodec.h"

#include "imaging/ByteReader.h"
#include "imaging/CodecSupport.h"
#include "imaging/DibDecoder.h"

#include <limits>

namespace stillwave {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;

// Adds no state of its own, so one shared object can serve every caller. Decoding checks the file
// header here and leaves the rest to the DIB functions; encoding writes the whole file itself.
class BmpFileCodec final : public ImageCodec {
public:
    bool Decode(std::span<const std::uint8_t> data, QImage& out,
                std::string& error) const override
    {
        ByteReader reader(data);
        const std::uint16_t magic = reader.U16();
        reader.Skip(8);  // file size and reserved words: often wrong, never needed
        const std::uint32_t pixelOffset = reader.U32();
        // One test covers all three steps. They take 2 + 8 + 4 = 14 bytes, so passing it also
        // proves that the subspan past the file header is in range.
        if (!reader.Ok() || magic != 0x4D42) {  // "BM"
            error = "Not a BMP file";
            return false;
        }
        DibLayout layout;
        if (!ReadDibLayout(data.subspan(kFileHeaderSize), "BMP", layout, error))
            return false;
        // The pixels may not start inside the headers: with a 40-byte header the least offset is
        // 54. An offset equal to the file size passes with no bytes left, and DecodeDibPixels then
        // refuses it.
        if (pixelOffset < kFileHeaderSize + layout.headerSize || pixelOffset > data.size()) {
            error = "Corrupt BMP file";
            return false;
        }
        bool alphaUsed = false;
        return DecodeDibPixels(layout, data.subspan(pixelOffset), "BMP", out, alphaUsed, error);
    }

    bool Encode(const QImage& image, const EncodeOptions&, std::string& out,
                std::string& error) const override
    {
        QImage pixels;
        if (!PixelsToWrite(image, pixels, error))  // the size is checked below, by file size
            return false;
        const std::uint64_t width = static_cast<std::uint64_t>(pixels.width());
        const std::uint64_t height = static_cast<std::uint64_t>(pixels.height());
        // Three bytes per pixel, rounded up to a multiple of 4: width 3 gives 9, stored as 12, so
        // each row ends with 3 zero bytes.
        const std::uint64_t stride = (width * 3 + 3) & ~std::uint64_t{3};
        // Computed in 64 bits, since a size wrapped to the 32 bits of the header field would pass
        // the check below.
        const std::uint64_t fileSize = kFileHeaderSize + kInfoHeaderSize + stride * height;
        if (fileSize > std::numeric_limits<std::uint32_t>::max()) {
            error = "Image too large";
            return false;
        }

        std::string file;
        file.reserve(static_cast<std::size_t>(fileSize));
        ByteWriter writer(file);
        writer.U16(0x4D42);
        writer.U32(static_cast<std::uint32_t>(fileSize));
        writer.U32(0);
        writer.U32(kFileHeaderSize + kInfoHeaderSize);
        writer.U32(kInfoHeaderSize);
        writer.U32(static_cast<std::uint32_t>(width));
        writer.U32(static_cast<std::uint32_t>(height));  // positive: bottom-up
        writer.U16(1);                                   // planes
        writer.U16(24);
        writer.U32(kDibRgb);
        writer.U32(static_cast<std::uint32_t>(stride * height));
        writer.Zeros(16);  // resolution unknown, no palette
        // The last picture row goes first, to match the positive height in the header.
        for (int y = pixels.height() - 1; y >= 0; --y) {
            const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
            for (int x = 0; x < pixels.width(); ++x) {
                writer.U8(qBlue(row[x]));
                writer.U8(qGreen(row[x]));
                writer.U8(qRed(row[x]));
            }
            writer.Zeros(static_cast<std::size_t>(stride - width * 3));
        }
        // `out` is replaced only once the whole file is built, so a refusal leaves it as it was.
        out = std::move(file);
        return true;
    }
};

}  // namespace

const ImageCodec& BmpCodec()
{
    static const BmpFileCodec codec;
    return codec;
}

}  // namespace stillwave
