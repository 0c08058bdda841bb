// Targa: colour-mapped, true-colour and grey pictures, uncompressed or run-length encoded.
// Writes uncompressed true colour: 24 bits for an opaque picture, else 32 with alpha.
#include "imaging/ImageCodec.h"

#include "imaging/ByteReader.h"
#include "imaging/CodecSupport.h"

#include <vector>

namespace stillwave {

namespace {

constexpr std::uint8_t kRightToLeft = 0x10;
constexpr std::uint8_t kTopDown = 0x20;

enum class Kind { Mapped, TrueColour, Grey };

struct TgaHeader {
    std::uint8_t idLength = 0;
    std::uint8_t mapType = 0;
    std::uint8_t type = 0;
    std::uint16_t mapFirst = 0;
    std::uint16_t mapLength = 0;
    std::uint8_t mapBits = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t depth = 0;
    std::uint8_t descriptor = 0;
};

bool ReadHeader(ByteReader& reader, TgaHeader& header)
{
    header.idLength = reader.U8();
    header.mapType = reader.U8();
    header.type = reader.U8();
    header.mapFirst = reader.U16();
    header.mapLength = reader.U16();
    header.mapBits = reader.U8();
    reader.Skip(4);  // origin on screen
    header.width = reader.U16();
    header.height = reader.U16();
    header.depth = reader.U8();
    header.descriptor = reader.U8();
    return reader.Ok();
}

// A true-colour value of 2, 3 or 4 bytes. Only 32-bit values, and 16-bit ones when the file
// declares an attribute bit, carry alpha.
QRgb TrueColour(const std::uint8_t* p, std::size_t bytes, bool alpha)
{
    if (bytes == 2) {
        const std::uint32_t v = p[0] | p[1] << 8;
        const int a = alpha && !(v & 0x8000) ? 0 : 255;
        return qRgba(Expand5(v >> 10), Expand5(v >> 5), Expand5(v), a);
    }
    if (bytes == 3)
        return qRgb(p[2], p[1], p[0]);
    return qRgba(p[2], p[1], p[0], alpha ? p[3] : 255);
}

// Turns the bytes of one pixel into a colour.
class PixelFormat {
public:
    Kind kind = Kind::TrueColour;
    std::size_t bytes = 0;
    bool alpha = false;
    std::uint16_t mapFirst = 0;
    std::vector<QRgb> map;

    QRgb Colour(const std::uint8_t* p) const
    {
        switch (kind) {
        case Kind::Mapped: {
            const unsigned index = bytes == 1 ? p[0] : (p[0] | p[1] << 8);
            return index >= mapFirst && index - mapFirst < map.size() ? map[index - mapFirst]
                                                                        : qRgb(0, 0, 0);
        }
        case Kind::Grey: return qRgba(p[0], p[0], p[0], bytes == 2 && alpha ? p[1] : 255);
        case Kind::TrueColour: break;
        }
        return TrueColour(p, bytes, alpha);
    }
};

bool Fail(std::string& error, const char* text)
{
    error = text;
    return false;
}

// Checks the header's combination of type and depths and fills `format` (except its map).
bool DescribePixels(const TgaHeader& header, PixelFormat& format, std::string& error)
{
    const unsigned base = header.type & ~0x08u;  // bit 3 marks run-length encoding
    if (base < 1 || base > 3)
        return Fail(error, "Unsupported TGA type");
    if (header.mapType > 1)
        return Fail(error, "Corrupt TGA file");
    const unsigned depth = header.depth;
    const bool alphaBits = (header.descriptor & 0x0F) != 0;
    format.bytes = (depth + 7) / 8;
    bool depthFits = false;
    if (base == 1) {
        format.kind = Kind::Mapped;
        depthFits = header.mapType == 1 && (depth == 8 || depth == 16);
    } else if (base == 2) {
        format.kind = Kind::TrueColour;
        depthFits = depth == 15 || depth == 16 || depth == 24 || depth == 32;
        format.alpha = alphaBits && (depth == 16 || depth == 32);
    } else {
        format.kind = Kind::Grey;
        depthFits = depth == 8 || depth == 16;
        format.alpha = alphaBits && depth == 16;
    }
    if (!depthFits)
        return Fail(error, "Unsupported TGA bit depth");
    const unsigned mapBits = header.mapBits;
    if (header.mapType == 1 && mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)
        return Fail(error, "Unsupported TGA colour map");
    return true;
}

bool ReadColourMap(ByteReader& reader, const TgaHeader& header, PixelFormat& format)
{
    if (header.mapType != 1)
        return true;
    const std::size_t entryBytes = (header.mapBits + 7u) / 8;
    const auto bytes = reader.Bytes(entryBytes * header.mapLength);
    if (format.kind != Kind::Mapped)
        return reader.Ok();
    const bool alpha = (header.descriptor & 0x0F) != 0 && header.mapBits == 32;
    format.alpha = alpha;
    format.mapFirst = header.mapFirst;
    format.map.resize(reader.Ok() ? header.mapLength : 0);
    for (std::size_t i = 0; i < format.map.size(); ++i)
        format.map[i] = TrueColour(bytes.data() + i * entryBytes, entryBytes, alpha);
    return reader.Ok();
}

// Places pixels given in file order, honouring the origin bits.
class PixelSink {
public:
    PixelSink(QImage& image, std::uint8_t descriptor)
        : image_(image), width_(image.width()), height_(image.height()),
          rightToLeft_(descriptor & kRightToLeft), topDown_(descriptor & kTopDown)
    {
    }
    void Put(std::int64_t index, QRgb colour)
    {
        const std::int64_t x = index % width_;
        const std::int64_t y = index / width_;
        auto* row = reinterpret_cast<QRgb*>(
            image_.scanLine(static_cast<int>(topDown_ ? y : height_ - 1 - y)));
        row[rightToLeft_ ? width_ - 1 - x : x] = colour;
    }

private:
    QImage& image_;
    std::int64_t width_;
    std::int64_t height_;
    bool rightToLeft_;
    bool topDown_;
};

// Packets of up to 128 pixels: a run repeats one value, a raw packet lists them. Packets may
// cross rows; one that reaches past the picture is cut at its end.
bool DecodeRle(ByteReader& reader, const PixelFormat& format, std::int64_t total, PixelSink& sink)
{
    std::int64_t done = 0;
    while (done < total) {
        const std::uint8_t packet = reader.U8();
        const std::int64_t count = std::min<std::int64_t>((packet & 0x7F) + 1, total - done);
        if (packet & 0x80) {
            const auto value = reader.Bytes(format.bytes);
            if (!reader.Ok())
                return false;
            const QRgb colour = format.Colour(value.data());
            for (std::int64_t i = 0; i < count; ++i)
                sink.Put(done++, colour);
        } else {
            const auto values = reader.Bytes(format.bytes * static_cast<std::size_t>(count));
            if (!reader.Ok())
                return false;
            for (std::int64_t i = 0; i < count; ++i)
                sink.Put(done++, format.Colour(values.data() + i * format.bytes));
        }
    }
    return true;
}

bool DecodeRaw(ByteReader& reader, const PixelFormat& format, std::int64_t total, PixelSink& sink)
{
    const auto values = reader.Bytes(format.bytes * static_cast<std::size_t>(total));
    if (!reader.Ok())
        return false;
    for (std::int64_t i = 0; i < total; ++i)
        sink.Put(i, format.Colour(values.data() + i * format.bytes));
    return true;
}

class TgaFileCodec final : public ImageCodec {
public:
    bool Decode(std::span<const std::uint8_t> data, QImage& out,
                std::string& error) const override
    {
        ByteReader reader(data);
        TgaHeader header;
        PixelFormat format;
        if (!ReadHeader(reader, header))
            return Fail(error, "Corrupt TGA file");
        if (!DescribePixels(header, format, error))
            return false;
        reader.Skip(header.idLength);
        if (!ReadColourMap(reader, header, format))
            return Fail(error, "Corrupt TGA file");
        if (!CheckImageSize(header.width, header.height, error))
            return false;

        // Refuse before allocating when the bytes left cannot hold the picture.
        const bool rle = header.type & 0x08;
        const std::uint64_t total = std::uint64_t{header.width} * header.height;
        const std::uint64_t left = reader.Remaining();
        if (rle ? total * (1 + format.bytes) > left * 128 : total * format.bytes > left)
            return Fail(error, "Corrupt TGA file");

        QImage image;
        if (!NewPicture(header.width, header.height, image, error))
            return false;
        PixelSink sink(image, header.descriptor);
        const auto count = static_cast<std::int64_t>(total);
        const bool complete = rle ? DecodeRle(reader, format, count, sink)
                                  : DecodeRaw(reader, format, count, sink);
        if (!complete)
            return Fail(error, "Corrupt TGA file");
        if (format.alpha)
            KeepAlphaUnlessAllClear(image);
        out = std::move(image);
        return true;
    }

    bool Encode(const QImage& image, const EncodeOptions&, std::string& out,
                std::string& error) const override
    {
        QImage pixels;
        if (!PixelsToWrite(image, pixels, error, 0xFFFF, 0xFFFF))
            return false;
        const bool opaque = !HasTranslucentPixels(pixels);
        std::string file;
        ByteWriter writer(file);
        writer.U8(0);  // no id
        writer.U8(0);  // no colour map
        writer.U8(2);  // uncompressed true colour
        writer.Zeros(5 + 4);
        writer.U16(pixels.width());
        writer.U16(pixels.height());
        writer.U8(opaque ? 24 : 32);
        writer.U8(opaque ? 0 : 8);  // alpha bits; origin bottom left
        for (int y = pixels.height() - 1; y >= 0; --y) {
            const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
            for (int x = 0; x < pixels.width(); ++x) {
                writer.U8(qBlue(row[x]));
                writer.U8(qGreen(row[x]));
                writer.U8(qRed(row[x]));
                if (!opaque)
                    writer.U8(qAlpha(row[x]));
            }
        }
        out = std::move(file);
        return true;
    }
};

}  // namespace

const ImageCodec& TgaCodec()
{
    static const TgaFileCodec codec;
    return codec;
}

}  // namespace stillwave
