/*
 * Edits the motion detection settings in a modeless dialog and shows the detector's brightness and
 * motion levels live. The enable box goes through the motion switch, whose EnabledChanged signal
 * makes Refresh reload the controls; the other boxes and the sliders write their settings
 * directly. Open gives the detector a callback into this dialog, and both done and the destructor
 * take it away again, since it must not outlive the dialog.
 */
#include "compose/ui/MotionDialog.h"

#include "compose/MotionDetector.h"
#include "compose/MotionSwitch.h"
#include "config/ui/EditorControls.h"
#include "config/Placement.h"
#include "config/ui/WindowPlacement.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace stillwave {
namespace {

constexpr int kSensitivityMax = 1000;
constexpr int kSensitivityEnd = 100;  // where the End key puts a sensitivity slider

}  // namespace

MotionDialog::MotionDialog(ConfigTree& tree, MotionDetector& detector, MotionSwitch& motionSwitch,
                           std::function<void()> emailSettings, QWidget* parent)
    : QDialog(parent),
      tree_(tree),
      detector_(detector),
      switch_(motionSwitch),
      emailSettings_(std::move(emailSettings))
{
    setWindowTitle(QStringLiteral("Motion Detection"));
    setModal(false);
    BuildControls();
    // The switch can also be toggled from outside, as ChromaMotionEditors::ToggleMotion does, and
    // the boxes must follow while the dialog is open.
    connect(&switch_, &MotionSwitch::EnabledChanged, this, &MotionDialog::Refresh);
}

MotionDialog::~MotionDialog()
{
    // Deleting an open dialog does not pass through done, so the callback, which holds this
    // object's pointer, is cleared here too. The detector must therefore still exist when the
    // dialog is deleted.
    detector_.SetMeterListener({});
}

void MotionDialog::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    const auto addCheck = [this, layout](const char* text, const char* name) {
        auto* box = new QCheckBox(QString::fromLatin1(text));
        box->setObjectName(QString::fromLatin1(name));
        layout->addWidget(box);
        return box;
    };
    enabled_ = addCheck("Enable Motion Detection", "enableMotion");
    // Refresh sets the box with setChecked, which does not send clicked, so the switch's signal
    // cannot loop back into this handler.
    connect(enabled_, &QCheckBox::clicked, this, [this](bool on) { switch_.SetEnabled(on); });
    upload_ = addCheck("Upload on motion", "uploadOnMotion");
    connect(upload_, &QCheckBox::clicked, this, [this](bool on) {
        Settings(tree_).SetNumber(SettingId::MotionUploadEnabled, on ? 1 : 0);
    });
    auto* emailRow = new QHBoxLayout;
    email_ = new QCheckBox(QStringLiteral("E-Mail on motion"));
    email_->setObjectName(QStringLiteral("emailOnMotion"));
    connect(email_, &QCheckBox::clicked, this, [this](bool on) {
        Settings(tree_).SetNumber(SettingId::MotionEmailEnabled, on ? 1 : 0);
    });
    auto* emailSettings = new QPushButton(QStringLiteral("E-Mail Settings >>"));
    emailSettings->setObjectName(QStringLiteral("emailSettings"));
    emailSettings->setAutoDefault(false);
    // Decided once: the callback is fixed at construction, so the button does not change later.
    emailSettings->setEnabled(static_cast<bool>(emailSettings_));
    connect(emailSettings, &QPushButton::clicked, this, [this] {
        if (emailSettings_)
            emailSettings_();
    });
    emailRow->addWidget(email_);
    emailRow->addStretch(1);
    emailRow->addWidget(emailSettings);
    layout->addLayout(emailRow);

    motionSlider_ = AddSensitivity(*layout, QStringLiteral("Motion Sensitivity"),
                                   QStringLiteral("motion"), SettingId::SenseMotion, motionMeter_);
    brightSlider_ = AddSensitivity(*layout, QStringLiteral("Brightness Sensitivity"),
                                   QStringLiteral("brightness"), SettingId::SenseBright,
                                   brightMeter_);

    auto* done = new QPushButton(QStringLiteral("Done"));
    done->setObjectName(QStringLiteral("done"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(done);
    layout->addLayout(buttons);
}

// Adds a label, a slider that stores its value under `id`, and a level meter below it. The slider
// is returned and the meter is passed back through `meter`.
QSlider* MotionDialog::AddSensitivity(QVBoxLayout& layout, const QString& label,
                                      const QString& name, SettingId id, QProgressBar*& meter)
{
    layout.addWidget(new QLabel(label));
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(name + QStringLiteral("Sensitivity"));
    slider->setRange(0, kSensitivityMax);
    // The first callback is empty because no edit shows the number here; the second only stores
    // it.
    ApplySliderRules(*slider, kSensitivityEnd, {}, [this, id](int value) {
        Settings(tree_).SetNumber(id, static_cast<std::uint32_t>(value));
    });
    layout.addWidget(slider);
    meter = new QProgressBar;
    meter->setObjectName(name + QStringLiteral("Meter"));
    meter->setRange(0, MotionDetector::kMeterMax);
    meter->setTextVisible(false);
    meter->setValue(0);
    layout.addWidget(meter);
    return slider;
}

// Sets the controls from the settings with their signals blocked, so that placing a slider does
// not store its value again.
void MotionDialog::Refresh()
{
    const SettingsReader settings(tree_);
    const auto check = [](QCheckBox* box, bool on) {
        const QSignalBlocker quiet(box);
        box->setChecked(on);
    };
    const auto place = [](QSlider* slider, std::uint32_t value) {
        const QSignalBlocker quiet(slider);
        // Limited before the cast: a stored 5000 shows as 1000, and a number too big for an int
        // cannot turn negative.
        slider->setValue(static_cast<int>(std::min<std::uint32_t>(value, kSensitivityMax)));
    };
    check(enabled_, settings.Switch(SettingId::MotionEnabled));
    check(upload_, settings.Switch(SettingId::MotionUploadEnabled));
    check(email_, settings.Switch(SettingId::MotionEmailEnabled));
    place(motionSlider_, settings.Number(SettingId::SenseMotion));
    place(brightSlider_, settings.Number(SettingId::SenseBright));
}

void MotionDialog::Open()
{
    // Clears the levels left from the last time the dialog was open.
    ShowMeters(0, 0);
    Refresh();
    const bool restored =
        RestorePlacement(this, tree_, kPositionsGroup, kMotionPlacement, true, true);
    ShowEditorWindow(*this, restored);
    // Connected last, when the controls are loaded and the window has been shown.
    detector_.SetMeterListener(
        [this](int brightness, int motion) { ShowMeters(brightness, motion); });
}

void MotionDialog::done(int result)
{
    // Stops the updates before the dialog closes; a hidden dialog is kept and would otherwise go
    // on receiving levels.
    detector_.SetMeterListener({});
    // Checked and saved before QDialog::done hides the window, so closing a dialog that is not
    // visible does not overwrite the stored place.
    if (isVisible())
        SavePlacement(this, tree_, kPositionsGroup, kMotionPlacement);
    QDialog::done(result);
}

void MotionDialog::ShowMeters(int brightness, int motion)
{
    // QProgressBar ignores a value outside its range and would keep the old level; limiting it
    // first shows a full or empty bar instead.
    brightMeter_->setValue(std::clamp(brightness, 0, MotionDetector::kMeterMax));
    motionMeter_->setValue(std::clamp(motion, 0, MotionDetector::kMeterMax));
}

}  // namespace stillwave
