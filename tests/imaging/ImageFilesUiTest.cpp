#include "imaging/ui/ImageFileDialogs.h"
#include "imaging/ui/JpegSettingsPage.h"

#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "imaging/ImageFiles.h"
#include "imaging/Picture.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <jpeglib.h>

namespace stillwave {
namespace {

TEST(ImageFileDialogs, FiltersAreWrittenTheWayQtReadsThem)
{
    const QStringList filters = QtNameFilters(SaveImageFilters());
    EXPECT_EQ(filters[1], QStringLiteral("Windows Bitmap (*.bmp *.dib)"));
    EXPECT_EQ(filters[5], QStringLiteral("Tagged Image File (*.tif *.tiff)"));
    EXPECT_EQ(filters.last(), QStringLiteral("All Files (*)"));
}

class JpegSettingsPageTest : public ::testing::Test {
protected:
    JpegSettingsPageTest() : settings_(tree_) {}

    void Open()
    {
        page_ = std::make_unique<JpegSettingsPage>(settings_);
        slider_ = page_->findChild<QSlider*>(QStringLiteral("jpegQuality"));
        percent_ = page_->findChild<QLineEdit*>(QStringLiteral("jpegQualityPercent"));
        ASSERT_TRUE(slider_ && percent_);
    }

    ConfigTree tree_;
    Settings settings_;
    std::unique_ptr<JpegSettingsPage> page_;
    QSlider* slider_ = nullptr;
    QLineEdit* percent_ = nullptr;
};

// What libjpeg itself writes for `picture` at `quality`, fed the same rows as our encoder.
std::string PlainLibjpeg(const QImage& picture, int quality)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(picture.width());
    cinfo.image_height = static_cast<JDIMENSION>(picture.height());
    cinfo.input_components = 4;
    cinfo.in_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(picture.constScanLine(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

// The page shows the quality the encoder uses: a stored value is shown as it is (a missing or 0
// one as 52, one above 100 as 100), applying stores the number shown, reopening shows it again,
// and a picture is written with exactly that libjpeg quality.
TEST_F(JpegSettingsPageTest, ShowsStoresAndEncodesTheSameQualityWithoutDrift)
{
    QImage picture(48, 32, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 5, y * 7, (x * y) % 256));
    const struct {
        std::optional<std::uint32_t> stored;
        int shown;
    } cases[] = {
        {std::nullopt, 52}, {0, 52}, {1, 1}, {20, 20}, {50, 50}, {80, 80},
        {90, 90}, {99, 99}, {100, 100}, {101, 100}, {200, 100}, {255, 100}, {4000, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : std::string("missing"));
        tree_.DeleteGroup(kSettingsGroup);
        if (c.stored)
            tree_.SetNumber("Settings", "JpegQuality", *c.stored);
        Open();
        EXPECT_EQ(percent_->text(), QString::number(c.shown));
        EXPECT_EQ(slider_->value(), c.shown);

        Picture encoder(picture);
        encoder.SetJpegQuality(JpegQualityOf(settings_));
        std::string written;
        ASSERT_TRUE(encoder.Encode(ImageType::Jpeg, written));
        EXPECT_EQ(written, PlainLibjpeg(picture, c.shown));

        for (int reopened = 0; reopened < 3; ++reopened) {
            page_->Apply(settings_);
            std::uint32_t raw = 0;
            ASSERT_TRUE(tree_.GetNumber("Settings", "JpegQuality", raw));
            EXPECT_EQ(raw, static_cast<std::uint32_t>(c.shown));
            Open();
            EXPECT_EQ(percent_->text(), QString::number(c.shown));
        }
    }
}

TEST_F(JpegSettingsPageTest, KeysMoveTheSliderAndTheBoxFollows)
{
    Open();
    QSignalSpy modified(page_.get(), &JpegSettingsPage::Modified);
    const std::pair<Qt::Key, int> steps[] = {
        {Qt::Key_Right, 53}, {Qt::Key_PageUp, 63}, {Qt::Key_Home, 1}, {Qt::Key_End, 100},
        {Qt::Key_Left, 99},
    };
    for (const auto& [key, position] : steps) {
        QTest::keyClick(slider_, key);
        EXPECT_EQ(slider_->value(), position) << key;
        EXPECT_EQ(percent_->text(), QString::number(position)) << key;
    }
    EXPECT_EQ(modified.count(), 5);
}

TEST_F(JpegSettingsPageTest, TypedQualityMovesTheSliderAndIsStoredAsRead)
{
    Open();
    const struct {
        const char* typed;
        int slider;
        std::uint32_t stored;
    } cases[] = {
        {"50", 50, 50}, {"100", 100, 100}, {"150", 100, 100}, {"0", 1, 52}, {"", 1, 52}, {"1", 1, 1},
    };
    for (const auto& c : cases) {
        percent_->clear();
        QTest::keyClicks(percent_, QString::fromLatin1(c.typed));
        if (!*c.typed)
            Q_EMIT percent_->textEdited(QString());
        EXPECT_EQ(slider_->value(), c.slider) << c.typed;
        page_->Apply(settings_);
        std::uint32_t raw = 0;
        ASSERT_TRUE(tree_.GetNumber("Settings", "JpegQuality", raw));
        EXPECT_EQ(raw, c.stored) << c.typed;
        EXPECT_EQ(percent_->text(), QString::number(c.stored)) << c.typed;  // what was stored
    }
}

}  // namespace
}  // namespace stillwave
