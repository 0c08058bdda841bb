#include "app/ui/GeneralPage.h"

#include "config/Settings.h"
#include "delivery/ui/PageTexts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace stillwave {
namespace {

constexpr std::uint32_t kMostFramesPerSecond = 100;
constexpr std::uint32_t kFramesPerSecondForZero = 30;

// "OnCloseAction" by button id; a stored value past the last reads as asking.
enum CloseChoice : int { kAsk = 0, kMinimize = 1, kExit = 2 };

}  // namespace

GeneralPage::GeneralPage(const SettingsReader& settings, LoginAutostart autostart,
                         std::string programPath, FrameRateSink frameRate, QWidget* parent)
    : QWidget(parent),
      autostart_(std::move(autostart)),
      programPath_(std::move(programPath)),
      frameRate_(std::move(frameRate)),
      startAtLogin_(new QCheckBox(QStringLiteral("Start when I log in"))),
      minimizeToTray_(new QCheckBox(QStringLiteral("Minimize to system tray"))),
      frameRateEdit_(new QLineEdit),
      ask_(new QRadioButton(QStringLiteral("Ask"))),
      minimize_(new QRadioButton(QStringLiteral("Minimize to tray"))),
      exit_(new QRadioButton(QStringLiteral("Exit Application")))
{
    startAtLogin_->setObjectName(QStringLiteral("startAtLogin"));
    minimizeToTray_->setObjectName(QStringLiteral("minimizeToTray"));
    frameRateEdit_->setObjectName(QStringLiteral("frameRate"));
    frameRateEdit_->setMaximumWidth(60);
    ask_->setObjectName(QStringLiteral("closeAsk"));
    minimize_->setObjectName(QStringLiteral("closeMinimize"));
    exit_->setObjectName(QStringLiteral("closeExit"));

    auto* closeBox = new QGroupBox(QStringLiteral("When I click the close box"));
    auto* closeGroup = new QButtonGroup(this);
    auto* closeLayout = new QVBoxLayout(closeBox);
    closeGroup->addButton(ask_, kAsk);
    closeGroup->addButton(minimize_, kMinimize);
    closeGroup->addButton(exit_, kExit);
    for (QRadioButton* button : {ask_, minimize_, exit_})
        closeLayout->addWidget(button);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Preview Frame Rate (f/s)"), frameRateEdit_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(startAtLogin_);
    layout->addWidget(minimizeToTray_);
    layout->addLayout(form);
    layout->addWidget(closeBox);
    layout->addStretch();

    startAtLogin_->setChecked(autostart_.ShownAsEnabled(programPath_));
    minimizeToTray_->setChecked(settings.Number(SettingId::NoMinimizeToTray) == 0);
    frameRateEdit_->setText(QString::number(settings.Number(SettingId::PreviewFrameRate)));
    const std::uint32_t close = settings.Number(SettingId::OnCloseAction);
    if (QAbstractButton* button = closeGroup->button(close <= kExit ? static_cast<int>(close) : kAsk))
        button->setChecked(true);

    connect(startAtLogin_, &QCheckBox::clicked, this, &GeneralPage::Modified);
    connect(minimizeToTray_, &QCheckBox::clicked, this, &GeneralPage::Modified);
    connect(frameRateEdit_, &QLineEdit::textEdited, this, &GeneralPage::Modified);
    connect(closeGroup, &QButtonGroup::buttonClicked, this, &GeneralPage::Modified);
}

std::uint32_t GeneralPage::FrameRateToStore(const QString& text)
{
    const std::uint32_t rate = UnsignedDecimal(text);
    if (rate == 0)
        return kFramesPerSecondForZero;
    return rate > kMostFramesPerSecond ? kMostFramesPerSecond : rate;
}

void GeneralPage::Apply(Settings& settings)
{
    // Failures of the log-in entry are ignored: the rest of the page still applies.
    if (startAtLogin_->isChecked())
        static_cast<void>(autostart_.Enable(programPath_));
    else
        static_cast<void>(autostart_.Disable());
    settings.SetNumber(SettingId::NoMinimizeToTray, minimizeToTray_->isChecked() ? 0 : 1);

    const std::uint32_t rate = FrameRateToStore(frameRateEdit_->text());
    settings.SetNumber(SettingId::PreviewFrameRate, rate);
    frameRateEdit_->setText(QString::number(rate));
    if (frameRate_)
        frameRate_(rate);

    std::uint32_t close = kAsk;
    if (minimize_->isChecked())
        close = kMinimize;
    else if (exit_->isChecked())
        close = kExit;
    settings.SetNumber(SettingId::OnCloseAction, close);
}

}  // namespace stillwave
