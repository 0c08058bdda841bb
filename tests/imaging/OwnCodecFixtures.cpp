/*
 * Builds small BMP, ICO, TGA and PCX files in memory and pairs each with the pixels a decoder must
 * return or the error text it must give. Blob appends little-endian values, the header helpers use
 * it to lay out one format's fields, and palette and pixel bytes follow. An icon stores its bitmap
 * without the BMP file header, which is why Bmp and Ico both build on DibBytes. The two functions
 * at the end join the per-format lists for the tests. Every call builds fresh vectors, so a caller
 * may move from the result.
 */
#include "OwnCodecFixtures.h"

namespace stillwave::test {

namespace {

const QRgb K = qRgb(0, 0, 0);
const QRgb W = qRgb(255, 255, 255);
const QRgb R = qRgb(255, 0, 0);
const QRgb G = qRgb(0, 255, 0);
const QRgb B = qRgb(0, 0, 255);

// A device-independent bitmap: header, then masks (after a 40-byte header; inside larger ones),
// palette and pixel bytes. A 12-byte header is the old core one with 3-byte palette entries.
struct Dib {
    std::uint32_t headerSize = 40;
    std::int32_t width = 0;
    // Negative means the rows are stored top first. In an icon it counts colour rows plus mask
    // rows, so twice the picture's height.
    std::int32_t height = 0;
    unsigned bitCount = 0;
    // 0 is plain, 1 RLE8, 2 RLE4, 3 colour masks and 4 an embedded JPEG.
    std::uint32_t compression = 0;
    // Zero stands for the full table, such as 16 entries at 4 bits. DibBytes writes the palette as
    // given whatever this says, so the two can be made to disagree.
    std::uint32_t coloursUsed = 0;
    std::vector<std::uint32_t> masks = {};
    std::vector<QRgb> palette = {};
    std::vector<std::uint8_t> pixels = {};
};

// Writes the fields without checking them against each other, which is what lets the hostile files
// declare sizes their bytes do not have. A negative height goes out as its two's complement, so -2
// becomes 0xFFFFFFFE.
Blob DibBytes(const Dib& dib)
{
    Blob blob;
    blob.U32(dib.headerSize);
    if (dib.headerSize == 12) {
        blob.U16(dib.width).U16(dib.height).U16(1).U16(dib.bitCount);
        for (QRgb c : dib.palette)
            blob.U8(qBlue(c)).U8(qGreen(c)).U8(qRed(c));
        return blob.Append(dib.pixels);
    }
    blob.U32(dib.width).U32(dib.height).U16(1).U16(dib.bitCount).U32(dib.compression);
    blob.U32(static_cast<std::uint32_t>(dib.pixels.size())).Zeros(8).U32(dib.coloursUsed).U32(0);
    for (std::uint32_t mask : dib.masks)
        blob.U32(mask);
    // Fills the header up to its declared size: 108 bytes with four masks leaves 108 - 40 - 16 =
    // 52 zeros. The size must be at least 40 plus the mask bytes, or this unsigned subtraction
    // wraps to a huge count.
    if (dib.headerSize > 40)
        blob.Zeros(dib.headerSize - 40 - 4 * dib.masks.size());
    // A QRgb is 0xAARRGGBB, so the little-endian write gives blue, green, red; the mask turns the
    // alpha byte into the zero that ends each entry.
    for (QRgb c : dib.palette)
        blob.U32(c & 0xFFFFFFu);
    return blob.Append(dib.pixels);
}

std::vector<std::uint8_t> Bmp(const Dib& dib)
{
    const std::vector<std::uint8_t> body = DibBytes(dib).Bytes();
    // The pixels are the last part of the body, so taking their size off the total gives their
    // start: 14 + 40 + 8 = 62 for a two-colour palette.
    const std::size_t pixelOffset = 14 + body.size() - dib.pixels.size();
    return Blob()
        .Raw({'B', 'M'})
        .U32(static_cast<std::uint32_t>(14 + body.size()))
        .U32(0)
        .U32(static_cast<std::uint32_t>(pixelOffset))
        .Append(body)
        .Bytes();
}

// An icon directory whose entries are the given bitmaps (or PNG files), in order.
std::vector<std::uint8_t> Ico(const std::vector<std::pair<Dib, std::vector<std::uint8_t>>>& entries)
{
    Blob file;
    file.U16(0).U16(1).U16(static_cast<unsigned>(entries.size()));
    // Images start after the 6-byte directory header and its 16-byte entries, at 38 for two
    // entries. Adding each image's size then gives the next one's offset, so images must be
    // appended in the order of their entries.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(entries.size());
    std::vector<std::uint8_t> images;
    for (const auto& [dib, mask] : entries) {
        Blob image = DibBytes(dib);
        image.Append(mask);
        const auto size = static_cast<std::uint32_t>(image.Bytes().size());
        // The directory gives the visible height, hence the half. Each size has a single byte
        // here, so 100000 is cut to 160 and only the bitmap header still carries the full number.
        file.U8(dib.width).U8(dib.height / 2).U8(0).U8(0).U16(1).U16(dib.bitCount);
        file.U32(size).U32(offset);
        offset += size;
        images.insert(images.end(), image.Bytes().begin(), image.Bytes().end());
    }
    return file.Append(images).Bytes();
}

// Gives the 18-byte header with no ID text, so the colour map or the pixels follow directly. In
// the descriptor the low four bits count alpha bits, 0x10 means right to left and 0x20 means top
// row first.
Blob TgaHeader(unsigned type, unsigned mapType, unsigned mapFirst, unsigned mapLength,
               unsigned mapBits, unsigned width, unsigned height, unsigned depth,
               unsigned descriptor)
{
    Blob blob;
    blob.U8(0).U8(mapType).U8(type).U16(mapFirst).U16(mapLength).U8(mapBits);
    return blob.U16(0).U16(0).U16(width).U16(height).U8(depth).U8(descriptor);
}

// Gives the 128-byte header, with RLE switched on. The width and height must be at least 1,
// because the format stores the last column and row, not the counts: a width of 3 is written as
// edges 0 and 2.
Blob PcxHeader(unsigned bitsPerPixel, unsigned planes, unsigned width, unsigned height,
               unsigned bytesPerLine, const std::vector<QRgb>& egaPalette)
{
    Blob blob;
    blob.U8(0x0A).U8(5).U8(1).U8(bitsPerPixel).U16(0).U16(0).U16(width - 1).U16(height - 1);
    blob.U16(72).U16(72);
    // The header has a fixed 48-byte palette area, so missing colours are filled with black to
    // keep the later fields in place.
    for (std::size_t i = 0; i < 16; ++i) {
        const QRgb c = i < egaPalette.size() ? egaPalette[i] : K;
        blob.U8(qRed(c)).U8(qGreen(c)).U8(qBlue(c));
    }
    blob.U8(0).U8(planes).U16(bytesPerLine).U16(1).Zeros(58);
    return blob;
}

std::vector<CodecFixture> BmpFixtures()
{
    const ImageCodec* bmp = &BmpCodec();
    // The RLE4 case leaves coloursUsed at zero, which calls for all 16 entries; a shorter table
    // would shift the pixel data into the palette's place.
    std::vector<QRgb> rgb(16, K);
    rgb[0] = R, rgb[1] = G, rgb[2] = B;
    // Pixel bytes run bottom row first unless the height is negative: in the 1-bit case 0x40 (010)
    // is the lower row K W K and 0xA0 (101) the upper W K W. Index 5 in a three-colour palette
    // must give black. In RLE8, six pixels in a four-pixel row lose two, and pixels skipped by a
    // delta stay black. In RLE4, byte 0x01 alternates indices 0, 1, 0. Five-bit values scale by
    // truncation: 16 * 255 / 31 gives 131.
    return {
        {"BMP 1-bit bottom-up, rows padded", bmp,
         Bmp({.width = 3, .height = 2, .bitCount = 1, .palette = {K, W},
              .pixels = {0x40, 0, 0, 0, 0xA0, 0, 0, 0}}),
         3, 2, {W, K, W, K, W, K}},
        {"BMP 4-bit top-down, short palette", bmp,
         Bmp({.width = 3, .height = -2, .bitCount = 4, .coloursUsed = 3, .palette = {R, G, B},
              .pixels = {0x01, 0x20, 0, 0, 0x22, 0x50, 0, 0}}),
         3, 2, {R, G, B, B, B, K}},
        {"BMP 8-bit", bmp,
         Bmp({.width = 2, .height = 2, .bitCount = 8, .coloursUsed = 2, .palette = {G, B},
              .pixels = {1, 0, 0, 0, 0, 1, 0, 0}}),
         2, 2, {G, B, B, G}},
        {"BMP core header, 1-bit", bmp,
         Bmp({.headerSize = 12, .width = 2, .height = 1, .bitCount = 1, .palette = {R, B},
              .pixels = {0x40, 0, 0, 0}}),
         2, 1, {R, B}},
        // A run past the row end, an absolute block, a delta, and a delta below the picture.
        {"BMP RLE8", bmp,
         Bmp({.width = 4, .height = 3, .bitCount = 8, .compression = 1, .coloursUsed = 4,
              .palette = {K, R, G, B},
              .pixels = {6, 1, 0, 0, 0, 3, 2, 3, 2, 0, 0, 0, 0, 2, 2, 0, 2, 3,
                         0, 2, 0, 5, 3, 1, 0, 1}}),
         4, 3, {K, K, B, B, G, B, G, K, R, R, R, R}},
        {"BMP RLE4", bmp,
         Bmp({.width = 5, .height = 1, .bitCount = 4, .compression = 2, .palette = rgb,
              .pixels = {3, 0x01, 0, 3, 0x21, 0x00, 0, 1}}),
         5, 1, {R, G, R, B, G}},
        {"BMP 16-bit 5-5-5", bmp,
         Bmp({.width = 2, .height = 1, .bitCount = 16, .pixels = {0x00, 0x7C, 0x10, 0x00}}),
         2, 1, {R, qRgb(0, 0, 131)}},
        {"BMP 16-bit 5-6-5 bit fields", bmp,
         Bmp({.width = 2, .height = 1, .bitCount = 16, .compression = 3,
              .masks = {0xF800, 0x07E0, 0x001F}, .pixels = {0xE0, 0x07, 0x10, 0x80}}),
         2, 1, {G, qRgb(131, 0, 131)}},
        {"BMP 32-bit plain: the fourth byte is no alpha", bmp,
         Bmp({.width = 1, .height = 1, .bitCount = 32, .pixels = {0x30, 0x20, 0x10, 0x80}}),
         1, 1, {qRgb(0x10, 0x20, 0x30)}},
        {"BMP 32-bit with an alpha mask", bmp,
         Bmp({.headerSize = 108, .width = 2, .height = 1, .bitCount = 32, .compression = 3,
              .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000u},
              .pixels = {0x30, 0x20, 0x10, 0x80, 0, 0, 0, 0}}),
         2, 1, {qRgba(0x10, 0x20, 0x30, 0x80), qRgba(0, 0, 0, 0)}},
    };
}

std::vector<CodecFixture> IcoFixtures()
{
    const ImageCodec* ico = &IcoCodec();
    // Stored first, so a file cut inside the larger image after it still holds one whole image.
    // That is why this fixture does not claim that every prefix fails.
    const Dib small{.width = 1, .height = 2, .bitCount = 32, .pixels = {0, 0, 255, 255}};
    // Bottom row R G; top row G R, and the top right pixel masked out.
    const Dib large{.width = 2, .height = 4, .bitCount = 1, .palette = {R, G},
                    .pixels = {0x40, 0, 0, 0, 0x80, 0, 0, 0}};
    // Both pixels have alpha 0, blue then green. Taken literally the icon would be invisible, so
    // opacity must come from the mask, where 0x40 hides only the second pixel.
    const Dib clearAlpha{.width = 2, .height = 2, .bitCount = 32,
                         .pixels = {0xFF, 0, 0, 0, 0, 0xFF, 0, 0}};
    // A masked pixel keeps its colour and loses only its alpha, so the expected value is a red
    // with alpha 0 and not plain zero.
    return {
        {"ICO: the largest entry, with its AND mask", ico,
         Ico({{small, {0, 0, 0, 0}}, {large, {0, 0, 0, 0, 0x40, 0, 0, 0}}}),
         2, 2, {G, qRgba(255, 0, 0, 0), R, G}, false},
        {"ICO 32-bit whose alpha is all zero: the AND mask decides", ico,
         Ico({{clearAlpha, {0x40, 0, 0, 0}}}),
         2, 1, {B, qRgba(0, 255, 0, 0)}},
    };
}

std::vector<CodecFixture> TgaFixtures()
{
    const ImageCodec* tga = &TgaCodec();
    // In an RLE packet the top bit marks a run and the low seven bits hold the count less one:
    // 0x83 repeats one pixel four times, 0x01 is followed by two literal pixels. With three pixels
    // to a row, that first run fills the bottom row and the first pixel above it. In the 16-bit
    // case 0xFC00 has the alpha bit set and gives opaque red, while 0x001F lacks it and gives
    // transparent blue.
    return {
        // The first run reaches into the second row.
        {"TGA RLE true colour", tga,
         TgaHeader(10, 0, 0, 0, 0, 3, 2, 24, 0)
             .Raw({0x83, 0, 0, 255, 0x01, 255, 0, 0, 0, 255, 0})
             .Bytes(),
         3, 2, {R, B, G, R, R, R}},
        // Map starts at index 1: index 0 has no colour.
        {"TGA RLE colour-mapped, top-left origin", tga,
         TgaHeader(9, 1, 1, 2, 24, 2, 2, 8, 0x20)
             .Raw({0, 0, 255, 0, 255, 0})
             .Raw({0x01, 1, 2, 0x81, 0})
             .Bytes(),
         2, 2, {R, G, K, K}},
        {"TGA grey, right-to-left", tga,
         TgaHeader(3, 0, 0, 0, 0, 2, 1, 8, 0x10).Raw({0x10, 0x80}).Bytes(),
         2, 1, {qRgb(0x80, 0x80, 0x80), qRgb(0x10, 0x10, 0x10)}},
        {"TGA 16-bit with an alpha bit", tga,
         TgaHeader(2, 0, 0, 0, 0, 2, 1, 16, 1).Raw({0x00, 0xFC, 0x1F, 0x00}).Bytes(),
         2, 1, {R, qRgba(0, 0, 255, 0)}},
    };
}

std::vector<CodecFixture> PcxFixtures()
{
    const ImageCodec* pcx = &PcxCodec();
    // Three pixels take four bytes a line, so each line ends in one filler byte that must not show
    // up as a pixel. Bytes from 0xC0 up mark a run, with the count in the low six bits, so the
    // value 200 can only be written as a run of one, 0xC1 200. The 0x0C announces the palette that
    // follows.
    Blob paletted = PcxHeader(8, 1, 3, 2, 4, {});
    // The run of index 0 goes from the first line's filler byte into the second line.
    paletted.Raw({0xC3, 1, 0xC2, 0, 0xC1, 200, 3, 0x00}).U8(0x0C);
    for (unsigned i = 0; i < 256; ++i) {
        const QRgb c = i == 1 ? R : i == 3 ? G : i == 200 ? B : K;
        paletted.U8(qRed(c)).U8(qGreen(c)).U8(qBlue(c));
    }
    std::vector<QRgb> ega(16, K);
    ega[5] = R, ega[10] = G, ega[15] = B;
    Blob planar = PcxHeader(1, 4, 3, 1, 2, ega);
    // Each plane supplies one bit of the index, lowest plane first, in two bytes per line. The
    // planes read 101, 011, 101, 011, so the first pixel is 1 + 4 = 5, the second 2 + 8 = 10 and
    // the third 15. No byte reaches 0xC0, so all are literals.
    planar.Raw({0xA0, 0, 0x60, 0, 0xA0, 0, 0x60, 0});
    return {
        {"PCX 8-bit with the palette at the end", pcx, paletted.Bytes(), 3, 2, {R, R, R, K, B, G}},
        {"PCX 16 colours in four 1-bit planes", pcx, planar.Bytes(), 3, 1, {R, G, B}},
    };
}

// The bytes with a little-endian 32-bit value put at `offset`.
std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> bytes, std::size_t offset,
                                  std::uint32_t value)
{
    // Overwrites in place, so the file keeps its length. at() throws if the four bytes do not fit,
    // which stops a wrong offset from corrupting memory in the test itself.
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
}

std::vector<HostileFile> HostileBmpFiles()
{
    const ImageCodec* bmp = &BmpCodec();
    // Byte 10 of this file holds the pixel offset and byte 14 the header size; the two patched
    // cases below overwrite just those fields.
    const std::vector<std::uint8_t> valid =
        Bmp({.width = 1, .height = 1, .bitCount = 24, .pixels = {1, 2, 3, 0}});
    const char* corrupt = "Corrupt BMP file";
    // The expected text shows which check must refuse the file. 8000 x 8000 must pass the size
    // limits and fail because 192,000,000 pixel bytes are declared and three are present; 30000 x
    // 30000 must fail on its dimensions, as compressed data may be short.
    return {
        {"BMP beyond the size limits", bmp,
         Bmp({.width = 100000, .height = 100000, .bitCount = 24}), "Image too large"},
        {"BMP RLE8 beyond the size limits", bmp,
         Bmp({.width = 30000, .height = 30000, .bitCount = 8, .compression = 1,
              .coloursUsed = 1, .palette = {K}, .pixels = {0, 1}}),
         "Image too large"},
        {"BMP far larger than its pixel bytes", bmp,
         Bmp({.width = 8000, .height = 8000, .bitCount = 24, .pixels = {1, 2, 3}}), corrupt},
        {"BMP pixel offset past the end", bmp, Patched(valid, 10, 0xFFFFFF00u), corrupt},
        {"BMP header size past the end", bmp, Patched(valid, 14, 0xFFFFFFF0u), corrupt},
        {"BMP palette larger than the file", bmp,
         Bmp({.width = 1, .height = 1, .bitCount = 8, .coloursUsed = 0x7FFFFFFF,
              .palette = {R}, .pixels = {0, 0, 0, 0}}),
         corrupt},
        {"BMP with JPEG inside", bmp,
         Bmp({.width = 1, .height = 1, .bitCount = 24, .compression = 4, .pixels = {0xFF}}),
         "Unsupported BMP compression"},
        {"BMP RLE8 without its end code", bmp,
         Bmp({.width = 2, .height = 1, .bitCount = 8, .compression = 1, .palette = {K},
              .pixels = {2, 0, 0, 0}}),
         corrupt},
        {"BMP RLE8 absolute block past the end", bmp,
         Bmp({.width = 2, .height = 1, .bitCount = 8, .compression = 1, .palette = {K},
              .pixels = {0, 10, 1, 2}}),
         corrupt},
    };
}

std::vector<HostileFile> HostileOtherFiles()
{
    const ImageCodec* ico = &IcoCodec();
    const ImageCodec* tga = &TgaCodec();
    const ImageCodec* pcx = &PcxCodec();
    const Dib huge{.width = 100000, .height = 200000, .bitCount = 32};
    std::vector<std::uint8_t> inverted = PcxHeader(8, 3, 3, 1, 4, {}).Zeros(12).Bytes();
    // Byte 4 is the low byte of the left edge; the right edge stays at 2, so the width would come
    // out negative.
    inverted[4] = 10;  // left edge right of the right one
    // The first icon entry claims 40 bytes at 0xFFFFFFF0: a sum kept in 32 bits wraps to 24, which
    // would look as if it lay within the 62-byte file. The short RLE files declare 8000 x 8000
    // pixels but hold a single run, of 128 pixels for TGA and one byte for PCX. The last PCX gives
    // 10 bytes per line for 100 eight-bit pixels.
    return {
        {"ICO entry past the end", ico,
         Blob().U16(0).U16(1).U16(1).Raw({1, 1, 0, 0}).U16(1).U16(32).U32(40)
             .U32(0xFFFFFFF0u).Zeros(40).Bytes(),
         "Corrupt ICO file"},
        {"ICO without entries", ico, Blob().U16(0).U16(1).U16(0).Bytes(), "Corrupt ICO file"},
        {"ICO bitmap beyond the size limits", ico, Ico({{huge, {}}}), "Image too large"},
        {"TGA beyond the size limits", tga,
         TgaHeader(2, 0, 0, 0, 0, 65535, 65535, 24, 0).Bytes(), "Image too large"},
        {"TGA RLE far larger than its bytes", tga,
         TgaHeader(10, 0, 0, 0, 0, 8000, 8000, 24, 0).Raw({0xFF, 1, 2, 3}).Bytes(),
         "Corrupt TGA file"},
        {"TGA colour map past the end", tga,
         TgaHeader(1, 1, 0, 256, 24, 1, 1, 8, 0).Raw({0, 0, 0}).Bytes(), "Corrupt TGA file"},
        {"TGA of an unknown type", tga,
         TgaHeader(32, 0, 0, 0, 0, 1, 1, 24, 0).Raw({1, 2, 3}).Bytes(), "Unsupported TGA type"},
        {"PCX edges inverted", pcx, inverted, "Corrupt PCX file"},
        {"PCX RLE far larger than its bytes", pcx,
         PcxHeader(8, 3, 8000, 8000, 8000, {}).Raw({0xC1, 0}).Bytes(), "Corrupt PCX file"},
        {"PCX line shorter than its pixels", pcx,
         PcxHeader(8, 3, 100, 1, 10, {}).Zeros(30).Bytes(), "Corrupt PCX file"},
    };
}

}  // namespace

Blob& Blob::U8(unsigned value)
{
    // Keeps the low eight bits and drops the rest, which U16 and U32 rely on to split a value
    // without masking each byte.
    bytes_.push_back(static_cast<std::uint8_t>(value));
    return *this;
}

Blob& Blob::U16(unsigned value)
{
    return U8(value).U8(value >> 8);
}

Blob& Blob::U32(std::uint32_t value)
{
    return U16(value & 0xFFFF).U16(value >> 16);
}

Blob& Blob::Raw(std::initializer_list<unsigned> bytes)
{
    for (unsigned b : bytes)
        U8(b);
    return *this;
}

Blob& Blob::Append(const std::vector<std::uint8_t>& bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

Blob& Blob::Zeros(std::size_t count)
{
    bytes_.insert(bytes_.end(), count, 0);
    return *this;
}

std::vector<CodecFixture> OwnCodecFixtures()
{
    std::vector<CodecFixture> all;
    // The four functions have the same type, so the list holds plain function pointers. Each
    // returned vector lives until its inner loop ends, which makes moving out of its elements
    // valid.
    for (auto part : {BmpFixtures, IcoFixtures, TgaFixtures, PcxFixtures}) {
        for (CodecFixture& fixture : part())
            all.push_back(std::move(fixture));
    }
    return all;
}

std::vector<HostileFile> HostileFiles()
{
    std::vector<HostileFile> all = HostileBmpFiles();
    for (HostileFile& file : HostileOtherFiles())
        all.push_back(std::move(file));
    return all;
}

}  // namespace stillwave::test
