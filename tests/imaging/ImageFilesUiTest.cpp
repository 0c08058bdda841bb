#include "imaging/ui/ImageFileDialogs.h"
#include "imaging/ui/JpegSettingsPage.h"

#include "config/ConfigTree.h"
#include "config/Settings.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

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

TEST_F(JpegSettingsPageTest, OpensAtTheStoredQualityShownAsPercent)
{
    Open();
    EXPECT_EQ(slider_->value(), 52);
    EXPECT_EQ(percent_->text(), QStringLiteral("20"));  // 52 * 100 / 255
    tree_.SetNumber("Settings", "JpegQuality", 200);
    Open();
    EXPECT_EQ(slider_->value(), 200);
    EXPECT_EQ(percent_->text(), QStringLiteral("78"));
}

TEST_F(JpegSettingsPageTest, KeysMoveTheSliderAndTheEndKeyStopsAt100)
{
    Open();
    QSignalSpy modified(page_.get(), &JpegSettingsPage::Modified);
    const std::pair<Qt::Key, int> steps[] = {
        {Qt::Key_Right, 53}, {Qt::Key_PageUp, 63}, {Qt::Key_Home, 0}, {Qt::Key_End, 100},
        {Qt::Key_Left, 99},
    };
    for (const auto& [key, position] : steps) {
        QTest::keyClick(slider_, key);
        EXPECT_EQ(slider_->value(), position) << key;
        EXPECT_EQ(percent_->text(), QString::number(position * 100 / 255)) << key;
    }
    EXPECT_EQ(modified.count(), 5);
}

TEST_F(JpegSettingsPageTest, TypedPercentMovesTheSliderAndIsStoredAsAByte)
{
    Open();
    const struct {
        const char* typed;
        int slider;
        std::uint32_t stored;
    } cases[] = {
        {"50", 127, 127}, {"100", 255, 255}, {"150", 255, 255}, {"0", 0, 52}, {"", 0, 52}, {"1", 2, 2},
    };
    for (const auto& c : cases) {
        percent_->clear();
        QTest::keyClicks(percent_, QString::fromLatin1(c.typed));
        if (!*c.typed)
            Q_EMIT percent_->textEdited(QString());
        EXPECT_EQ(slider_->value(), c.slider) << c.typed;
        page_->Apply(settings_);
        EXPECT_EQ(settings_.Number(SettingId::JpegQuality), c.stored) << c.typed;
        std::uint32_t raw = 0;
        ASSERT_TRUE(tree_.GetNumber("Settings", "JpegQuality", raw));
        EXPECT_EQ(raw, c.stored) << c.typed;
    }
}

}  // namespace
}  // namespace stillwave
