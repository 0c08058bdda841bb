#pragma once

#include "capture/CaptureDevice.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <vector>

class QFormLayout;

namespace stillwave {

// "Video Source": one row per device control (a slider with its value for a number, a check
// box for a switch, a list of choices for a menu). Every change goes to the device at once, so
// the picture follows the controls live; "Defaults" puts every control back to the device's
// default. There is nothing to undo, so the dialog has "OK" only.
class DeviceSourceDialog : public QDialog {
    Q_OBJECT
public:
    explicit DeviceSourceDialog(CaptureDevice& device, QWidget* parent = nullptr);

    // Runs the dialog modally and returns its result code.
    static int Show(CaptureDevice& device, QWidget* parent);

    // Sets every control to its default, on the device and in the dialog.
    void RestoreDefaults();

private:
    struct Row {
        std::uint32_t id = 0;
        std::int32_t defaultValue = 0;
        std::function<void(std::int32_t)> show;  // updates the widget without sending
    };

    void AddSlider(QFormLayout& form, const DeviceControl& control);
    void AddCheckBox(QFormLayout& form, const DeviceControl& control);
    void AddMenu(QFormLayout& form, const DeviceControl& control);

    CaptureDevice& device_;
    std::vector<Row> rows_;
};

}  // namespace stillwave
