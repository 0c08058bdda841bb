#include "imaging/ImageType.h"

#include <gtest/gtest.h>

namespace stillwave {
namespace {

struct NameCase {
    const char* name;
    const char* extension;
    ImageType type;
};

TEST(ImageTypeTest, ExtensionDecidesTheTypeWhateverItsCase)
{
    const NameCase cases[] = {
        {"frame.bmp", "bmp", ImageType::Bmp},
        {"frame.DIB", "DIB", ImageType::Bmp},
        {"/tmp/cam.JPEG", "JPEG", ImageType::Jpeg},
        {"C:\\web\\cam.Jpg", "Jpg", ImageType::Jpeg},
        {"a.png", "png", ImageType::Png},
        {"a.ico", "ico", ImageType::Ico},
        {"a.tif", "tif", ImageType::Tiff},
        {"a.tiff", "tiff", ImageType::Tiff},
        {"a.tga", "tga", ImageType::Tga},
        {"a.pcx", "pcx", ImageType::Pcx},
        {"a.wmf", "wmf", ImageType::Wmf},
        {"a.EMF", "EMF", ImageType::Wmf},
        {"a.jp2", "jp2", ImageType::Jp2},
        {"archive.tar.jpg", "jpg", ImageType::Jpeg},
        {"anim.gif", "gif", ImageType::Unknown},
        {"a.jpgx", "jpgx", ImageType::Unknown},
        {"a.bmp ", "bmp ", ImageType::Unknown},
        // A dot in a folder name is not an extension, with either separator.
        {"/home/me/pics.d/frame", "", ImageType::Unknown},
        {"C:\\pics.jpg\\frame", "", ImageType::Unknown},
        {"pics.png/", "", ImageType::Unknown},
        {"frame", "", ImageType::Unknown},
        {"frame.", "", ImageType::Unknown},
        {"", "", ImageType::Unknown},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExtensionOf(c.name), c.extension);
        EXPECT_EQ(ImageTypeFromExtension(c.name), c.type);
    }
}

}  // namespace
}  // namespace stillwave
