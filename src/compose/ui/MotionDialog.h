#pragma once

#include "config/Settings.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QProgressBar;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace stillwave {

class ConfigTree;
class MotionDetector;
class MotionSwitch;

// The modeless "Motion Detection" editor: switches detection and its triggers, sets the two
// thresholds ("SenseMotion", "SenseBright", stored at the end of each slider move) and shows
// both meters live while it is open. Its place is kept under "Positions" / "DlgMotion".
class MotionDialog : public QDialog {
    Q_OBJECT
public:
    // `emailSettings` opens the e-mail settings; without it the button is disabled.
    MotionDialog(ConfigTree& tree, MotionDetector& detector, MotionSwitch& motionSwitch,
                 std::function<void()> emailSettings, QWidget* parent = nullptr);
    ~MotionDialog() override;

    // Meters at 0, controls from the settings, the stored place (centred when there is none);
    // shows the dialog and starts listening to the meters.
    void Open();
    // Takes "MotionEnabled" again, after the tool bar button changed it.
    void Refresh();

    void done(int result) override;

private:
    void BuildControls();
    QSlider* AddSensitivity(QVBoxLayout& layout, const QString& label, const QString& name,
                            SettingId id, QProgressBar*& meter);
    void ShowMeters(int brightness, int motion);

    ConfigTree& tree_;
    MotionDetector& detector_;
    MotionSwitch& switch_;
    std::function<void()> emailSettings_;
    QCheckBox* enabled_ = nullptr;
    QCheckBox* upload_ = nullptr;
    QCheckBox* email_ = nullptr;
    QSlider* motionSlider_ = nullptr;
    QSlider* brightSlider_ = nullptr;
    QProgressBar* motionMeter_ = nullptr;
    QProgressBar* brightMeter_ = nullptr;
};

}  // namespace stillwave
