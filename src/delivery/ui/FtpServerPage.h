#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace stillwave {

class Settings;
class SettingsReader;

// The settings dialog's FTP server page: "Domain" (the server, and the base of the site's web
// address), "UserName", "Password", the passive mode, shown ticked while "NonPassiveFtp" is 0,
// and "FtpSecurity" (the item's position is the stored number).
class FtpServerPage : public QWidget {
    Q_OBJECT
public:
    explicit FtpServerPage(QWidget* parent = nullptr);

    void Load(const SettingsReader& settings);
    void Apply(Settings& settings) const;

private:
    QLineEdit* domain_;
    QLineEdit* userName_;
    QLineEdit* password_;
    QCheckBox* passive_;
    QComboBox* security_;
};

}  // namespace stillwave
