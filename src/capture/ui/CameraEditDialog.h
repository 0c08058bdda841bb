#pragma once

#include "capture/NetworkCameraSettings.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace stillwave {

// Adds or edits one network camera. The password box starts empty and never shows the stored
// password: left empty it keeps that one, anything typed replaces it.
class CameraEditDialog : public QDialog {
    Q_OBJECT
public:
    CameraEditDialog(const NetworkCameraSettings& start, QWidget* parent = nullptr);

    // What the boxes hold, over the settings the dialog started from.
    NetworkCameraSettings Result() const;

private:
    const NetworkCameraSettings start_;
    QLineEdit* name_;
    QLineEdit* url_;
    QLineEdit* userName_;
    QLineEdit* password_;
    QComboBox* transport_;
};

}  // namespace stillwave
