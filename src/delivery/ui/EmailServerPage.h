#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace stillwave {

class ConfigTree;

// The e-mail server page of the settings dialog: the period of timed e-mail (hours, minutes,
// seconds), the SMTP server ("host" or "host:port"), and the login with its method.
class EmailServerPage : public QWidget {
    Q_OBJECT
public:
    explicit EmailServerPage(ConfigTree& tree, QWidget* parent = nullptr);

    // Fills the controls from the settings ("EmailDelay" missing shows 1 hour).
    void Load();
    // Stores every control, then shows the period again as it was stored (90 minutes become
    // 1 hour 30 minutes).
    void Apply();

private:
    void ShowDelay(bool stored, std::uint32_t seconds);
    // User name, password and detection only with login; the method only without detection.
    void UpdateEnabling();

    ConfigTree& tree_;
    QCheckBox* send_;
    QLineEdit* hours_;
    QLineEdit* minutes_;
    QLineEdit* seconds_;
    QLineEdit* server_;
    QCheckBox* login_;
    QLineEdit* user_;
    QLineEdit* password_;
    QCheckBox* autoDetect_;
    QComboBox* method_;
    QComboBox* security_;  // the item's position is the stored "EmailSecurity"
};

}  // namespace stillwave
