#include "overlay/ui/PropertyPage.h"

#include "overlay/ElementEdits.h"
#include "overlay/OverlaySet.h"
#include "overlay/ui/ColorSwatch.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace stillwave {

OverlayElement* PageServices::Element() const
{
    return followed && set.Contains(followed) ? followed : nullptr;
}

void PageServices::Recompose() const
{
    if (recompose)
        recompose();
}

PropertyPage::PropertyPage(PageServices& services, QWidget* parent)
    : QWidget(parent), services_(services)
{
}

void PropertyPage::Change(const std::function<void(OverlayElement&)>& change)
{
    OverlayElement* element = services_.Element();
    if (!element)
        return;
    change(*element);
    services_.Recompose();
}

ColorSwatch* PropertyPage::AddColorButton(QBoxLayout& layout, const QString& text,
                                          std::uint32_t OverlayElement::*field)
{
    auto* row = new QHBoxLayout;
    auto* button = new QPushButton(text, this);
    auto* swatch = new ColorSwatch(this);
    row->addWidget(button);
    row->addWidget(swatch);
    row->addStretch();
    layout.addLayout(row);
    connect(button, &QPushButton::clicked, this, [this, swatch, field] {
        OverlayElement* element = services_.Element();
        if (!element || !services_.chooseColor)
            return;
        const std::optional<std::uint32_t> chosen = services_.chooseColor(this, element->*field);
        if (!chosen)
            return;
        element->*field = *chosen;
        swatch->SetColor(*chosen);
        services_.Recompose();
    });
    return swatch;
}

void PropertyPage::BindBit(QAbstractButton& box, std::uint32_t OverlayElement::*field,
                           std::uint32_t bit)
{
    connect(&box, &QAbstractButton::clicked, this, [this, field, bit](bool checked) {
        Change([&](OverlayElement& element) {
            element.*field = checked ? element.*field | bit : element.*field & ~bit;
        });
    });
}

void PropertyPage::BindBitChoice(QAbstractButton& set, QAbstractButton& clear,
                                 std::uint32_t OverlayElement::*field, std::uint32_t bit)
{
    connect(&set, &QAbstractButton::clicked, this, [this, field, bit] {
        Change([&](OverlayElement& element) { element.*field |= bit; });
    });
    connect(&clear, &QAbstractButton::clicked, this, [this, field, bit] {
        Change([&](OverlayElement& element) { element.*field &= ~bit; });
    });
}

std::vector<PageTab> TabsFor(const OverlayElement* element)
{
    if (!element)
        return {{PageKind::DrawingOrder, "Drawing Order"}};
    const PageTab text{PageKind::Text, "Text"};
    const PageTab flags{PageKind::Flags, "Flags"};
    const PageTab background{PageKind::Background, "Background"};
    switch (element->Kind()) {
    case ElementType::Text: return {text, flags, background};
    case ElementType::Time: return {{PageKind::Time, "Time"}, text, flags, background};
    case ElementType::Date: return {{PageKind::Date, "Date"}, text, flags, background};
    case ElementType::Rectangle: return {{PageKind::Background, "Rectangle"}};
    case ElementType::Picture:
    case ElementType::Watermark:
        return {{PageKind::Image, "Image"}, {PageKind::Transparency, "Transparency"}, background};
    default: return {};
    }
}

PropertyPage* CreatePage(PageKind page, ElementType kind, PageServices& services,
                         QWidget* parent)
{
    switch (page) {
    case PageKind::DrawingOrder: return CreateDrawingOrderPage(services, parent);
    case PageKind::Text: return CreateTextPage(services, parent);
    case PageKind::Flags: return CreateFlagsPage(services, parent);
    case PageKind::Time: return CreateTimePage(services, parent);
    case PageKind::Date: return CreateDatePage(services, parent);
    case PageKind::Background: return CreateBackgroundPage(kind, services, parent);
    case PageKind::Image: return CreateImagePage(services, parent);
    case PageKind::Transparency: return CreateTransparencyPage(services, parent);
    }
    return nullptr;
}

void ShowTranslucency(QLineEdit& edit, std::uint32_t translucency)
{
    edit.setText(QString::fromStdString(FormatTranslucency(translucency)));
}

void StoreTranslucency(QLineEdit& edit, std::uint32_t& field)
{
    bool clamped = false;
    field = ReadTranslucency(edit.text().toStdString(), &clamped);
    if (clamped)
        ShowTranslucency(edit, field);
}

}  // namespace stillwave
