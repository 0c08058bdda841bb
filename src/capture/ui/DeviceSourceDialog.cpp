/*
 * Builds one row of widgets per device control and sends each change to the device as it happens.
 * A row has two paths: the widget's signal calls SetControl, while the show function stored in
 * rows_ updates the widget with its signals blocked. RestoreDefaults uses the second path and then
 * sends the value itself. Widgets get their first value before their signal is connected, so
 * opening the dialog changes nothing on the device. The device must outlive the dialog, which
 * holds only a reference to it.
 */
#include "capture/ui/DeviceSourceDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace stillwave {
namespace {

// Maps slider positions 0..positions onto a control's values minimum, minimum + step, ...,
// maximum. Devices report ranges that need not fit a slider: a step of 0, a maximum off the
// step grid (the last position is then the maximum itself) or a span wider than an int can
// count (the step is widened until it fits).
class SliderScale {
public:
    // A maximum below the minimum is raised to it, which leaves a single position, 0.
    explicit SliderScale(const DeviceControl& control)
        : minimum_(control.minimum), maximum_(std::max(control.minimum, control.maximum))
    {
        const std::int64_t span = maximum_ - minimum_;
        step_ = std::max<std::int64_t>(control.step, 1);
        // The smallest step that keeps the count within an int, rounded up: a span of 4294967295
        // with step 1 gets step 3 and so 1431655765 positions.
        step_ = std::max(step_, (span + INT_MAX - 1) / INT_MAX);
        // Rounded up so that a last, shorter step gets its own position: 0..10 with step 4 has
        // positions 0 to 3, standing for 0, 4, 8 and 10.
        positions_ = static_cast<int>((span + step_ - 1) / step_);
    }

    int Positions() const { return positions_; }

    std::int32_t ValueAt(int position) const
    {
        // The product is computed in 64 bits and held to the maximum: in 0..10 with step 4,
        // position 3 gives 12 and is cut to 10.
        return static_cast<std::int32_t>(std::min(minimum_ + position * step_, maximum_));
    }

    int PositionOf(std::int32_t value) const
    {
        // A value outside the range is pulled to the nearest end first. Adding half a step then
        // rounds to the nearest step: with minimum 0 and step 4, 5 gives position 1 and 6 gives
        // position 2.
        const std::int64_t offset = std::clamp<std::int64_t>(value, minimum_, maximum_) - minimum_;
        return static_cast<int>(std::min<std::int64_t>((offset + step_ / 2) / step_, positions_));
    }

private:
    std::int64_t minimum_;
    std::int64_t maximum_;
    std::int64_t step_ = 1;
    int positions_ = 0;
};

}  // namespace

DeviceSourceDialog::DeviceSourceDialog(CaptureDevice& device, QWidget* parent)
    : QDialog(parent), device_(device)
{
    setWindowTitle(QStringLiteral("Video Source"));
    auto* form = new QFormLayout;
    // The controls are read once, so later changes made elsewhere do not show up in an open
    // dialog.
    const std::vector<DeviceControl> controls = device.Controls();
    for (const DeviceControl& control : controls) {
        switch (control.kind) {
        case ControlKind::Integer: AddSlider(*form, control); break;
        case ControlKind::Boolean: AddCheckBox(*form, control); break;
        case ControlKind::Menu: AddMenu(*form, control); break;
        }
    }
    if (controls.empty())
        form->addRow(new QLabel(QStringLiteral("This device has no adjustable settings.")));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    // The reset role triggers neither accepted nor rejected, so the dialog stays open after
    // "Defaults".
    QPushButton* defaults = buttons->addButton(QStringLiteral("Defaults"),
                                               QDialogButtonBox::ResetRole);
    defaults->setObjectName(QStringLiteral("defaultsButton"));
    defaults->setEnabled(!controls.empty());
    connect(defaults, &QPushButton::clicked, this, &DeviceSourceDialog::RestoreDefaults);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

int DeviceSourceDialog::Show(CaptureDevice& device, QWidget* parent)
{
    DeviceSourceDialog dialog(device, parent);
    return dialog.exec();
}

void DeviceSourceDialog::RestoreDefaults()
{
    // Every control is sent, even one the dialog already shows at its default: the device may
    // have been changed behind the dialog's back.
    for (const Row& row : rows_) {
        // show does not send anything, so the device gets each default exactly once, and as the
        // exact value instead of one rounded to a slider position.
        row.show(row.defaultValue);
        device_.SetControl(row.id, row.defaultValue);
    }
}

void DeviceSourceDialog::AddSlider(QFormLayout& form, const DeviceControl& control)
{
    const SliderScale scale(control);
    auto* slider = new QSlider(Qt::Horizontal);
    // The range has to be set before the value, because a slider clamps its value to the range it
    // has at that moment.
    slider->setRange(0, scale.Positions());
    slider->setSingleStep(1);
    // A tenth of the range, but at least 1: with 3 positions the division gives 0 and paging would
    // not move the slider.
    slider->setPageStep(std::max(1, scale.Positions() / 10));
    slider->setValue(scale.PositionOf(control.current));
    // Shows the device's own value, which may lie between two slider positions.
    auto* value = new QLabel(QString::number(control.current));
    // Room for a sign and ten digits, the longest 32-bit number, so the slider does not change
    // width as the value changes.
    value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("-0000000000")));

    // The scale is captured by value because the local one is gone when the signal fires.
    connect(slider, &QSlider::valueChanged, this, [this, scale, value, id = control.id](int pos) {
        const std::int32_t chosen = scale.ValueAt(pos);
        value->setText(QString::number(chosen));
        device_.SetControl(id, chosen);
    });
    rows_.push_back(Row{control.id, control.defaultValue, [scale, slider, value](std::int32_t v) {
                            // The blocker also silences the handler that updates the label, so the
                            // label is set here as well.
                            const QSignalBlocker block(slider);
                            slider->setValue(scale.PositionOf(v));
                            value->setText(QString::number(v));
                        }});

    auto* row = new QHBoxLayout;
    row->addWidget(slider, 1);
    row->addWidget(value);
    form.addRow(QString::fromStdString(control.name), row);
}

void DeviceSourceDialog::AddCheckBox(QFormLayout& form, const DeviceControl& control)
{
    auto* box = new QCheckBox(QString::fromStdString(control.name));
    box->setChecked(control.current != 0);
    connect(box, &QCheckBox::toggled, this, [this, id = control.id](bool checked) {
        device_.SetControl(id, checked ? 1 : 0);
    });
    // Any value other than 0 shows as checked, while the handler above sends only 1 or 0.
    rows_.push_back(Row{control.id, control.defaultValue, [box](std::int32_t v) {
                            const QSignalBlocker block(box);
                            box->setChecked(v != 0);
                        }});
    form.addRow(box);
}

void DeviceSourceDialog::AddMenu(QFormLayout& form, const DeviceControl& control)
{
    auto* combo = new QComboBox;
    for (const MenuItem& item : control.items)
        combo->addItem(QString::fromStdString(item.name), item.value);
    // A value that matches no item gives -1, which leaves the box without a choice.
    combo->setCurrentIndex(combo->findData(control.current));
    // Connected only after filling: adding the first item already makes it current, and the signal
    // would send that item's value to the device.
    connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, id = control.id](int row) {
        // Row -1 means no choice and has no value to send.
        if (row >= 0)
            device_.SetControl(id, combo->itemData(row).toInt());
    });
    rows_.push_back(Row{control.id, control.defaultValue, [combo](std::int32_t v) {
                            const QSignalBlocker block(combo);
                            combo->setCurrentIndex(combo->findData(v));
                        }});
    form.addRow(QString::fromStdString(control.name), combo);
}

}  // namespace stillwave
