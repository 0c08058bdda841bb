#include "compose/ui/ScreenCaptureDialog.h"

#include "frame/FrameSurface.h"
#include "compose/ScreenShot.h"
#include "config/Settings.h"
#include "imaging/ImageFiles.h"
#include "imaging/Picture.h"
#include "imaging/ui/ImageFileDialogs.h"
#include "log/EventLog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace stillwave {
namespace {

QString NumberText(const SettingsReader& settings, SettingId id)
{
    return settings.Has(id) ? QString::number(settings.Number(id)) : QString();
}

}  // namespace

ScreenCaptureDialog::ScreenCaptureDialog(Settings& settings, EventLog& log, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      log_(log),
      showMessage_([this](QMessageBox::Icon icon, const QString& title, const QString& text) {
          QMessageBox(icon, title, text, QMessageBox::Ok, this).exec();
      }),
      width_(new QLineEdit(NumberText(settings, SettingId::SShotWidth))),
      height_(new QLineEdit(NumberText(settings, SettingId::SShotHeight))),
      toDisk_(new QCheckBox(QStringLiteral("Capture Screen To Disk File"))),
      diskFile_(new QLineEdit(QString::fromStdString(settings.Text(SettingId::SShotDiskFile))))
{
    setWindowTitle(QStringLiteral("Screen Capture"));
    width_->setObjectName(QStringLiteral("width"));
    height_->setObjectName(QStringLiteral("height"));
    toDisk_->setObjectName(QStringLiteral("toDisk"));
    diskFile_->setObjectName(QStringLiteral("diskFile"));
    toDisk_->setChecked(settings.Switch(SettingId::SShotToDisk));

    auto* browse = new QPushButton(QStringLiteral("..."));
    connect(browse, &QPushButton::clicked, this, &ScreenCaptureDialog::Browse);
    auto* captureNow = new QPushButton(QStringLiteral("Capture Now"));
    captureNow->setObjectName(QStringLiteral("captureNow"));
    connect(captureNow, &QPushButton::clicked, this, [this] { CaptureNow(); });

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(diskFile_);
    fileRow->addWidget(browse);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Width"), width_);
    form->addRow(QStringLiteral("Height"), height_);
    form->addRow(toDisk_);
    form->addRow(QStringLiteral("Disk Filename"), fileRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->addButton(captureNow, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &ScreenCaptureDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

std::uint32_t ScreenCaptureDialog::EditNumber(const QLineEdit* edit)
{
    bool ok = false;
    const qulonglong value = edit->text().trimmed().toULongLong(&ok);
    if (!ok)
        return 0;
    // A number past 32 bits is out of every range the fields allow; keep it out of range.
    return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

void ScreenCaptureDialog::Browse()
{
    const QString name =
        AskSaveImageFileName(this, QStringLiteral("Save Screen Shot As"), diskFile_->text());
    if (!name.isEmpty())
        diskFile_->setText(name);
}

bool ScreenCaptureDialog::CaptureNow()
{
    const std::string path = diskFile_->text().toStdString();
    if (path.empty()) {
        showMessage_(QMessageBox::Information, windowTitle(),
                     QStringLiteral("You must specify a file name"));
        return false;
    }
    const std::uint32_t width = EditNumber(width_);
    const std::uint32_t height = EditNumber(height_);
    if (width == 0 || height == 0 || width > kMaxScreenShotSide || height > kMaxScreenShotSide) {
        showMessage_(QMessageBox::Information, windowTitle(), QStringLiteral("Invalid image size"));
        return false;
    }
    FrameSurface surface;
    if (!TakeScreenShot(surface, width, height)) {
        showMessage_(QMessageBox::Information, windowTitle(),
                     QStringLiteral("Unable to capture screen"));
        return false;
    }
    Picture picture;
    const bool made = picture.CreateFromImage(surface.Image());
    picture.SetJpegQuality(JpegQualityOf(settings_));
    const SaveByNameResult result =
        made ? SavePictureByName(picture, path) : SaveByNameResult::Failed;
    switch (result) {
    case SaveByNameResult::Saved:
        return true;
    case SaveByNameResult::GifRefused:
        showMessage_(QMessageBox::Warning, QString::fromLatin1(kGifRefusedTitle),
                     QString::fromLatin1(kGifRefusedText));
        return false;
    case SaveByNameResult::UnknownType:
        showMessage_(QMessageBox::Warning, QString::fromLatin1(kUnknownTypeTitle),
                     QString::fromLatin1(kUnknownTypeText));
        return false;
    case SaveByNameResult::Failed:
        log_.Post("Image", picture.LastError(), "", kSeverityError);
        showMessage_(QMessageBox::Warning, windowTitle(),
                     QString::fromStdString(picture.LastError()));
        return false;
    }
    return false;
}

void ScreenCaptureDialog::accept()
{
    settings_.SetNumber(SettingId::SShotWidth, EditNumber(width_));
    settings_.SetNumber(SettingId::SShotHeight, EditNumber(height_));
    settings_.SetNumber(SettingId::SShotToDisk, toDisk_->isChecked() ? 1 : 0);
    settings_.SetText(SettingId::SShotDiskFile, diskFile_->text().toStdString());
    QDialog::accept();
}

}  // namespace stillwave
