#pragma once

#include <QMessageBox>

namespace stillwave {

// "Video Compression": the command is always available, but no capture device here compresses
// its frames, so the dialog only says so.
class DeviceCompressionDialog : public QMessageBox {
    Q_OBJECT
public:
    explicit DeviceCompressionDialog(QWidget* parent = nullptr);

    // Runs the box modally.
    static void Show(QWidget* parent);
};

}  // namespace stillwave
