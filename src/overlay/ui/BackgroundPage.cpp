#include "overlay/ui/PropertyPage.h"

#include "overlay/ui/ColorSwatch.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace stillwave {
namespace {

bool IsTextKind(ElementType kind)
{
    return kind == ElementType::Text || kind == ElementType::Time || kind == ElementType::Date;
}

// The box's fill. A rectangle is always filled, so it has no switch; only texts blend it here
// (a picture's translucency is on its Image page).
class BackgroundPage : public PropertyPage {
public:
    BackgroundPage(ElementType kind, PageServices& services, QWidget* parent)
        : PropertyPage(services, parent)
    {
        auto* layout = new QVBoxLayout(this);
        background_ = new QCheckBox(tr("Background"), this);
        layout->addWidget(background_);
        swatch_ = AddColorButton(*layout, tr("Color"), &OverlayElement::BackgroundColor);
        auto* form = new QFormLayout;
        auto* label = new QLabel(tr("Translucency (0~100%)"), this);
        translucency_ = new QLineEdit(this);
        translucency_->setObjectName(QStringLiteral("translucency"));
        form->addRow(label, translucency_);
        layout->addLayout(form);
        layout->addStretch();

        const bool rectangle = kind == ElementType::Rectangle;
        background_->setEnabled(!rectangle);
        background_->setVisible(!rectangle);
        const bool text = IsTextKind(kind);
        for (QWidget* widget : {static_cast<QWidget*>(label), static_cast<QWidget*>(translucency_)}) {
            widget->setEnabled(text);
            widget->setVisible(text);
        }

        BindBit(*background_, &OverlayElement::F1, overlay_option::OPT_BACKGROUND);
        connect(translucency_, &QLineEdit::textEdited, this, [this] {
            Change([this](OverlayElement& element) {
                StoreTranslucency(*translucency_, element.Translucency);
            });
        });
    }

    void Refresh() override
    {
        const OverlayElement* element = services_.Element();
        if (!element)
            return;
        background_->setChecked((element->F1 & overlay_option::OPT_BACKGROUND) != 0);
        ShowTranslucency(*translucency_, element->Translucency);
        swatch_->SetColor(element->BackgroundColor);
    }

private:
    QCheckBox* background_;
    ColorSwatch* swatch_;
    QLineEdit* translucency_;
};

}  // namespace

PropertyPage* CreateBackgroundPage(ElementType kind, PageServices& services, QWidget* parent)
{
    return new BackgroundPage(kind, services, parent);
}

}  // namespace stillwave
