#include "overlay/ui/PropertyPage.h"

#include "config/ui/EditorControls.h"
#include "overlay/ElementEdits.h"
#include "overlay/ui/ColorSwatch.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace stillwave {
namespace {

// End puts a tolerance slider here, not at its top.
constexpr int kSliderEnd = 100;

class TransparencyPage : public PropertyPage {
public:
    TransparencyPage(PageServices& services, QWidget* parent) : PropertyPage(services, parent)
    {
        auto* layout = new QVBoxLayout(this);
        transparent_ = new QCheckBox(tr("Transparency"), this);
        layout->addWidget(transparent_);
        swatch_ = AddColorButton(*layout, tr("Transparent Color"),
                                 &OverlayElement::TransparentColor);
        auto* grid = new QGridLayout;
        negative_ = AddTolerance(*grid, 0, "Negative", "negative", &OverlayElement::ChromaNegative);
        positive_ = AddTolerance(*grid, 1, "Positive", "positive", &OverlayElement::ChromaPositive);
        layout->addLayout(grid);
        layout->addStretch();
        BindBit(*transparent_, &OverlayElement::F1, overlay_option::IMAGE_TRANSPARENT);
    }

    void Refresh() override
    {
        const OverlayElement* element = services_.Element();
        if (!element)
            return;
        ShowTolerance(negative_, element->ChromaNegative);
        ShowTolerance(positive_, element->ChromaPositive);
        transparent_->setChecked((element->F1 & overlay_option::IMAGE_TRANSPARENT) != 0);
        swatch_->SetColor(element->TransparentColor);
    }

private:
    struct Tolerance {
        QSlider* slider = nullptr;
        QLineEdit* edit = nullptr;
    };

    static void ShowTolerance(const Tolerance& tolerance, std::int32_t value)
    {
        tolerance.edit->setText(QString::number(value));
        const QSignalBlocker quiet(tolerance.slider);
        tolerance.slider->setValue(value);
    }

    Tolerance AddTolerance(QGridLayout& grid, int row, const char* label, const char* name,
                           std::int32_t OverlayElement::*field)
    {
        Tolerance tolerance;
        tolerance.slider = new QSlider(Qt::Horizontal, this);
        tolerance.slider->setObjectName(QLatin1String(name));
        tolerance.slider->setRange(0, kMaxTolerance);
        tolerance.edit = new QLineEdit(this);
        tolerance.edit->setObjectName(QLatin1String(name) + QStringLiteral("Edit"));
        grid.addWidget(new QLabel(tr(label), this), row, 0);
        grid.addWidget(tolerance.slider, row, 1);
        grid.addWidget(tolerance.edit, row, 2);
        QLineEdit* edit = tolerance.edit;
        QSlider* slider = tolerance.slider;
        ApplySliderRules(
            *slider, kSliderEnd, [edit](int value) { edit->setText(QString::number(value)); },
            [this, field](int value) {
                Change([&](OverlayElement& element) { element.*field = value; });
            });
        connect(edit, &QLineEdit::textEdited, this, [this, edit, slider, field](const QString& text) {
            bool clamped = false;
            const std::int32_t value =
                BoundTo(ReadDecimal(text.toStdString()), 0, kMaxTolerance, &clamped);
            if (clamped)
                edit->setText(QString::number(value));
            {
                const QSignalBlocker quiet(slider);
                slider->setValue(value);
            }
            Change([&](OverlayElement& element) { element.*field = value; });
        });
        return tolerance;
    }

    QCheckBox* transparent_;
    ColorSwatch* swatch_;
    Tolerance negative_;
    Tolerance positive_;
};

}  // namespace

PropertyPage* CreateTransparencyPage(PageServices& services, QWidget* parent)
{
    return new TransparencyPage(services, parent);
}

}  // namespace stillwave
