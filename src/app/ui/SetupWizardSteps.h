#pragma once

#include "app/ui/SetupWizard.h"

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;

namespace stillwave {

class ConfigTree;
class DeviceList;
class SettingsReader;

// "Start when I log in" as a wizard page sees it: whether the check shows ticked, and what
// ticking or clearing it does.
struct LoginStartChoice {
    std::function<bool()> shownAsEnabled;
    std::function<void(bool enabled)> apply;
};

// What the setup wizard's steps need from the program. All of it must outlive the wizard.
struct SetupWizardParts {
    ConfigTree& tree;
    DeviceList& devices;
    std::function<void()> showHtmlPublisher;
    LoginStartChoice loginStart;
};

// The steps, in order: "Setup Wizard", "Camera Setup", "FTP Server", "Publishing Folder",
// "Images To Publish", "Extra Settings" and "Finish", each with the help file
// "GettingStarted.htm".
std::vector<WizardStep> SetupWizardSteps(const SetupWizardParts& parts);

// "Camera Setup": every capture device as "name (version)", the one "DriverIndex" names
// selected (0 when missing), else the first. Leaving it forward with a device selected connects
// that device at the next chance: "DriverActive" 1, "DriverIndex" and "Preview" 1.
class CameraSetupPage : public WizardPage {
    Q_OBJECT
public:
    // Probes the devices afresh, so the list shows what is attached now.
    CameraSetupPage(const SettingsReader& settings, DeviceList& devices, QWidget* parent = nullptr);
    void Apply(Settings& settings) override;
    QComboBox* Devices() const { return devices_; }

private:
    QComboBox* devices_;
};

// "Extra Settings": the HTML publisher, the publishing switch (stored as it is, without asking
// for a server) and starting at log-in.
class ExtraSettingsPage : public WizardPage {
    Q_OBJECT
public:
    ExtraSettingsPage(const SettingsReader& settings, std::function<void()> showHtmlPublisher,
                      LoginStartChoice loginStart, QWidget* parent = nullptr);
    void Apply(Settings& settings) override;
    QCheckBox* Publishing() const { return publishing_; }
    QCheckBox* LoginStart() const { return loginCheck_; }

private:
    LoginStartChoice loginStart_;
    QCheckBox* publishing_;
    QCheckBox* loginCheck_;
};

}  // namespace stillwave
