#include "app/ui/ArchivePage.h"

#include "archive/ArchiveNamePattern.h"
#include "archive/ArchiveSettings.h"
#include "config/Settings.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <ctime>

namespace stillwave {
namespace {

// A box for a Number setting, within the catalogue's bounds (and what a spin box holds).
QSpinBox* NumberBox(const SettingsReader& settings, SettingId id, const char* name,
                    const char* zeroText = nullptr)
{
    auto* box = new QSpinBox;
    box->setObjectName(QString::fromLatin1(name));
    const NumberBounds bounds = SettingsReader::Definition(id).bounds;
    box->setRange(static_cast<int>(bounds.least),
                  static_cast<int>(std::min<std::uint32_t>(bounds.most, INT32_MAX)));
    if (zeroText != nullptr)
        box->setSpecialValueText(QString::fromUtf8(zeroText));
    box->setValue(static_cast<int>(settings.Number(id)));
    return box;
}

// The label of a row that holds more than one widget: its access key goes to `buddy`.
QLabel* BuddyLabel(const char* text, QWidget* buddy)
{
    auto* label = new QLabel(QString::fromUtf8(text));
    label->setBuddy(buddy);
    return label;
}

QLineEdit* TextBox(const SettingsReader& settings, SettingId id, const char* name)
{
    auto* box = new QLineEdit(QString::fromStdString(settings.Text(id)));
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

}  // namespace

ArchivePage::ArchivePage(const SettingsReader& settings, QWidget* parent)
    : QWidget(parent),
      showMessage_(MessageBoxSink(this)),
      enabled_(new QCheckBox(QStringLiteral("&Keep the pictures in a local archive"))),
      period_(NumberBox(settings, SettingId::ArchivePeriod, "archivePeriod")),
      folder_(TextBox(settings, SettingId::ArchiveFolder, "archiveFolder")),
      name_(TextBox(settings, SettingId::ArchiveName, "archiveName")),
      maxDays_(NumberBox(settings, SettingId::ArchiveMaxDays, "archiveMaxDays", "no bound")),
      maxMB_(NumberBox(settings, SettingId::ArchiveMaxMB, "archiveMaxMB", "no bound")),
      minFreeMB_(NumberBox(settings, SettingId::ArchiveMinFreeMB, "archiveMinFreeMB", "no bound")),
      daily_(new QCheckBox(QStringLiteral("Make a &timelapse video of each day"))),
      time_(new QTimeEdit),
      fps_(NumberBox(settings, SettingId::TimelapseFps, "timelapseFps")),
      width_(NumberBox(settings, SettingId::TimelapseWidth, "timelapseWidth", "as the pictures")),
      height_(NumberBox(settings, SettingId::TimelapseHeight, "timelapseHeight",
                        "as the pictures")),
      videoName_(TextBox(settings, SettingId::TimelapseName, "timelapseName"))
{
    enabled_->setObjectName(QStringLiteral("archiveEnabled"));
    enabled_->setChecked(settings.Switch(SettingId::ArchiveEnabled));
    daily_->setObjectName(QStringLiteral("timelapseDaily"));
    daily_->setChecked(settings.Switch(SettingId::TimelapseDaily));
    time_->setObjectName(QStringLiteral("timelapseTime"));
    time_->setDisplayFormat(QStringLiteral("HH:mm"));
    const int minute = ParseTimeOfDay(settings.Text(SettingId::TimelapseTime)).value_or(30);
    time_->setTime(QTime(minute / 60, minute % 60));
    period_->setSuffix(QStringLiteral(" s"));
    maxDays_->setSuffix(QStringLiteral(" days"));
    for (QSpinBox* box : {maxMB_, minFreeMB_})
        box->setSuffix(QStringLiteral(" MB"));
    for (QSpinBox* box : {fps_})
        box->setSuffix(QStringLiteral(" pictures a second"));
    folder_->setPlaceholderText(QStringLiteral("\"Archive\" in the program folder"));

    auto* browse = new QPushButton(QStringLiteral("&Browse..."));
    browse->setObjectName(QStringLiteral("browseArchiveFolder"));
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, &ArchivePage::ChooseFolder);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(browse);

    auto* archiveBox = new QGroupBox(QStringLiteral("Archive"));
    auto* archive = new QFormLayout(archiveBox);
    archive->addRow(enabled_);
    archive->addRow(QStringLiteral("Every"), period_);
    archive->addRow(BuddyLabel("&Folder", folder_), folderRow);
    archive->addRow(QStringLiteral("&Names"), name_);
    archive->addRow(QStringLiteral("Keep at most"), maxDays_);
    archive->addRow(QStringLiteral("and at most"), maxMB_);
    archive->addRow(QStringLiteral("Leave free on the disk"), minFreeMB_);

    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(width_);
    sizeRow->addWidget(new QLabel(QStringLiteral("x")));
    sizeRow->addWidget(height_);
    sizeRow->addStretch();
    auto* videoBox = new QGroupBox(QStringLiteral("Timelapse"));
    auto* video = new QFormLayout(videoBox);
    video->addRow(daily_);
    video->addRow(QStringLiteral("For the day before, at"), time_);
    video->addRow(QStringLiteral("Frame &rate"), fps_);
    video->addRow(BuddyLabel("Si&ze", width_), sizeRow);
    video->addRow(QStringLiteral("&Video name"), videoName_);
    video->addRow(new QLabel(QStringLiteral(
        "Each destination's Edit chooses whether it receives the daily video.")));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(archiveBox);
    layout->addWidget(videoBox);
    layout->addStretch();

    for (QCheckBox* box : {enabled_, daily_})
        connect(box, &QCheckBox::clicked, this, &ArchivePage::Modified);
    for (QSpinBox* box : {period_, maxDays_, maxMB_, minFreeMB_, fps_, width_, height_})
        connect(box, &QSpinBox::valueChanged, this, &ArchivePage::Modified);
    for (QLineEdit* box : {folder_, name_, videoName_})
        connect(box, &QLineEdit::textEdited, this, &ArchivePage::Modified);
    connect(time_, &QTimeEdit::timeChanged, this, &ArchivePage::Modified);
}

bool ArchivePage::Apply(Settings& settings)
{
    std::string reason;
    const std::string pattern = name_->text().toStdString();
    const std::string videoName = videoName_->text().toStdString();
    if (!ArchiveNamePattern::Make(pattern, &reason) ||
        !TimelapseNameFor(videoName, std::time(nullptr), &reason)) {
        if (showMessage_)
            showMessage_(QMessageBox::Warning, QStringLiteral("Archive"),
                         QString::fromStdString(reason + "."));
        return false;
    }
    settings.SetNumber(SettingId::ArchiveEnabled, enabled_->isChecked() ? 1 : 0);
    settings.SetNumber(SettingId::ArchivePeriod, static_cast<std::uint32_t>(period_->value()));
    settings.SetText(SettingId::ArchiveFolder, folder_->text().trimmed().toStdString());
    settings.SetText(SettingId::ArchiveName, pattern);
    settings.SetNumber(SettingId::ArchiveMaxDays, static_cast<std::uint32_t>(maxDays_->value()));
    settings.SetNumber(SettingId::ArchiveMaxMB, static_cast<std::uint32_t>(maxMB_->value()));
    settings.SetNumber(SettingId::ArchiveMinFreeMB,
                       static_cast<std::uint32_t>(minFreeMB_->value()));
    settings.SetNumber(SettingId::TimelapseDaily, daily_->isChecked() ? 1 : 0);
    settings.SetText(SettingId::TimelapseTime, time_->time().toString(QStringLiteral("HH:mm"))
                                                   .toStdString());
    settings.SetNumber(SettingId::TimelapseFps, static_cast<std::uint32_t>(fps_->value()));
    settings.SetNumber(SettingId::TimelapseWidth, static_cast<std::uint32_t>(width_->value()));
    settings.SetNumber(SettingId::TimelapseHeight, static_cast<std::uint32_t>(height_->value()));
    settings.SetText(SettingId::TimelapseName, videoName);
    return true;
}

void ArchivePage::ChooseFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Archive Folder"), folder_->text());
    if (!folder.isEmpty()) {
        folder_->setText(folder);
        Q_EMIT Modified();
    }
}

}  // namespace stillwave
