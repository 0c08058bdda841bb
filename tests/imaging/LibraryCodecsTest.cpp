// The codecs backed by libraries: JPEG, PNG, TIFF, JPEG 2000 and WMF.
#include "imaging/ImageCodec.h"

#include <gtest/gtest.h>


#include "support/ChildProcess.h"
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <zlib.h>

#include "imaging/Picture.h"
#include "support/TempDir.h"

namespace stillwave {
namespace {

using test::Fixture;
using test::ReadFile;
using test::TempDir;

std::span<const std::uint8_t> Bytes(const std::string& data)
{
    return {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()};
}

// Compresses like a camera frame: gradients in every channel, a hard edge and noise. With
// `translucent`, alpha sweeps across the columns, 0 and 255 included.
QImage Sample(int width, int height, bool translucent)
{
    QImage image(width, height, QImage::Format_ARGB32);
    std::mt19937 noise(7);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int grain = static_cast<int>(noise() % 9) - 4;
            const int edge = x > width / 2 ? 60 : 0;
            const int alpha = translucent ? x * 255 / (width - 1) : 255;
            image.setPixel(x, y, qRgba(std::clamp(x * 255 / width + grain, 0, 255),
                                       std::clamp(y * 255 / height + edge + grain, 0, 255),
                                       std::clamp(128 + grain - edge, 0, 255), alpha));
        }
    }
    return image;
}

// Mean absolute difference over the four channels; infinite when the sizes differ.
double MeanError(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return INFINITY;
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y), q = right.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                   + std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
        }
    }
    return sum / (4.0 * left.width() * left.height());
}

std::string EncodeOrEmpty(ImageType type, const QImage& image, std::uint8_t quality = 75)
{
    std::string out, error;
    EXPECT_TRUE(CodecFor(type)->Encode(image, EncodeOptions{quality}, out, error)) << error;
    return out;
}

// Decoding must fail, with a text and without a picture.
void ExpectRefused(ImageType type, const std::string& data, const std::string& what)
{
    QImage out;
    std::string error;
    EXPECT_FALSE(CodecFor(type)->Decode(Bytes(data), out, error)) << what;
    EXPECT_FALSE(error.empty()) << what;
}

std::string FlipByte(std::string data, std::size_t at)
{
    data.at(at) = static_cast<char>(data.at(at) ^ 0xFF);
    return data;
}

void PutBigEndian(std::string& data, std::size_t at, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        data.at(at + i) = static_cast<char>(value >> (8 * (bytes - 1 - i)));
}

TEST(LibraryCodecs, RoundTripThroughMemoryAndFiles)
{
    struct Case {
        ImageType type;
        const char* name;
        bool translucent;
        std::uint8_t quality;
        double maxError;
    } const cases[] = {
        {ImageType::Png, "exact.png", true, 75, 0},
        {ImageType::Tiff, "exact.tif", true, 75, 0},
        {ImageType::Tiff, "opaque.tif", false, 75, 0},
        {ImageType::Jpeg, "photo.jpg", false, 90, 3},
        {ImageType::Jp2, "lossy.jp2", true, 75, 3},
        {ImageType::Jp2, "lossless.jp2", true, 100, 0},
    };
    TempDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture original(Sample(97, 61, c.translucent));
        original.SetJpegQuality(c.quality);
        std::string encoded;
        ASSERT_TRUE(original.Encode(c.type, encoded)) << original.LastError();
        Picture fromMemory;
        ASSERT_TRUE(fromMemory.Decode(encoded.data(), encoded.size(), c.type))
            << fromMemory.LastError();
        EXPECT_LE(MeanError(fromMemory.Image(), original.Image()), c.maxError);

        const std::string path = folder.File(c.name);
        ASSERT_TRUE(original.Save(path, c.type)) << original.LastError();
        EXPECT_EQ(ReadFile(path), encoded);
        Picture fromFile;
        ASSERT_TRUE(fromFile.Load(path, c.type)) << fromFile.LastError();
        EXPECT_EQ(fromFile.Image(), fromMemory.Image());
    }
}

// Layouts our writers never produce, written by another program: each decodes to what Qt's own
// readers make of the same file, or of the reference picture they were made from.
TEST(LibraryCodecs, DecodesForeignLayouts)
{
    const QImage reference(QString::fromStdString(Fixture("imaging/lib-reference.png")));
    ASSERT_FALSE(reference.isNull());
    struct Case {
        const char* fixture;
        ImageType type;
        bool againstReference;  // else against Qt's reading of the fixture itself
        double maxError;
    } const cases[] = {
        {"lib-interlaced16.png", ImageType::Png, false, 0},
        {"lib-palette-trns.png", ImageType::Png, false, 0},
        {"lib-grey4.png", ImageType::Png, false, 0},
        {"lib-cmyk.jpg", ImageType::Jpeg, false, 1},
        {"lib-tiled16.tif", ImageType::Tiff, true, 0},
        {"lib-codestream.j2k", ImageType::Jp2, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string path = Fixture(std::string("imaging/") + c.fixture);
        const std::string data = ReadFile(path);
        QImage decoded;
        std::string error;
        ASSERT_TRUE(CodecFor(c.type)->Decode(Bytes(data), decoded, error)) << error;
        EXPECT_EQ(decoded.format(), QImage::Format_ARGB32);
        const QImage expected = c.againstReference ? reference
                                                   : QImage(QString::fromStdString(path));
        ASSERT_FALSE(expected.isNull());
        EXPECT_LE(MeanError(decoded, expected), c.maxError);
    }
}

TEST(LibraryCodecs, JpegQualityByteIsClampedAndOrdersSizes)
{
    const QImage image = Sample(160, 120, false);
    const std::string lowest = EncodeOrEmpty(ImageType::Jpeg, image, 1);
    const std::string usual = EncodeOrEmpty(ImageType::Jpeg, image, 52);
    const std::string best = EncodeOrEmpty(ImageType::Jpeg, image, 100);
    EXPECT_LT(lowest.size(), usual.size());
    EXPECT_LT(usual.size(), best.size());
    EXPECT_EQ(EncodeOrEmpty(ImageType::Jpeg, image, 255), best);
    EXPECT_EQ(EncodeOrEmpty(ImageType::Jpeg, image, 0), lowest);
}

// Every encoder reads one 32-bit word per pixel: a picture in another layout is written as its
// conversion (to RGB32 for JPEG, to ARGB32 for the others). A null picture is refused with the
// text of the codec's family.
TEST(ImageCodecs, EncodersTakeAnyLayoutAsItsWordConversion)
{
    const struct {
        ImageType type;
        QImage::Format words;
        const char* nullText;
    } cases[] = {
        {ImageType::Jpeg, QImage::Format_RGB32, "No image to save"},
        {ImageType::Png, QImage::Format_ARGB32, "No image to save"},
        {ImageType::Tiff, QImage::Format_ARGB32, "No image to save"},
        {ImageType::Jp2, QImage::Format_ARGB32, "No image to save"},
        {ImageType::Bmp, QImage::Format_ARGB32, "Empty image"},
        {ImageType::Ico, QImage::Format_ARGB32, "Empty image"},
        {ImageType::Tga, QImage::Format_ARGB32, "Empty image"},
        {ImageType::Pcx, QImage::Format_ARGB32, "Empty image"},
    };
    const QImage translucent = Sample(24, 16, true);
    const QImage layouts[] = {
        translucent.convertToFormat(QImage::Format_ARGB32_Premultiplied),
        translucent.convertToFormat(QImage::Format_RGBA8888),
        translucent.convertToFormat(QImage::Format_RGB888),
        translucent.convertToFormat(QImage::Format_RGB32),
    };
    for (const auto& c : cases) {
        for (const QImage& image : layouts) {
            const QImage words = image.convertToFormat(c.words);
            EXPECT_EQ(EncodeOrEmpty(c.type, image), EncodeOrEmpty(c.type, words))
                << static_cast<int>(c.type) << " from layout " << image.format();
        }
        std::string out, error;
        EXPECT_FALSE(CodecFor(c.type)->Encode(QImage(), EncodeOptions{}, out, error));
        EXPECT_EQ(error, c.nullText) << static_cast<int>(c.type);
    }
}

TEST(LibraryCodecs, TruncatedAndCorruptFilesFailWithText)
{
    const QImage image = Sample(40, 30, true);
    struct Case {
        ImageType type;
        std::string data;
        std::vector<std::size_t> flips;  // header bytes whose inversion must be noticed
    } const cases[] = {
        {ImageType::Png, EncodeOrEmpty(ImageType::Png, image), {1, 12, 20}},
        {ImageType::Jpeg, EncodeOrEmpty(ImageType::Jpeg, image), {0, 1}},
        {ImageType::Tiff, EncodeOrEmpty(ImageType::Tiff, image), {0, 2, 4}},
        {ImageType::Jp2, EncodeOrEmpty(ImageType::Jp2, image), {4, 8}},
        {ImageType::Wmf, ReadFile(Fixture("imaging/lib-rectangle.wmf")), {0, 24, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        ASSERT_GT(c.data.size(), 64u);
        const std::size_t n = c.data.size();
        for (std::size_t length : {std::size_t{0}, std::size_t{3}, std::size_t{16}, n / 4, n / 2,
                                   n * 3 / 4})
            ExpectRefused(c.type, c.data.substr(0, length), "prefix " + std::to_string(length));
        for (std::size_t at : c.flips)
            ExpectRefused(c.type, FlipByte(c.data, at), "flipped byte " + std::to_string(at));
    }
}

// Headers that claim 20000 x 20000 pixels: each side is allowed, the whole is not, and no
// decoder may allocate for it.
TEST(LibraryCodecs, HostileDimensionsAreRefusedBeforeDecoding)
{
    const QImage tiny = Sample(8, 8, false);

    std::string jpeg = EncodeOrEmpty(ImageType::Jpeg, tiny);
    const std::size_t frame = jpeg.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    PutBigEndian(jpeg, frame + 5, 20000, 2);
    PutBigEndian(jpeg, frame + 7, 20000, 2);

    std::string png = EncodeOrEmpty(ImageType::Png, tiny);
    PutBigEndian(png, 16, 20000, 4);
    PutBigEndian(png, 20, 20000, 4);
    PutBigEndian(png, 29, static_cast<std::uint32_t>(crc32(0, Bytes(png).data() + 12, 17)), 4);

    // Little-endian TIFF: width, height, 8-bit RGB, one uncompressed strip of 3 bytes.
    std::string tiff("II*\0\x08\0\0\0", 8);
    const std::uint16_t tags[][2] = {{256, 4}, {257, 4}, {258, 3}, {262, 3}, {273, 4},
                                     {277, 3}, {278, 4}, {279, 4}};
    const std::uint32_t values[] = {20000, 20000, 8, 2, 110, 3, 1, 3};
    tiff += std::string("\x08\0", 2);
    for (int i = 0; i < 8; ++i) {
        const std::uint32_t entry[] = {tags[i][0] | (std::uint32_t{tags[i][1]} << 16), 1,
                                       values[i]};
        tiff.append(reinterpret_cast<const char*>(entry), sizeof entry);
    }
    tiff += std::string("\0\0\0\0\x10\x20\x30", 7);

    std::string j2k = ReadFile(Fixture("imaging/lib-codestream.j2k"));
    for (std::size_t at : {8, 12, 24, 28})  // image and tile width and height in the SIZ segment
        PutBigEndian(j2k, at, 20000, 4);

    std::string wmf = ReadFile(Fixture("imaging/lib-rectangle.wmf"));
    wmf[10] = 0x30, wmf[11] = 0x75;  // right 30000
    wmf[12] = 0x30, wmf[13] = 0x75;  // bottom 30000
    wmf[14] = 1, wmf[15] = 0;        // one unit per inch

    struct Case {
        ImageType type;
        const std::string& data;
    } const cases[] = {{ImageType::Jpeg, jpeg}, {ImageType::Png, png}, {ImageType::Tiff, tiff},
                       {ImageType::Jp2, j2k}, {ImageType::Wmf, wmf}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        QImage out;
        std::string error;
        EXPECT_FALSE(CodecFor(c.type)->Decode(Bytes(c.data), out, error));
        EXPECT_EQ(error, "Image too large");
    }
}

TEST(LibraryCodecs, WmfRendersItsRecordsAndMetafilesAreNeverSaved)
{
    Picture picture;
    ASSERT_TRUE(picture.Load(Fixture("imaging/lib-rectangle.wmf"), ImageType::Wmf))
        << picture.LastError();
    // The placeable header says 100 x 50 units at 96 units per inch; the red rectangle spans
    // (10, 10)-(90, 40) on a white page.
    ASSERT_EQ(picture.Image().size(), QSize(100, 50));
    EXPECT_EQ(picture.Image().pixel(50, 25), qRgb(255, 0, 0));
    EXPECT_EQ(picture.Image().pixel(3, 3), qRgb(255, 255, 255));
    EXPECT_EQ(picture.Image().pixel(96, 46), qRgb(255, 255, 255));

    TempDir folder;
    EXPECT_FALSE(picture.Save(folder.File("copy.wmf"), ImageType::Wmf));
    EXPECT_EQ(picture.LastError(), "Save WMF not supported");
    EXPECT_FALSE(std::filesystem::exists(folder.File("copy.wmf")));

    // An enhanced metafile: record type 1, " EMF" at byte 40.
    std::string emf(88, '\0');
    emf[0] = 1;
    emf[4] = 88;
    emf.replace(40, 4, " EMF");
    EXPECT_FALSE(picture.Decode(emf.data(), emf.size(), ImageType::Wmf));
    EXPECT_EQ(picture.LastError(), "EMF pictures are not supported");
}

// A second reader: ImageMagick's identify must see the size we wrote.
TEST(LibraryCodecs, WrittenFilesOpenInAnotherReader)
{
    const char* identify = "/usr/bin/identify";
    if (!std::filesystem::exists(identify))
        GTEST_SKIP() << "no " << identify;
    TempDir folder;
    struct Case {
        ImageType type;
        const char* name;
    } const cases[] = {{ImageType::Jpeg, "a.jpg"}, {ImageType::Png, "a.png"},
                       {ImageType::Tiff, "a.tif"}, {ImageType::Jp2, "a.jp2"}};
    Picture picture(Sample(64, 48, true));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(c.name);
        ASSERT_TRUE(picture.Save(path, c.type)) << picture.LastError();
        const test::RunResult identified =
            test::RunProgram(identify, {"-format", "%w %h", path}, 30000);
        ASSERT_TRUE(identified.finished) << identified.error;
        EXPECT_EQ(identified.exitCode, 0) << identified.errorOutput;
        EXPECT_EQ(identified.output, "64 48");
    }
}

}  // namespace
}  // namespace stillwave
