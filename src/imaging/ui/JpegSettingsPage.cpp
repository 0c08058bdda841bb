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

constexpr int kSliderMax = 255;
constexpr int kLineStep = 1;
constexpr int kPageStep = 10;
// The End key stops at 100, not at the slider's end: the page's long-standing behaviour, which
// users of the percentage box know.
constexpr int kEndPosition = 100;

}  // namespace

JpegSettingsPage::JpegSettingsPage(const Settings& settings, QWidget* parent)
    : QWidget(parent), slider_(new QSlider(Qt::Horizontal)), percent_(new QLineEdit)
{
    slider_->setObjectName(QStringLiteral("jpegQuality"));
    slider_->setRange(0, kSliderMax);
    slider_->setSingleStep(kLineStep);
    slider_->setPageStep(kPageStep);
    percent_->setObjectName(QStringLiteral("jpegQualityPercent"));
    percent_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,6}")), percent_));
    percent_->setMaximumWidth(80);

    const int quality = JpegQualityOf(settings);
    slider_->setValue(quality);
    ShowPercent(quality);

    connect(slider_, &QSlider::actionTriggered, this, &JpegSettingsPage::OnSliderAction);
    connect(slider_, &QSlider::sliderReleased, this, &JpegSettingsPage::OnSliderReleased);
    connect(percent_, &QLineEdit::textEdited, this, &JpegSettingsPage::OnTextEdited);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Jpeg Quality"), slider_);
    form->addRow(QString(), percent_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Lowering the quality will produce smaller file sizes")));
    layout->addLayout(form);
    layout->addStretch();
}

void JpegSettingsPage::OnSliderAction(int action)
{
    // Runs before the slider applies the action, so the position set here is the one it takes.
    if (action == QAbstractSlider::SliderToMaximum)
        slider_->setSliderPosition(kEndPosition);
    ShowPercent(slider_->sliderPosition());
    if (action != QAbstractSlider::SliderMove)
        Q_EMIT Modified();
}

void JpegSettingsPage::OnSliderReleased()
{
    ShowPercent(slider_->value());
    Q_EMIT Modified();
}

void JpegSettingsPage::OnTextEdited(const QString& text)
{
    const long long percent = text.toLongLong();
    slider_->setValue(static_cast<int>(std::min<long long>(percent * 255 / 100, kSliderMax)));
    Q_EMIT Modified();
}

void JpegSettingsPage::ShowPercent(int sliderPosition)
{
    percent_->setText(QString::number(sliderPosition * 100 / 255));
}

std::uint8_t JpegSettingsPage::QualityToStore() const
{
    // What the setting would be read as, so the page stores 52 for 0 and a byte at most.
    const long long quality = percent_->text().toLongLong() * 255 / 100;
    const auto stored = static_cast<std::uint32_t>(std::clamp<long long>(quality, 0, UINT32_MAX));
    return static_cast<std::uint8_t>(SettingsReader::NumberAsRead(SettingId::JpegQuality, stored));
}

void JpegSettingsPage::Apply(Settings& settings) const
{
    settings.SetNumber(SettingId::JpegQuality, QualityToStore());
}

}  // namespace stillwave
