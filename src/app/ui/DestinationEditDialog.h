#pragma once

#include "publish/Destination.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace stillwave {

// Adds or edits one added destination. The password box starts empty and never shows the
// stored password: left empty it keeps that one, anything typed replaces it.
class DestinationEditDialog : public QDialog {
    Q_OBJECT
public:
    DestinationEditDialog(const DestinationSettings& start, QWidget* parent = nullptr);

    // What the boxes hold, over the settings the dialog started from.
    DestinationSettings Result() const;

private:
    void ChooseKeyFile();

    const DestinationSettings start_;
    QComboBox* kind_;
    QLineEdit* url_;
    QLineEdit* userName_;
    QLineEdit* password_;
    QLineEdit* keyFile_;
    QLineEdit* region_;
    QLineEdit* currentName_;
    QLineEdit* archiveName_;
    QLineEdit* cacheControl_;
    QCheckBox* enabled_;
    QCheckBox* timelapse_;
};

}  // namespace stillwave
