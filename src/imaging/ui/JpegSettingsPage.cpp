#include "imaging/ui/JpegSettingsPage.h"

#include "config/Settings.h"
#include "imaging/ImageFiles.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace stillwave {
namespace {

constexpr int kLeastQuality = 1;
constexpr int kBestQuality = 100;
constexpr int kLineStep = 1;
constexpr int kPageStep = 10;

}  // namespace

JpegSettingsPage::JpegSettingsPage(const Settings& settings, QWidget* parent)
    : QWidget(parent), slider_(new QSlider(Qt::Horizontal)), quality_(new QLineEdit)
{
    slider_->setObjectName(QStringLiteral("jpegQuality"));
    slider_->setRange(kLeastQuality, kBestQuality);
    slider_->setSingleStep(kLineStep);
    slider_->setPageStep(kPageStep);
    quality_->setObjectName(QStringLiteral("jpegQualityPercent"));
    quality_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,6}")), quality_));
    quality_->setMaximumWidth(80);

    const int quality = JpegQualityOf(settings);
    slider_->setValue(quality);
    ShowQuality(quality);

    connect(slider_, &QSlider::actionTriggered, this, &JpegSettingsPage::OnSliderAction);
    connect(slider_, &QSlider::sliderReleased, this, &JpegSettingsPage::OnSliderReleased);
    connect(quality_, &QLineEdit::textEdited, this, &JpegSettingsPage::OnTextEdited);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Jpeg Quality"), slider_);
    form->addRow(QString(), quality_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Lowering the quality will produce smaller file sizes")));
    layout->addLayout(form);
    layout->addStretch();
}

void JpegSettingsPage::OnSliderAction(int action)
{
    // Runs before the slider applies the action: the position it is about to take.
    ShowQuality(slider_->sliderPosition());
    if (action != QAbstractSlider::SliderMove)
        Q_EMIT Modified();
}

void JpegSettingsPage::OnSliderReleased()
{
    ShowQuality(slider_->value());
    Q_EMIT Modified();
}

void JpegSettingsPage::OnTextEdited(const QString& text)
{
    const long long typed = text.toLongLong();
    slider_->setValue(static_cast<int>(std::clamp<long long>(typed, kLeastQuality, kBestQuality)));
    Q_EMIT Modified();
}

void JpegSettingsPage::ShowQuality(int quality)
{
    quality_->setText(QString::number(quality));
}

std::uint8_t JpegSettingsPage::QualityToStore() const
{
    const long long typed = quality_->text().toLongLong();
    const auto stored = static_cast<std::uint32_t>(std::clamp<long long>(typed, 0, UINT32_MAX));
    return static_cast<std::uint8_t>(SettingsReader::NumberAsRead(SettingId::JpegQuality, stored));
}

void JpegSettingsPage::Apply(Settings& settings)
{
    const std::uint8_t quality = QualityToStore();
    settings.SetNumber(SettingId::JpegQuality, quality);
    slider_->setValue(quality);
    ShowQuality(quality);
}

}  // namespace stillwave
