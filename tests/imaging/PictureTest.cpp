#include "imaging/Picture.h"

#include "imaging/ImageCodec.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <unistd.h>

namespace stillwave {
namespace {

QImage Colourful(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(40 * x + 3, 50 * y + 9, 200 - 10 * x * y));
    }
    return image;
}

std::vector<std::string> FolderListing(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(PictureTest, SavedFilesLoadBackAndHoldExactlyTheEncodedBytes)
{
    test::TempDir dir;
    const struct {
        ImageType type;
        const char* name;
    } cases[] = {{ImageType::Bmp, "a.bmp"}, {ImageType::Ico, "a.ico"},
                 {ImageType::Tga, "a.tga"}, {ImageType::Pcx, "a.pcx"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        test::WriteFile(path, std::string(10000, 'x'));  // an older, longer file is replaced
        Picture picture(Colourful(5, 3));
        ASSERT_TRUE(picture.Save(path, c.type)) << picture.LastError();

        Picture loaded;
        ASSERT_TRUE(loaded.Load(path, c.type)) << loaded.LastError();
        EXPECT_EQ(loaded.Image(), Colourful(5, 3));

        std::string encoded;
        ASSERT_TRUE(picture.Encode(c.type, encoded)) << picture.LastError();
        EXPECT_EQ(encoded, test::ReadFile(path));
        Picture decoded;
        ASSERT_TRUE(decoded.Decode(encoded.data(), encoded.size(), c.type));
        EXPECT_EQ(decoded.Image(), Colourful(5, 3));
    }
    EXPECT_EQ(FolderListing(dir.Path()).size(), 4u);  // no temporary file left behind
}

TEST(PictureTest, FailuresLeaveTheirTextAndThePictureAsItWas)
{
    test::TempDir dir;
    test::WriteFile(dir.File("junk.bmp"), "not a bitmap at all");
    std::filesystem::create_directory(dir.File("folder.bmp"));
    const std::string huge = dir.File("huge.bmp");
    test::WriteFile(huge, "");
    ASSERT_EQ(::truncate(huge.c_str(), (off_t{512} << 20) + 1), 0);  // sparse: takes no space

    std::string wmfText;
    std::string ignored;
    WmfCodec().Encode(Colourful(2, 2), EncodeOptions{}, ignored, wmfText);

    std::string out;
    const struct {
        const char* name;
        std::function<bool(Picture&)> operation;
        std::string text;
    } cases[] = {
        {"load of an unknown type", [&](Picture& p) { return p.Load(huge, ImageType::Unknown); },
         "Unsupported operation for this format"},
        {"save of an unknown type",
         [&](Picture& p) { return p.Save(dir.File("a.gif"), ImageType::Unknown); },
         "Unsupported operation for this format"},
        {"encode to an unknown type", [&](Picture& p) { return p.Encode(ImageType::Unknown, out); },
         "Unsupported operation for this format"},
        {"missing file", [&](Picture& p) { return p.Load(dir.File("none.bmp"), ImageType::Bmp); },
         "File not found"},
        {"file over 512 MiB", [&](Picture& p) { return p.Load(huge, ImageType::Bmp); },
         "File too large"},
        {"codec's own text",
         [&](Picture& p) { return p.Load(dir.File("junk.bmp"), ImageType::Bmp); },
         "Not a BMP file"},
        {"codec's text on saving a metafile",
         [&](Picture& p) { return p.Save(dir.File("a.wmf"), ImageType::Wmf); }, wmfText},
        {"folder that does not exist",
         [&](Picture& p) { return p.Save(dir.File("no/such/folder/a.bmp"), ImageType::Bmp); },
         "Cannot write file"},
        {"name of a folder",
         [&](Picture& p) { return p.Save(dir.File("folder.bmp"), ImageType::Bmp); },
         "Cannot write file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picture picture(Colourful(3, 2));
        EXPECT_FALSE(c.operation(picture));
        EXPECT_EQ(picture.LastError(), c.text);
        EXPECT_EQ(picture.Image(), Colourful(3, 2));
    }

    Picture empty;
    EXPECT_FALSE(empty.Save(dir.File("junk.bmp"), ImageType::Bmp));
    EXPECT_EQ(empty.LastError(), "Empty image");
    EXPECT_EQ(test::ReadFile(dir.File("junk.bmp")), "not a bitmap at all");
    EXPECT_EQ(FolderListing(dir.Path()).size(), 3u);  // no temporary file left behind
}

TEST(PictureTest, CreateFromImageTakesADeepCopyAsArgb32)
{
    std::vector<uchar> memory(2 * 2 * 4, 0x40);
    QImage wrapped(memory.data(), 2, 2, QImage::Format_RGB32);
    Picture picture;
    ASSERT_TRUE(picture.CreateFromImage(wrapped));
    std::fill(memory.begin(), memory.end(), 0x00);  // the owner draws on
    EXPECT_EQ(picture.Image().format(), QImage::Format_ARGB32);
    EXPECT_EQ(picture.Image().pixel(1, 1), qRgba(0x40, 0x40, 0x40, 0xFF));

    EXPECT_FALSE(picture.CreateFromImage(QImage()));
    EXPECT_EQ(picture.LastError(), "Empty image");
    EXPECT_FALSE(picture.IsValid());
}

TEST(PictureTest, DrawAtItsOwnSizeCopiesEveryPixel)
{
    QImage target(4, 4, QImage::Format_RGB32);
    target.fill(qRgb(0, 0, 255));
    const Picture picture(Colourful(2, 3));
    ASSERT_TRUE(picture.Draw(target, 1, 1, -1, -1));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const bool inside = x >= 1 && x < 3 && y >= 1;
            EXPECT_EQ(target.pixel(x, y),
                      inside ? Colourful(2, 3).pixel(x - 1, y - 1) : qRgb(0, 0, 255))
                << x << "," << y;
        }
    }
}

TEST(PictureTest, DrawScalesTheWholePictureIntoTheRectangle)
{
    const struct {
        QSize picture;
        QRect drawn;  // as passed: width or height may be negative
        QRect covered;
    } cases[] = {
        {{1, 1}, {1, 0, 2, 3}, {1, 0, 2, 3}},    // enlarged
        {{8, 8}, {0, 0, 2, 2}, {0, 0, 2, 2}},    // shrunk
        {{2, 3}, {0, 1, -1, 1}, {0, 1, 2, 1}},   // own width
        {{2, 3}, {1, 0, 3, -7}, {1, 0, 3, 3}},   // own height
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.covered.width() * 10 + c.covered.height());
        QImage pixels(c.picture, QImage::Format_ARGB32);
        pixels.fill(qRgb(250, 10, 10));
        QImage target(5, 5, QImage::Format_RGB32);
        target.fill(qRgb(0, 200, 0));
        ASSERT_TRUE(Picture(pixels).Draw(target, c.drawn.x(), c.drawn.y(), c.drawn.width(),
                                         c.drawn.height()));
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 5; ++x) {
                EXPECT_EQ(target.pixel(x, y),
                          c.covered.contains(x, y) ? qRgb(250, 10, 10) : qRgb(0, 200, 0))
                    << x << "," << y;
            }
        }
    }

    QImage target(2, 2, QImage::Format_RGB32);
    QImage none;
    EXPECT_FALSE(Picture().Draw(target, 0, 0, -1, -1));
    const Picture picture(Colourful(1, 1));
    EXPECT_FALSE(picture.Draw(none, 0, 0, -1, -1));
    EXPECT_FALSE(picture.LastError().empty());
}

TEST(PictureTest, QualityByteReachesTheJpegEncoder)
{
    Picture picture(Colourful(64, 64));
    picture.SetJpegQuality(0);
    EXPECT_EQ(picture.JpegQuality(), 1);
    std::string low;
    if (!picture.Encode(ImageType::Jpeg, low))
        GTEST_SKIP() << "JPEG codec not available: " << picture.LastError();
    picture.SetJpegQuality(255);
    std::string high;
    ASSERT_TRUE(picture.Encode(ImageType::Jpeg, high));
    EXPECT_LT(low.size(), high.size());
}

}  // namespace
}  // namespace stillwave
