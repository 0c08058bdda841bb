#include "app/ui/SetupWizardSteps.h"

#include "app/SetupSummary.h"
#include "capture/DeviceList.h"
#include "config/Settings.h"
#include "delivery/ui/FtpServerPage.h"
#include "delivery/ui/MessageSink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace stillwave {
namespace {

const QString kHelpFile = QStringLiteral("GettingStarted.htm");

QLabel* Text(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

// A page of the settings dialog shown as a wizard step: loaded when made, applied by `apply`;
// `keep`, when given, holds the step while the page's values cannot be stored.
class HostedPage : public WizardPage {
public:
    HostedPage(QWidget* content, std::function<void(Settings&)> apply,
               std::function<bool()> keep = {})
        : apply_(std::move(apply)), keep_(std::move(keep))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    }
    bool KeepOnLeave(WizardMove move) override
    {
        return move == WizardMove::Forward && keep_ && keep_();
    }
    void Apply(Settings& settings) override { apply_(settings); }

private:
    std::function<void(Settings&)> apply_;
    std::function<bool()> keep_;
};

WizardPage* IntroPage()
{
    auto* page = new WizardPage;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Text(QStringLiteral(
        "This wizard will help you setup your camera for uploading.\n\nClick 'Next' to continue.")));
    layout->addStretch();
    return page;
}

WizardPage* FtpStep(ConfigTree& tree)
{
    auto* ftp = new FtpServerPage;
    ftp->Load(SettingsReader(tree));
    return new HostedPage(ftp, [ftp](Settings& settings) { ftp->Apply(settings); });
}

WizardPage* FoldersStep(ConfigTree& tree, const FoldersPage::TestRunner& test)
{
    auto* folders = new FoldersPage(SettingsReader(tree), test);
    auto* page = new HostedPage(folders, [folders](Settings& settings) { folders->Apply(settings); });
    QObject::connect(folders, &FoldersPage::Modified, page, &WizardPage::Changed);
    return page;
}

WizardPage* UploadingStep(ConfigTree& tree, const UploadingPage::ScreenShotSettings& screenShot)
{
    auto* uploading = new UploadingPage(SettingsReader(tree), screenShot);
    uploading->SetMessageSink(MessageBoxSink(uploading));
    // An interval too long to store holds the step, after telling the user.
    auto* page = new HostedPage(
        uploading, [uploading](Settings& settings) { uploading->Apply(settings); },
        [uploading] { return !uploading->CheckInterval(); });
    QObject::connect(uploading, &UploadingPage::Modified, page, &WizardPage::Changed);
    return page;
}

WizardPage* FinishPage(const ConfigTree& tree)
{
    auto* page = new WizardPage;
    auto* summary = new QPlainTextEdit;
    summary->setObjectName(QStringLiteral("summary"));
    summary->setReadOnly(true);
    summary->setPlainText(QString::fromStdString(SetupSummary(tree)).replace(
        QStringLiteral("\r\n"), QStringLiteral("\n")));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(summary, 1);
    layout->addWidget(Text(QStringLiteral(
        "If you want to modify these and other settings later, click the gear on the toolbar, "
        "or select Options > General Settings.")));
    layout->addWidget(Text(QStringLiteral(
        "Setup is now complete.  Click 'Finish' to start the application.")));
    return page;
}

}  // namespace

CameraSetupPage::CameraSetupPage(const SettingsReader& settings, DeviceList& devices,
                                 QWidget* parent)
    : WizardPage(parent), devices_(new QComboBox)
{
    devices_->setObjectName(QStringLiteral("captureDevices"));
    devices.Enumerate();
    const int wanted = static_cast<int>(settings.Number(SettingId::DriverIndex));
    for (int index = 0; index < devices.Count(); ++index) {
        DeviceInfo info;
        if (!devices.Info(index, info))
            continue;
        devices_->addItem(QString::fromStdString(info.name + " (" + info.version + ")"), index);
        if (index == wanted)
            devices_->setCurrentIndex(devices_->count() - 1);
    }
    connect(devices_, &QComboBox::currentIndexChanged, this, &WizardPage::Changed);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Text(QStringLiteral("Select the capture device you wish to use")));
    auto* caption = new QLabel(QStringLiteral("&Capture Devices"));
    caption->setBuddy(devices_);
    layout->addWidget(caption);
    layout->addWidget(devices_);
    layout->addStretch();
}

void CameraSetupPage::Apply(Settings& settings)
{
    if (devices_->currentIndex() < 0)
        return;
    settings.SetNumber(SettingId::DriverActive, 1);
    settings.SetNumber(SettingId::DriverIndex, devices_->currentData().toUInt());
    settings.SetNumber(SettingId::Preview, 1);
}

ExtraSettingsPage::ExtraSettingsPage(const SettingsReader& settings,
                                     std::function<void()> showHtmlPublisher,
                                     LoginAutostart autostart, std::string programPath,
                                     QWidget* parent)
    : WizardPage(parent),
      autostart_(std::move(autostart)),
      programPath_(std::move(programPath)),
      publishing_(new QCheckBox(QStringLiteral("Enable &Publishing"))),
      loginCheck_(new QCheckBox(QStringLiteral("&Start when I log in")))
{
    auto* publisher = new QPushButton(QStringLiteral("&HTML Publisher"));
    publisher->setObjectName(QStringLiteral("htmlPublisher"));
    publisher->setAutoDefault(false);  // Enter goes on to the next step
    publisher->setEnabled(static_cast<bool>(showHtmlPublisher));
    connect(publisher, &QPushButton::clicked, this, [show = std::move(showHtmlPublisher)] {
        if (show)
            show();
    });
    publishing_->setObjectName(QStringLiteral("publishing"));
    publishing_->setChecked(settings.Switch(SettingId::Publishing));
    loginCheck_->setObjectName(QStringLiteral("loginStart"));
    loginCheck_->setChecked(autostart_.ShownAsEnabled(programPath_));
    connect(publishing_, &QCheckBox::toggled, this, &WizardPage::Changed);
    connect(loginCheck_, &QCheckBox::toggled, this, &WizardPage::Changed);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Text(QStringLiteral(
        "The HTML Publisher makes web pages that show your pictures and uploads them to your "
        "site.")));
    layout->addWidget(publisher, 0, Qt::AlignLeft);
    layout->addSpacing(12);
    layout->addWidget(publishing_);
    layout->addWidget(loginCheck_);
    layout->addStretch();
}

void ExtraSettingsPage::Apply(Settings& settings)
{
    settings.SetNumber(SettingId::Publishing, publishing_->isChecked() ? 1 : 0);
    // Failures of the log-in entry are ignored: the step's other choice still applies.
    if (loginCheck_->isChecked())
        static_cast<void>(autostart_.Enable(programPath_));
    else
        static_cast<void>(autostart_.Disable());
}

std::vector<WizardStep> SetupWizardSteps(const SetupWizardParts& parts)
{
    ConfigTree* tree = &parts.tree;
    DeviceList* devices = &parts.devices;
    return {
        {QStringLiteral("Setup Wizard"), kHelpFile, IntroPage},
        {QStringLiteral("Camera Setup"), kHelpFile,
         [tree, devices] { return new CameraSetupPage(SettingsReader(*tree), *devices); }},
        {QStringLiteral("FTP Server"), kHelpFile, [tree] { return FtpStep(*tree); }},
        {QStringLiteral("Publishing Folder"), kHelpFile,
         [tree, test = parts.folderTest] { return FoldersStep(*tree, test); }},
        {QStringLiteral("Images To Publish"), kHelpFile,
         [tree, screenShot = parts.screenShotSettings] { return UploadingStep(*tree, screenShot); }},
        {QStringLiteral("Extra Settings"), kHelpFile,
         [tree, show = parts.showHtmlPublisher, autostart = parts.autostart,
          program = parts.programPath] {
             return new ExtraSettingsPage(SettingsReader(*tree), show, autostart, program);
         }},
        {QStringLiteral("Finish"), kHelpFile, [tree] { return FinishPage(*tree); }},
    };
}

}  // namespace stillwave
