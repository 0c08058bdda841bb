#pragma once

#include "delivery/ui/MessageSink.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QSpinBox;
class QTimeEdit;

namespace stillwave {

class Settings;
class SettingsReader;

// The "Archive" page: the local picture archive (switch, period, folder, name pattern and its
// retention bounds) and its timelapse videos (the daily one, its time, frame rate, size and
// name). Which destinations receive the daily video is chosen with each destination.
class ArchivePage : public QWidget {
    Q_OBJECT
public:
    explicit ArchivePage(const SettingsReader& settings, QWidget* parent = nullptr);

    void SetMessageSink(MessageSink sink) { showMessage_ = std::move(sink); }

    // Stores the page. False, storing nothing, when a name pattern cannot be used (the user
    // is told why).
    bool Apply(Settings& settings);

Q_SIGNALS:
    void Modified();

private:
    void ChooseFolder();

    MessageSink showMessage_;
    QCheckBox* enabled_;
    QSpinBox* period_;
    QLineEdit* folder_;
    QLineEdit* name_;
    QSpinBox* maxDays_;
    QSpinBox* maxMB_;
    QSpinBox* minFreeMB_;
    QCheckBox* daily_;
    QTimeEdit* time_;
    QSpinBox* fps_;
    QSpinBox* width_;
    QSpinBox* height_;
    QLineEdit* videoName_;
};

}  // namespace stillwave
