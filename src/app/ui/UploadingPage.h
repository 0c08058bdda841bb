#pragma once

#include "delivery/ui/MessageSink.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;

namespace stillwave {

class Settings;
class SettingsReader;

// The "Uploading" page: the publishing interval in hours, minutes and seconds, and which
// pictures each cycle uploads under which remote names.
class UploadingPage : public QWidget {
    Q_OBJECT
public:
    // Opens the "Screen Capture" dialog over the page; none disables its button.
    using ScreenShotSettings = std::function<void(QWidget* parent)>;

    UploadingPage(const SettingsReader& settings, ScreenShotSettings screenShotSettings,
                  QWidget* parent = nullptr);

    void SetMessageSink(MessageSink sink) { showMessage_ = std::move(sink); }

    // The boxes' interval in seconds (each box an unsigned decimal, empty or no number 0);
    // none when it passes the largest stored interval, 2^32 - 1 seconds.
    std::optional<std::uint32_t> IntervalToStore() const;
    // False, after telling the user, when the interval cannot be stored.
    bool CheckInterval();

    // Stores the page and shows the interval again as stored (90 seconds as 0, 1, 30). False,
    // storing nothing, when CheckInterval refuses.
    bool Apply(Settings& settings);

Q_SIGNALS:
    // The user changed something; the settings dialog enables its Apply button.
    void Modified();

private:
    void ShowInterval(std::uint32_t seconds);

    MessageSink showMessage_;
    QLineEdit* hours_;
    QLineEdit* minutes_;
    QLineEdit* seconds_;
    QCheckBox* camera_;
    QLineEdit* imageName_;
    QCheckBox* screenShot_;
    QLineEdit* screenShotName_;
};

}  // namespace stillwave
