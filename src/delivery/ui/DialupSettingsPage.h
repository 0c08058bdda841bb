#pragma once

#include <QWidget>

#include <cstddef>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace stillwave {

class DialupService;
class Settings;
class SettingsReader;

// The "Dial-up Settings" page of the settings dialog: LAN or a dial-up connection of the
// system's, with its user name and password, and whether the "Connecting..." window shows.
// The connection, user name and password are editable only while dialling is chosen.
class DialupSettingsPage : public QWidget {
    Q_OBJECT
public:
    static constexpr std::size_t kMaxConnections = 255;

    // Lists the service's connections (none when it cannot list them) and loads the settings.
    DialupSettingsPage(const SettingsReader& settings, DialupService& service,
                       QWidget* parent = nullptr);

    // Stores the chosen connection (empty when none), user name, password, "ModemEnable" and
    // "ModemHideConnectionDialog".
    void Apply(Settings& settings) const;

Q_SIGNALS:
    // The user changed something; the settings dialog enables its Apply button.
    void Modified();

private:
    void UpdateEnabled();

    QRadioButton* lan_;
    QRadioButton* dial_;
    QComboBox* connection_;
    QLineEdit* userName_;
    QLineEdit* password_;
    QCheckBox* showWindow_;
};

}  // namespace stillwave
