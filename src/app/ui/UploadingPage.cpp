#include "app/ui/UploadingPage.h"

#include "config/Settings.h"
#include "delivery/ui/PageTexts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace stillwave {
namespace {

QLineEdit* NumberEdit(const char* name)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaximumWidth(60);
    return edit;
}

}  // namespace

UploadingPage::UploadingPage(const SettingsReader& settings, ScreenShotSettings screenShotSettings,
                             QWidget* parent)
    : QWidget(parent),
      showMessage_(MessageBoxSink(this)),
      hours_(NumberEdit("hours")),
      minutes_(NumberEdit("minutes")),
      seconds_(NumberEdit("seconds")),
      camera_(new QCheckBox(QStringLiteral("Upload Camera Image"))),
      imageName_(new QLineEdit),
      screenShot_(new QCheckBox(QStringLiteral("Upload Screenshot"))),
      screenShotName_(new QLineEdit)
{
    camera_->setObjectName(QStringLiteral("publishCamera"));
    imageName_->setObjectName(QStringLiteral("imageFileName"));
    screenShot_->setObjectName(QStringLiteral("publishScreenShot"));
    screenShotName_->setObjectName(QStringLiteral("screenShotFileName"));
    auto* screenShotButton = new QPushButton(QStringLiteral("Screen Shot Settings >>"));
    screenShotButton->setObjectName(QStringLiteral("screenShotSettings"));
    screenShotButton->setAutoDefault(false);
    screenShotButton->setEnabled(static_cast<bool>(screenShotSettings));
    connect(screenShotButton, &QPushButton::clicked, this,
            [this, open = std::move(screenShotSettings)] {
                if (open)
                    open(this);
            });

    auto* intervalBox = new QGroupBox(QStringLiteral("Upload every"));
    auto* interval = new QHBoxLayout(intervalBox);
    interval->addWidget(hours_);
    interval->addWidget(new QLabel(QStringLiteral("hrs")));
    interval->addWidget(minutes_);
    interval->addWidget(new QLabel(QStringLiteral("mins")));
    interval->addWidget(seconds_);
    interval->addWidget(new QLabel(QStringLiteral("seconds")));
    interval->addStretch();

    auto* images = new QFormLayout;
    images->addRow(camera_);
    images->addRow(QStringLiteral("Image Filename"), imageName_);
    images->addRow(screenShot_);
    images->addRow(QStringLiteral("Screenshot Filename"), screenShotName_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(screenShotButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intervalBox);
    layout->addLayout(images);
    layout->addLayout(buttons);
    layout->addStretch();

    // A stored 0 shows as 0 (the upload worker reads it as 30); only a missing one shows 30.
    ShowInterval(settings.StoredNumber(SettingId::Interval)
                     .value_or(SettingsReader::Definition(SettingId::Interval).defaultNumber));
    camera_->setChecked(settings.Switch(SettingId::PublishCamera));
    screenShot_->setChecked(settings.Switch(SettingId::PublishScreenShot));
    imageName_->setText(QString::fromStdString(settings.Text(SettingId::ImageFileName)));
    screenShotName_->setText(QString::fromStdString(settings.Text(SettingId::ScreenShotFileName)));

    for (QLineEdit* edit : {hours_, minutes_, seconds_, imageName_, screenShotName_})
        connect(edit, &QLineEdit::textEdited, this, &UploadingPage::Modified);
    for (QCheckBox* box : {camera_, screenShot_})
        connect(box, &QCheckBox::clicked, this, &UploadingPage::Modified);
}

std::optional<std::uint32_t> UploadingPage::IntervalToStore() const
{
    // Each box may itself pass 32 bits; the sum is formed where it cannot wrap (at most
    // (2^64 - 1) * 3661 would, so each term is checked first).
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint32_t>::max();
    const std::uint64_t hours = UnsignedDecimal64(hours_->text());
    const std::uint64_t minutes = UnsignedDecimal64(minutes_->text());
    const std::uint64_t seconds = UnsignedDecimal64(seconds_->text());
    if (hours > kMost || minutes > kMost || seconds > kMost)
        return std::nullopt;
    const std::uint64_t total = hours * 3600 + minutes * 60 + seconds;
    if (total > kMost)
        return std::nullopt;
    return static_cast<std::uint32_t>(total);
}

bool UploadingPage::CheckInterval()
{
    if (IntervalToStore())
        return true;
    if (showMessage_)
        showMessage_(QMessageBox::Warning, QStringLiteral("Uploading"),
                     QStringLiteral("The upload interval is too long.\n\nIt can be at most "
                                    "1193046 hours, 28 minutes and 15 seconds."));
    return false;
}

bool UploadingPage::Apply(Settings& settings)
{
    if (!CheckInterval())
        return false;
    const std::uint32_t interval = *IntervalToStore();
    settings.SetNumber(SettingId::Interval, interval);
    settings.SetNumber(SettingId::PublishCamera, camera_->isChecked() ? 1 : 0);
    settings.SetNumber(SettingId::PublishScreenShot, screenShot_->isChecked() ? 1 : 0);
    settings.SetText(SettingId::ImageFileName, imageName_->text().toStdString());
    settings.SetText(SettingId::ScreenShotFileName, screenShotName_->text().toStdString());
    ShowInterval(settings.StoredNumber(SettingId::Interval).value_or(interval));
    return true;
}

void UploadingPage::ShowInterval(std::uint32_t seconds)
{
    hours_->setText(QString::number(seconds / 3600));
    minutes_->setText(QString::number((seconds / 60) % 60));
    seconds_->setText(QString::number(seconds % 60));
}

}  // namespace stillwave
