#include "app/ui/SoundsPage.h"

#include "compose/WaveSound.h"
#include "config/Settings.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace stillwave {

SoundsPage::SoundsPage(const SettingsReader& settings, QWidget* parent) : QWidget(parent)
{
    auto* intro = new QLabel(QStringLiteral("You can apply custom sounds to the following events.  "
                                            "Leave the box blank to use the default sound."));
    intro->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(MakeRow(upload_, "Play sound on upload", "upload", WaveSound::UploadChime()));
    layout->addWidget(MakeRow(motion_, "Play sound on motion", "motion", WaveSound::MotionChime()));
    layout->addStretch();

    upload_.enable->setChecked(settings.Switch(SettingId::EnableUploadSound));
    upload_.path->setText(QString::fromStdString(settings.Text(SettingId::UploadSound)));
    motion_.enable->setChecked(settings.Switch(SettingId::EnableMotionSound));
    motion_.path->setText(QString::fromStdString(settings.Text(SettingId::MotionSound)));
    UpdateEnabled(upload_);
    UpdateEnabled(motion_);
}

SoundsPage::~SoundsPage() = default;

QWidget* SoundsPage::MakeRow(Row& row, const char* text, const char* name, std::string builtInWave)
{
    const QString prefix = QString::fromLatin1(name);
    row.enable = new QCheckBox(QString::fromLatin1(text));
    row.enable->setObjectName(prefix + QStringLiteral("Enable"));
    row.path = new QLineEdit;
    row.path->setObjectName(prefix + QStringLiteral("Path"));
    row.browse = new QPushButton(QStringLiteral("..."));
    row.browse->setObjectName(prefix + QStringLiteral("Browse"));
    row.browse->setAutoDefault(false);
    row.play = new QPushButton;
    row.play->setObjectName(prefix + QStringLiteral("Play"));
    row.play->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    row.play->setToolTip(QStringLiteral("Play"));
    row.play->setAutoDefault(false);
    row.player = std::make_unique<WaveSound>(std::move(builtInWave));

    connect(row.enable, &QCheckBox::clicked, this, [this, &row] {
        UpdateEnabled(row);
        Q_EMIT Modified();
    });
    connect(row.path, &QLineEdit::textEdited, this, &SoundsPage::Modified);
    connect(row.browse, &QPushButton::clicked, this, [this, &row] { Browse(row); });
    connect(row.play, &QPushButton::clicked, this, [&row] { Play(row); });

    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(row.enable, 0, 0, 1, 3);
    grid->addWidget(row.path, 1, 0);
    grid->addWidget(row.browse, 1, 1);
    grid->addWidget(row.play, 1, 2);
    return box;
}

void SoundsPage::UpdateEnabled(Row& row)
{
    const bool on = row.enable->isChecked();
    row.path->setEnabled(on);
    row.browse->setEnabled(on);
    row.play->setEnabled(on);
}

void SoundsPage::Browse(Row& row)
{
    QFileDialog dialog(this, QStringLiteral("Sound File"), row.path->text(),
                       QStringLiteral("Wave Files (*.wav)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("wav"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    row.path->setText(dialog.selectedFiles().constFirst());
    Q_EMIT Modified();
}

void SoundsPage::Play(Row& row)
{
    // A named file that is not there plays nothing: the built-in sound stands only for an empty
    // box, so the user hears that the file is wrong. A sound still playing is not interrupted.
    const QString path = row.path->text();
    if (!path.isEmpty() && !QFileInfo(path).isFile())
        return;
    static_cast<void>(row.player->Play(path.toStdString()));
}

void SoundsPage::Apply(Settings& settings) const
{
    settings.SetText(SettingId::UploadSound, upload_.path->text().toStdString());
    settings.SetNumber(SettingId::EnableUploadSound, upload_.enable->isChecked() ? 1 : 0);
    settings.SetText(SettingId::MotionSound, motion_.path->text().toStdString());
    settings.SetNumber(SettingId::EnableMotionSound, motion_.enable->isChecked() ? 1 : 0);
}

}  // namespace stillwave
