#pragma once

#include "capture/CaptureDevice.h"

#include <QDialog>

#include <vector>

class QListWidget;

namespace stillwave {

// "Video Format": the picture sizes a device offers, its current one preselected. "OK" applies
// the chosen entry; "Cancel" leaves the device as it was.
class DeviceFormatDialog : public QDialog {
    Q_OBJECT
public:
    explicit DeviceFormatDialog(CaptureDevice& device, QWidget* parent = nullptr);

    // Runs the dialog modally; true when the device now has another format.
    static bool Show(CaptureDevice& device, QWidget* parent);

    // The row of the device's current format, or -1 when its format is not among the entries.
    int CurrentRow() const { return currentRow_; }
    // True once "OK" has given the device another format.
    bool Changed() const { return changed_; }

    void accept() override;  // applies the selected entry

private:
    // The entry that matches the device's current format block: the same size and layout,
    // else the first of the same size; -1 when none does or the block cannot be read.
    int FindCurrentRow() const;

    CaptureDevice& device_;
    std::vector<DeviceFormat> formats_;
    QListWidget* list_;
    int currentRow_ = -1;
    bool changed_ = false;
};

}  // namespace stillwave
