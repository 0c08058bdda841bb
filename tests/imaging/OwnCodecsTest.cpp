/*
 * Runs the BMP, ICO, TGA and PCX codecs over pictures encoded here and over hand-made files, and
 * checks pixels, sizes and error texts. The write cases drive one side: a small picture is built
 * for the case, encoded, and read back by the same codec or by ImageMagick. The other side joins
 * those encoded files with the fixtures and feeds them, whole, cut short or with changed bytes, to
 * the decoders. Expected pixels come from the picture generator or the fixture, not from a
 * decoder.
 */
#include "imaging/ImageCodec.h"

#include "OwnCodecFixtures.h"
#include "support/Pixels.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>


#include "support/ChildProcess.h"
#include <QStringList>

#include <filesystem>

namespace stillwave {
namespace {

using test::CodecFixture;
using test::HostileFile;
using test::PixelsOf;

// Decodes from an exactly sized heap copy, so a sanitizer sees any read past the end.
bool DecodeCopy(const ImageCodec& codec, const std::uint8_t* data, std::size_t length,
                QImage& out, std::string& error)
{
    const std::vector<std::uint8_t> copy(data, data + length);
    return codec.Decode(copy, out, error);
}

// Distinct colours everywhere; alpha (including 0) only when asked for.
QImage TestPicture(int width, int height, bool withAlpha)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // With alpha, pixel (0, 0) is fully transparent and (4, 1) gets 160 + 10 + 1 = 171.
            // The colour formulas stay within a byte only up to 5 x 4 pixels: column 5 would give
            // red 257, which qRgba wraps.
            const int alpha = !withAlpha ? 255 : (x + y) % 3 == 0 ? 0 : 40 * x + 10 * y + 1;
            image.setPixel(x, y, qRgba(50 * x + 7, 60 * y + 20, (30 * x * y + 200) & 0xFF, alpha));
        }
    }
    return image;
}

struct WriteCase {
    const char* name;
    const ImageCodec* codec;
    const char* extension;
    // Chooses both the input picture and the expected pixels, so TGA appears twice, once for each
    // kind of picture.
    bool keepsAlpha;
};

const WriteCase kWriteCases[] = {
    {"BMP", &BmpCodec(), "bmp", false},
    {"ICO", &IcoCodec(), "ico", true},
    {"TGA opaque", &TgaCodec(), "tga", false},
    {"TGA with alpha", &TgaCodec(), "tga", true},
    {"PCX", &PcxCodec(), "pcx", false},
};

// Odd width: BMP and ICO rows need padding, PCX lines a filler byte.
QImage WriteCasePicture(const WriteCase& c)
{
    const QImage picture = TestPicture(5, 3, c.keepsAlpha);
    // Encoders take any format; opaque cases come in as packed 24-bit.
    return c.keepsAlpha ? picture : picture.convertToFormat(QImage::Format_RGB888);
}

// Failure is only recorded, since a function with a result cannot use ASSERT; the caller then
// works on whatever bytes were written.
std::vector<std::uint8_t> Encoded(const WriteCase& c)
{
    std::string bytes;
    std::string error;
    EXPECT_TRUE(c.codec->Encode(WriteCasePicture(c), EncodeOptions{}, bytes, error)) << error;
    return {bytes.begin(), bytes.end()};
}

TEST(OwnCodecsTest, WrittenPicturesReadBackExactly)
{
    for (const WriteCase& c : kWriteCases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> file = Encoded(c);
        QImage decoded;
        std::string error;
        ASSERT_TRUE(DecodeCopy(*c.codec, file.data(), file.size(), decoded, error)) << error;
        EXPECT_EQ(decoded.format(), QImage::Format_ARGB32);
        // Compared with a freshly made picture instead of the encoder's input. Opaque cases lose
        // nothing in the 24-bit conversion, and in alpha cases even fully transparent pixels must
        // keep their colour.
        EXPECT_EQ(PixelsOf(decoded), PixelsOf(TestPicture(5, 3, c.keepsAlpha)));
    }
}

// Our own reader could share a writer's mistake; ImageMagick cannot.
TEST(OwnCodecsTest, WrittenPicturesOpenInImageMagick)
{
    const char* convert = "/usr/bin/convert";
    if (!std::filesystem::exists(convert))
        GTEST_SKIP() << "ImageMagick is not installed";
    test::TempDir dir;
    for (const WriteCase& c : kWriteCases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> file = Encoded(c);
        // The extension matters to ImageMagick, because a TGA file has no leading signature to
        // recognise it by.
        const std::string path = dir.File(std::string("picture.") + c.extension);
        test::WriteFile(path, std::string(file.begin(), file.end()));

        // Auto-orient turns the picture upright if the file records another row order. The output
        // is raw, four bytes per pixel, so 5 x 3 pixels give 60 bytes.
        const test::RunResult converted =
            test::RunProgram(convert, {path, "-auto-orient", "-depth", "8", "rgba:-"}, 30000);
        ASSERT_TRUE(converted.finished) << converted.error;
        ASSERT_EQ(converted.exitCode, 0) << converted.errorOutput;
        const std::string& rgba = converted.output;

        std::vector<QRgb> seen;
        // The bound skips an incomplete last pixel instead of reading past the output; missing
        // pixels then show up as a shorter list in the comparison.
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(rgba.data() + i);
            seen.push_back(qRgba(p[0], p[1], p[2], p[3]));
        }
        EXPECT_EQ(seen, PixelsOf(TestPicture(5, 3, c.keepsAlpha)));
    }
}

TEST(OwnCodecsTest, LargeIconsAreScaledDownKeepingTheirAspect)
{
    // The longer side is brought down to 256 and the other follows, rounded and at least 1: 100 x
    // 1000 scales by 0.256 to 25.6, hence 26, while 300 x 1 keeps its single row. A picture
    // already at 256 is left alone.
    const struct {
        int width, height, iconWidth, iconHeight;
    } cases[] = {
        {512, 256, 256, 128}, {300, 1, 256, 1}, {100, 1000, 26, 256}, {256, 256, 256, 256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        QImage picture(c.width, c.height, QImage::Format_ARGB32);
        // A single colour survives any scaling filter, so the centre pixel can be compared
        // exactly.
        picture.fill(qRgba(10, 200, 30, 255));
        std::string bytes;
        std::string error;
        ASSERT_TRUE(IcoCodec().Encode(picture, EncodeOptions{}, bytes, error)) << error;
        QImage icon;
        ASSERT_TRUE(DecodeCopy(IcoCodec(), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                               bytes.size(), icon, error))
            << error;
        EXPECT_EQ(icon.size(), QSize(c.iconWidth, c.iconHeight));
        EXPECT_EQ(icon.pixel(icon.width() / 2, icon.height() / 2), qRgba(10, 200, 30, 255));
    }
}

TEST(OwnCodecsTest, IconsMayHoldAWholePngFile)
{
    const QImage picture = TestPicture(3, 2, true);
    std::string png;
    std::string error;
    if (!PngCodec().Encode(picture, EncodeOptions{}, png, error))
        GTEST_SKIP() << "PNG codec not available: " << error;
    test::Blob icon;
    // A 6-byte icon header with one image, then its 16-byte entry: width 3, height 2, one plane,
    // 32 bits. The image data starts right behind them, at 6 + 16 = 22.
    icon.U16(0).U16(1).U16(1).Raw({3, 2, 0, 0}).U16(1).U16(32);
    icon.U32(static_cast<std::uint32_t>(png.size())).U32(22);
    icon.Append({png.begin(), png.end()});
    QImage decoded;
    ASSERT_TRUE(DecodeCopy(IcoCodec(), icon.Bytes().data(), icon.Bytes().size(), decoded, error))
        << error;
    EXPECT_EQ(PixelsOf(decoded), PixelsOf(picture));
}

TEST(OwnCodecsTest, HandMadeFilesGiveExactPixels)
{
    for (const CodecFixture& f : test::OwnCodecFixtures()) {
        SCOPED_TRACE(f.name);
        QImage decoded;
        std::string error;
        ASSERT_TRUE(DecodeCopy(*f.codec, f.bytes.data(), f.bytes.size(), decoded, error)) << error;
        EXPECT_EQ(decoded.format(), QImage::Format_ARGB32);
        // The pixels are compared as a flat list, which cannot tell 2 x 3 from 3 x 2, so the size
        // needs its own check.
        EXPECT_EQ(decoded.size(), QSize(f.width, f.height));
        EXPECT_EQ(PixelsOf(decoded), f.pixels);
    }
}

struct ValidFile {
    std::string name;
    const ImageCodec* codec;
    std::vector<std::uint8_t> bytes;
};

// Every valid file we know of, hand-made or written by us.
std::vector<ValidFile> ValidFiles(bool onlyWhereEveryPrefixFails)
{
    std::vector<ValidFile> files;
    for (const WriteCase& c : kWriteCases)
        files.push_back({std::string("written ") + c.name, c.codec, Encoded(c)});
    // The fixtures belong to this temporary list, which lives until the loop ends, so their bytes
    // can be moved out instead of copied.
    for (CodecFixture& f : test::OwnCodecFixtures()) {
        // Fixtures that stay valid when shortened are left out only on request. Files written by
        // the codecs are always included, so losing even their last byte must make decoding fail.
        if (f.everyPrefixFails || !onlyWhereEveryPrefixFails)
            files.push_back({f.name, f.codec, std::move(f.bytes)});
    }
    return files;
}

TEST(OwnCodecsTest, EveryTruncationFailsWithAText)
{
    for (const auto& [name, codec, bytes] : ValidFiles(true)) {
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            QImage decoded;
            std::string error;
            const bool ok = DecodeCopy(*codec, bytes.data(), length, decoded, error);
            ASSERT_FALSE(ok) << name << " cut to " << length << " bytes";
            ASSERT_FALSE(error.empty()) << name << " cut to " << length << " bytes";
        }
    }
}

// Run under the address sanitizer, this shows no changed byte makes a decoder read outside the
// file or write outside its picture.
TEST(OwnCodecsTest, ChangedBytesNeverBreakADecoder)
{
    for (const auto& [name, codec, bytes] : ValidFiles(false)) {
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            // Zero, the top bit alone and all bits set push sizes, counts and offsets to their
            // extremes.
            for (const std::uint8_t value : {0x00, 0x80, 0xFF}) {
                std::vector<std::uint8_t> changed = bytes;
                changed[at] = value;
                QImage decoded;
                std::string error;
                // Either outcome is accepted, since a changed pixel byte, or one that already had
                // this value, still leaves a valid file. Success must give the usual format,
                // failure a text.
                if (DecodeCopy(*codec, changed.data(), changed.size(), decoded, error)) {
                    ASSERT_EQ(decoded.format(), QImage::Format_ARGB32) << name << " @" << at;
                } else {
                    ASSERT_FALSE(error.empty()) << name << " @" << at;
                }
            }
        }
    }
}

TEST(OwnCodecsTest, HostileHeadersAreRefusedWithTheirText)
{
    for (const HostileFile& f : test::HostileFiles()) {
        SCOPED_TRACE(f.name);
        QImage decoded;
        std::string error;
        EXPECT_FALSE(DecodeCopy(*f.codec, f.bytes.data(), f.bytes.size(), decoded, error));
        EXPECT_EQ(error, f.error);
    }
}

}  // namespace
}  // namespace stillwave
