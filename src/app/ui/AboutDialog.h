#pragma once

#include <QDialog>

namespace stillwave {

// "About Orvello Stillwave": the program icon, its name and version, and an OK button.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

}  // namespace stillwave
