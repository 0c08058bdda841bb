#pragma once

#include "platform/LoginAutostart.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace stillwave {

class Settings;
class SettingsReader;

// The "General" page of the settings dialog: start at log-in, minimizing to the tray, the
// preview frame rate and what the close box does.
class GeneralPage : public QWidget {
    Q_OBJECT
public:
    // Takes a preview frame rate at once (the running frame-grab worker's).
    using FrameRateSink = std::function<void(std::uint32_t framesPerSecond)>;

    // `programPath` is this program's executable, empty when it is unknown; the log-in check is
    // then shown ticked.
    GeneralPage(const SettingsReader& settings, LoginAutostart autostart, std::string programPath,
                FrameRateSink frameRate, QWidget* parent = nullptr);

    // The typed rate as stored: above 100 becomes 100, 0 (or no number) becomes 30.
    static std::uint32_t FrameRateToStore(const QString& text);

    // Stores the page, writes or removes the log-in entry (a failure there is ignored), shows
    // the stored rate and hands it to the frame-grab worker.
    void Apply(Settings& settings);

Q_SIGNALS:
    // The user changed something; the settings dialog enables its Apply button.
    void Modified();

private:
    LoginAutostart autostart_;
    std::string programPath_;
    FrameRateSink frameRate_;
    QCheckBox* startAtLogin_;
    QCheckBox* minimizeToTray_;
    QLineEdit* frameRateEdit_;
    QRadioButton* ask_;
    QRadioButton* minimize_;
    QRadioButton* exit_;
};

}  // namespace stillwave
