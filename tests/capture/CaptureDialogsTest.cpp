#include "capture/CaptureDevice.h"
#include "capture/DeviceList.h"
#include "capture/VideoFormatBlock.h"
#include "capture/ui/ChooseDriverDialog.h"
#include "capture/ui/DeviceCompressionDialog.h"
#include "capture/ui/DeviceFormatDialog.h"
#include "capture/ui/DeviceSourceDialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <climits>
#include <optional>
#include <utility>

namespace stillwave {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

constexpr std::uint32_t kYuyv = MakeFourcc('Y', 'U', 'Y', 'V');
constexpr std::uint32_t kMjpg = MakeFourcc('M', 'J', 'P', 'G');

// A device that records what the dialogs ask of it.
class FakeDevice : public CaptureDevice {
public:
    FakeDevice(std::string name = "Cam", std::string version = "1.0")
        : name_(std::move(name)), version_(std::move(version))
    {
    }

    std::string Name() const override { return name_; }
    std::string Version() const override { return version_; }
    bool Open() override { return true; }
    void Close() override {}
    bool IsOpen() const override { return true; }
    std::string FormatBlock() const override { return EncodeVideoFormat(current); }
    bool SetFormatBlock(std::string_view) override { return false; }
    bool GrabFrame(QImage&) override { return false; }
    std::vector<DeviceControl> Controls() const override { return controls; }
    bool SetControl(std::uint32_t id, std::int32_t value) override
    {
        sent.emplace_back(id, value);
        return true;
    }
    std::vector<DeviceFormat> Formats() const override { return formats; }
    bool SetFormat(const DeviceFormat& format) override
    {
        applied.push_back(format);
        current = VideoFormat{format.width, format.height, format.fourcc};
        return true;
    }

    std::vector<DeviceControl> controls;
    std::vector<DeviceFormat> formats;
    VideoFormat current;
    std::vector<std::pair<std::uint32_t, std::int32_t>> sent;
    std::vector<DeviceFormat> applied;

private:
    std::string name_;
    std::string version_;
};

DeviceList TwoCameras()
{
    return DeviceList([](int index) -> std::unique_ptr<CaptureDevice> {
        if (index == 0)
            return std::make_unique<FakeDevice>("USB Camera", "5.10");
        if (index == 1)
            return std::make_unique<FakeDevice>("Grabber", "2.0");
        return nullptr;
    });
}

QPushButton* Button(QDialog& dialog, QDialogButtonBox::StandardButton which)
{
    auto* box = dialog.findChild<QDialogButtonBox*>();
    return box ? box->button(which) : nullptr;
}

TEST(ChooseDriverDialog, ListsEveryDeviceWithItsIndexAndTheTestPatternLast)
{
    DeviceList devices = TwoCameras();
    ChooseDriverDialog dialog(devices);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Choose Driver"));
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("deviceList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    const QStringList texts = {QStringLiteral("USB Camera (5.10)"), QStringLiteral("Grabber (2.0)"),
                               QStringLiteral("Test Pattern (1.0)")};
    for (int row = 0; row < list->count(); ++row) {
        EXPECT_EQ(list->item(row)->text(), texts[row]);
        EXPECT_EQ(list->item(row)->data(Qt::UserRole).toInt(), row);
    }
}

// The device to offer is selected at first (the first one when it is not listed), so OK
// connects at once; OK cannot be pressed while nothing is selected.
TEST(ChooseDriverDialog, SelectsThePreferredDeviceAndClosesOnlyWithOne)
{
    const std::pair<std::optional<int>, int> preselected[] = {
        {std::nullopt, 0}, {2, 2}, {1, 1}, {9, 0}};
    for (const auto& [preferred, expected] : preselected) {
        DeviceList devices = TwoCameras();
        ChooseDriverDialog dialog(devices, preferred);
        EXPECT_EQ(dialog.SelectedIndex(), expected) << preferred.value_or(-1);
    }

    DeviceList devices = TwoCameras();
    ChooseDriverDialog dialog(devices, 1);
    dialog.show();
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("deviceList"));
    QPushButton* ok = Button(dialog, QDialogButtonBox::Ok);
    ASSERT_NE(ok, nullptr);
    list->clearSelection();
    EXPECT_FALSE(ok->isEnabled());
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());

    list->item(2)->setSelected(true);
    EXPECT_TRUE(ok->isEnabled());
    ok->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.SelectedIndex(), 2);
}

TEST(ChooseDriverDialog, DoubleClickOnADeviceChoosesIt)
{
    DeviceList devices = TwoCameras();
    ChooseDriverDialog dialog(devices);
    dialog.show();
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("deviceList"));
    const QPoint centre = list->visualItemRect(list->item(2)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.SelectedIndex(), 2);
}

FakeDevice DeviceWithControls()
{
    FakeDevice device;
    device.controls = {
        DeviceControl{1, "Brightness", ControlKind::Integer, 0, 100, 10, 50, 30, {}},
        DeviceControl{2, "Freeze", ControlKind::Boolean, 0, 1, 1, 0, 1, {}},
        DeviceControl{3, "Pattern", ControlKind::Menu, 0, 4, 1, 0, 4,
                      {MenuItem{0, "Bars"}, MenuItem{4, "Checker"}}},
    };
    return device;
}

TEST(DeviceSourceDialog, ShowsCurrentValuesAndSendsEachChangeAtOnce)
{
    FakeDevice device = DeviceWithControls();
    DeviceSourceDialog dialog(device);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Video Source"));
    auto* slider = dialog.findChild<QSlider*>();
    auto* check = dialog.findChild<QCheckBox*>();
    auto* combo = dialog.findChild<QComboBox*>();
    ASSERT_TRUE(slider && check && combo);
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(combo->currentText(), QStringLiteral("Checker"));
    EXPECT_TRUE(device.sent.empty());  // opening the dialog changes nothing

    slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    check->click();
    combo->setCurrentIndex(0);
    EXPECT_THAT(device.sent, ElementsAre(Pair(1u, 40), Pair(2u, 0), Pair(3u, 0)));
    bool labelShowsValue = false;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        labelShowsValue |= label->text() == QStringLiteral("40");
    EXPECT_TRUE(labelShowsValue);

    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
}

TEST(DeviceSourceDialog, DefaultsSendsEveryDefaultAndShowsIt)
{
    FakeDevice device = DeviceWithControls();
    DeviceSourceDialog dialog(device);
    dialog.show();
    auto* defaults = dialog.findChild<QPushButton*>(QStringLiteral("defaultsButton"));
    ASSERT_NE(defaults, nullptr);
    defaults->click();
    EXPECT_THAT(device.sent, ElementsAre(Pair(1u, 50), Pair(2u, 0), Pair(3u, 0)));
    EXPECT_FALSE(dialog.findChild<QCheckBox*>()->isChecked());
    EXPECT_EQ(dialog.findChild<QComboBox*>()->currentText(), QStringLiteral("Bars"));

    device.sent.clear();
    dialog.findChild<QSlider*>()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_THAT(device.sent, ElementsAre(Pair(1u, 40)));
}

// Ranges as devices report them, including ones a slider cannot hold as they are.
TEST(DeviceSourceDialog, SliderReachesBothEndsOfAnyRangeOnItsSteps)
{
    struct Case {
        std::int32_t minimum, maximum, step, current;
        std::int32_t afterOneStepUp;
    };
    const Case cases[] = {
        {0, 255, 1, 128, 129},
        {-5, 6, 4, -5, -1},  // maximum off the step grid
        {0, 3, 0, 0, 1},     // a step of 0
        {INT_MIN, INT_MAX, 1, INT_MIN, INT_MIN + 3},  // too wide to count: the step widens
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " step " << c.step);
        FakeDevice device;
        device.controls = {
            DeviceControl{7, "Gain", ControlKind::Integer, c.minimum, c.maximum, c.step, 0,
                          c.current, {}}};
        DeviceSourceDialog dialog(device);
        auto* slider = dialog.findChild<QSlider*>();
        slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        slider->triggerAction(QAbstractSlider::SliderToMaximum);
        slider->triggerAction(QAbstractSlider::SliderToMinimum);
        std::vector<std::int32_t> values;
        for (const auto& sent : device.sent)
            values.push_back(sent.second);
        EXPECT_THAT(values, ElementsAre(c.afterOneStepUp, c.maximum, c.minimum));
    }
}

FakeDevice DeviceWithFormats()
{
    FakeDevice device;
    device.formats = {
        DeviceFormat{320, 240, kYuyv, "YUYV 4:2:2"},
        DeviceFormat{640, 480, kMjpg, "Motion-JPEG"},
        DeviceFormat{640, 480, kYuyv, "YUYV 4:2:2"},
    };
    device.current = VideoFormat{640, 480, kYuyv};
    return device;
}

TEST(DeviceFormatDialog, ListsTheFormatsWithTheCurrentOneSelected)
{
    FakeDevice device = DeviceWithFormats();
    DeviceFormatDialog dialog(device);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Video Format"));
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("formatList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("320 \u00D7 240  YUYV 4:2:2"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("640 \u00D7 480  Motion-JPEG"));
    EXPECT_EQ(dialog.CurrentRow(), 2);  // same size and layout beats same size alone
    EXPECT_EQ(list->selectedItems(), QList<QListWidgetItem*>{list->item(2)});

    device.current = VideoFormat{640, 480, MakeFourcc('N', 'V', '1', '2')};
    EXPECT_EQ(DeviceFormatDialog(device).CurrentRow(), 1);
    device.current = VideoFormat{800, 600, kYuyv};
    EXPECT_EQ(DeviceFormatDialog(device).CurrentRow(), -1);
}

TEST(DeviceFormatDialog, OnlyOkWithAnotherEntryChangesTheDevice)
{
    struct Case {
        const char* what;
        int row;
        bool ok;
        bool changed;
    };
    const Case cases[] = {
        {"another entry, OK", 0, true, true},
        {"another entry, Cancel", 0, false, false},
        {"the current entry, OK", 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDevice device = DeviceWithFormats();
        DeviceFormatDialog dialog(device);
        dialog.show();
        dialog.findChild<QListWidget*>()->setCurrentRow(c.row);
        Button(dialog, c.ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.Changed(), c.changed);
        if (c.changed)
            EXPECT_THAT(device.applied, ElementsAre(device.formats[c.row]));
        else
            EXPECT_TRUE(device.applied.empty());
    }
}

TEST(DeviceCompressionDialog, SaysThereAreNoSettings)
{
    DeviceCompressionDialog box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Video Compression"));
    EXPECT_EQ(box.text(), QStringLiteral("This device has no compression settings."));
}

}  // namespace
}  // namespace stillwave
