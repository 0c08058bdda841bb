#pragma once

#include "app/ui/FoldersPage.h"
#include "app/ui/SetupWizard.h"
#include "app/ui/UploadingPage.h"
#include "platform/LoginAutostart.h"

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;

namespace stillwave {

class ConfigTree;
class DeviceList;
class SettingsReader;

// What the setup wizard's steps need from the program. All of it must outlive the wizard.
struct SetupWizardParts {
    ConfigTree& tree;
    DeviceList& devices;
    std::function<void()> showHtmlPublisher;
    LoginAutostart autostart;
    std::string programPath;  // what the log-in entry starts
    FoldersPage::TestRunner folderTest;
    UploadingPage::ScreenShotSettings screenShotSettings;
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
// for a server) and starting at log-in, as on the General page.
class ExtraSettingsPage : public WizardPage {
    Q_OBJECT
public:
    ExtraSettingsPage(const SettingsReader& settings, std::function<void()> showHtmlPublisher,
                      LoginAutostart autostart, std::string programPath,
                      QWidget* parent = nullptr);
    void Apply(Settings& settings) override;
    QCheckBox* Publishing() const { return publishing_; }
    QCheckBox* LoginStart() const { return loginCheck_; }

private:
    LoginAutostart autostart_;
    std::string programPath_;
    QCheckBox* publishing_;
    QCheckBox* loginCheck_;
};

}  // namespace stillwave
