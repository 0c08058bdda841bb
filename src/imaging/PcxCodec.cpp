// PC Paintbrush: 1-bit planes (monochrome to 16 colours), 2/4/8-bit paletted and 24/32-bit
// pictures in 3 or 4 planes of 8 bits, run-length encoded. Writes version 5, 24 bits in 3 planes.
#include "imaging/ImageCodec.h"

#include "imaging/ByteReader.h"
#include "imaging/CodecSupport.h"
#include "imaging/PcxRle.h"

#include <vector>

namespace stillwave {

namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kVgaPaletteSize = 769;  // the 0x0C marker, then 256 RGB triples
constexpr std::uint8_t kVgaPaletteMarker = 0x0C;

struct PcxHeader {
    std::uint8_t encoding = 0;
    std::uint8_t bitsPerPixel = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint8_t planes = 0;
    std::size_t bytesPerLine = 0;
};

bool Fail(std::string& error, const char* text)
{
    error = text;
    return false;
}

bool ReadHeader(std::span<const std::uint8_t> data, PcxHeader& header, std::string& error)
{
    ByteReader reader(data);
    const std::uint8_t maker = reader.U8();
    reader.U8();  // version
    header.encoding = reader.U8();
    header.bitsPerPixel = reader.U8();
    const std::int64_t xMin = reader.U16();
    const std::int64_t yMin = reader.U16();
    const std::int64_t xMax = reader.U16();
    const std::int64_t yMax = reader.U16();
    reader.Skip(65 - 12);  // resolution, 16-colour palette, reserved byte
    header.planes = reader.U8();
    header.bytesPerLine = reader.U16();
    if (!reader.Ok() || data.size() < kHeaderSize || maker != 0x0A)
        return Fail(error, "Not a PCX file");
    if (header.encoding > 1)
        return Fail(error, "Unsupported PCX compression");
    const unsigned bits = header.bitsPerPixel;
    const unsigned planes = header.planes;
    const bool supported = (bits == 1 && planes >= 1 && planes <= 4)
                        || ((bits == 2 || bits == 4) && planes == 1)
                        || (bits == 8 && (planes == 1 || planes == 3 || planes == 4));
    if (!supported)
        return Fail(error, "Unsupported PCX bit depth");
    if (xMax < xMin || yMax < yMin)
        return Fail(error, "Corrupt PCX file");
    header.width = xMax - xMin + 1;
    header.height = yMax - yMin + 1;
    if (!CheckImageSize(header.width, header.height, error))
        return false;
    if (static_cast<std::int64_t>(header.bytesPerLine) * 8 < header.width * bits)
        return Fail(error, "Corrupt PCX file");
    return true;
}

// Paletted pictures: 256 colours after the pixels, else the 16 in the header; 1-bit monochrome
// is black and white.
bool ReadPalette(std::span<const std::uint8_t> data, const PcxHeader& header,
                 std::vector<QRgb>& palette, std::size_t& pixelsEnd)
{
    pixelsEnd = data.size();
    std::span<const std::uint8_t> rgb;
    if (header.planes == 1 && header.bitsPerPixel == 8) {
        if (data.size() < kHeaderSize + kVgaPaletteSize
            || data[data.size() - kVgaPaletteSize] != kVgaPaletteMarker)
            return false;
        pixelsEnd = data.size() - kVgaPaletteSize;
        rgb = data.subspan(pixelsEnd + 1, 768);
    } else if (header.planes == 1 && header.bitsPerPixel == 1) {
        palette = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
        return true;
    } else if (header.bitsPerPixel < 8) {
        rgb = data.subspan(16, 48);
    }
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        palette.push_back(qRgb(rgb[i], rgb[i + 1], rgb[i + 2]));
    return true;
}

// Turns one decoded line (all planes) into pixels.
void ConvertLine(const PcxHeader& header, const std::vector<QRgb>& palette,
                 const std::uint8_t* line, QRgb* dst)
{
    const std::size_t plane = header.bytesPerLine;
    const unsigned bits = header.bitsPerPixel;
    for (std::int64_t x = 0; x < header.width; ++x) {
        if (bits == 8 && header.planes >= 3) {
            const int alpha = header.planes == 4 ? line[3 * plane + x] : 255;
            dst[x] = qRgba(line[x], line[plane + x], line[2 * plane + x], alpha);
            continue;
        }
        unsigned index = 0;
        if (bits == 1) {
            for (unsigned p = 0; p < header.planes; ++p)
                index |= ((line[p * plane + x / 8] >> (7 - x % 8)) & 1u) << p;
        } else {
            const std::int64_t bit = x * bits;
            index = (line[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        }
        dst[x] = index < palette.size() ? palette[index] : qRgb(0, 0, 0);
    }
}

void EncodeRuns(const std::uint8_t* bytes, std::size_t count, std::string& out)
{
    for (std::size_t i = 0; i < count;) {
        std::size_t run = 1;
        while (i + run < count && run < 63 && bytes[i + run] == bytes[i])
            ++run;
        if (run > 1 || (bytes[i] & 0xC0) == 0xC0)
            out.push_back(static_cast<char>(0xC0 | run));
        out.push_back(static_cast<char>(bytes[i]));
        i += run;
    }
}

class PcxFileCodec final : public ImageCodec {
public:
    bool Decode(std::span<const std::uint8_t> data, QImage& out,
                std::string& error) const override
    {
        PcxHeader header;
        if (!ReadHeader(data, header, error))
            return false;
        std::vector<QRgb> palette;
        std::size_t pixelsEnd = 0;
        if (!ReadPalette(data, header, palette, pixelsEnd))
            return Fail(error, "Corrupt PCX file");

        // A two-byte run yields at most 63 bytes: refuse before allocating when the data left
        // cannot hold the picture.
        const auto pixels = data.subspan(kHeaderSize, pixelsEnd - kHeaderSize);
        const std::size_t lineBytes = header.bytesPerLine * header.planes;
        const std::uint64_t needed = std::uint64_t{lineBytes} * header.height;
        const std::uint64_t most = header.encoding == 1 ? pixels.size() * 63 / 2 : pixels.size();
        if (needed > most)
            return Fail(error, "Corrupt PCX file");

        QImage image;
        if (!NewPicture(header.width, header.height, image, error))
            return false;
        PcxRleReader reader(pixels, header.encoding == 1);
        std::vector<std::uint8_t> line(lineBytes);
        for (int y = 0; y < image.height(); ++y) {
            if (!reader.Fill(line.data(), line.size()))
                return Fail(error, "Corrupt PCX file");
            ConvertLine(header, palette, line.data(), reinterpret_cast<QRgb*>(image.scanLine(y)));
        }
        if (header.planes == 4)
            KeepAlphaUnlessAllClear(image);
        out = std::move(image);
        return true;
    }

    bool Encode(const QImage& image, const EncodeOptions&, std::string& out,
                std::string& error) const override
    {
        // Each plane's line has an even number of bytes and its length must fit 16 bits.
        QImage pixels;
        if (!PixelsToWrite(image, pixels, error, 0xFFFE, 0x10000))
            return false;
        const int width = pixels.width();
        const std::size_t bytesPerLine = (static_cast<std::size_t>(width) + 1) & ~std::size_t{1};

        std::string file;
        ByteWriter writer(file);
        writer.U8(0x0A);
        writer.U8(5);  // version 5
        writer.U8(1);  // run-length encoded
        writer.U8(8);  // bits per pixel in each plane
        writer.U16(0);
        writer.U16(0);
        writer.U16(width - 1);
        writer.U16(pixels.height() - 1);
        writer.U16(72);  // dots per inch
        writer.U16(72);
        writer.Zeros(48 + 1);  // 16-colour palette, reserved
        writer.U8(3);
        writer.U16(static_cast<std::uint32_t>(bytesPerLine));
        writer.U16(1);  // colour
        writer.Zeros(kHeaderSize - file.size());

        std::vector<std::uint8_t> plane(bytesPerLine, 0);
        for (int y = 0; y < pixels.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
            for (const int shift : {16, 8, 0}) {  // red, green, blue planes
                for (int x = 0; x < width; ++x)
                    plane[x] = static_cast<std::uint8_t>(row[x] >> shift);
                EncodeRuns(plane.data(), plane.size(), file);
            }
        }
        out = std::move(file);
        return true;
    }
};

}  // namespace

const ImageCodec& PcxCodec()
{
    static const PcxFileCodec codec;
    return codec;
}

}  // namespace stillwave
