#include "overlay/ui/PropertyPage.h"

#include "overlay/ElementEdits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QVBoxLayout>

#include <array>

namespace stillwave {
namespace {

using namespace text_format;

struct FlagBox {
    const char* text;
    std::uint32_t bit;
};

constexpr std::array<FlagBox, 12> kBoxes{{
    {"Single Line", DT_SINGLELINE},
    {"Word Break", DT_WORDBREAK},
    {"No Clipping", DT_NOCLIP},
    {"Expand Tabs", DT_EXPANDTABS},
    {"Multiline Center", FLAG_MULTILINE_CENTER},
    {"Escapement Center", FLAG_ESCAPEMENT_CENTER},
    {"Right to Left Reading", DT_RTLREADING},
    {"External Leading", DT_EXTERNALLEADING},
    {"String Ellipsis", DT_END_ELLIPSIS},
    {"Path Ellipsis", DT_PATH_ELLIPSIS},
    {"Like Edit Control", DT_EDITCONTROL},
    {"No Prefix Processing", DT_NOPREFIX},
}};

constexpr std::uint32_t kHorizontalMask = DT_CENTER | DT_RIGHT;
constexpr std::uint32_t kVerticalMask = DT_VCENTER | DT_BOTTOM;

class FlagsPage : public PropertyPage {
public:
    FlagsPage(PageServices& services, QWidget* parent) : PropertyPage(services, parent)
    {
        auto* layout = new QVBoxLayout(this);
        auto* aligns = new QFormLayout;
        horizontal_ = AddAlign(*aligns, "Horizontal Align", {"Left", "Center", "Right"},
                               {DT_LEFT, DT_CENTER, DT_RIGHT}, kHorizontalMask);
        vertical_ = AddAlign(*aligns, "Vertical Align", {"Top", "Center", "Bottom"},
                             {DT_TOP, DT_VCENTER, DT_BOTTOM}, kVerticalMask);
        layout->addLayout(aligns);
        auto* grid = new QGridLayout;
        for (std::size_t i = 0; i < kBoxes.size(); ++i) {
            boxes_[i] = new QCheckBox(tr(kBoxes[i].text), this);
            grid->addWidget(boxes_[i], static_cast<int>(i / 2), static_cast<int>(i % 2));
            connect(boxes_[i], &QCheckBox::clicked, this, [this] {
                Change([this](OverlayElement& element) {
                    for (std::size_t j = 0; j < kBoxes.size(); ++j) {
                        if (boxes_[j]->isChecked())
                            element.Flags |= kBoxes[j].bit;
                        else
                            element.Flags &= ~kBoxes[j].bit;
                    }
                    ApplyRules(element);
                });
            });
        }
        layout->addLayout(grid);
        layout->addStretch();
    }

    void Refresh() override
    {
        OverlayElement* element = services_.Element();
        if (!element)
            return;
        const std::uint32_t flags = element->Flags;
        horizontal_->setCurrentIndex(flags & DT_CENTER ? 1 : flags & DT_RIGHT ? 2 : 0);
        vertical_->setCurrentIndex(flags & DT_VCENTER ? 1 : flags & DT_BOTTOM ? 2 : 0);
        ApplyRules(*element);
    }

private:
    QCheckBox* Box(std::uint32_t bit) const
    {
        for (std::size_t i = 0; i < kBoxes.size(); ++i) {
            if (kBoxes[i].bit == bit)
                return boxes_[i];
        }
        return nullptr;
    }

    // The centring rules, written into the element and shown by the boxes.
    void ApplyRules(OverlayElement& element)
    {
        element.Flags = ApplyCentringRules(element.Flags);
        for (std::size_t i = 0; i < kBoxes.size(); ++i)
            boxes_[i]->setChecked((element.Flags & kBoxes[i].bit) != 0);
        const bool centred = (element.Flags & FLAG_MULTILINE_CENTER) != 0;
        Box(FLAG_ESCAPEMENT_CENTER)->setEnabled(centred);
        Box(DT_NOCLIP)->setEnabled(!centred);
        vertical_->setEnabled(!centred && (element.Flags & DT_SINGLELINE) != 0);
    }

    QComboBox* AddAlign(QFormLayout& form, const char* label, std::array<const char*, 3> texts,
                        std::array<std::uint32_t, 3> values, std::uint32_t mask)
    {
        auto* combo = new QComboBox(this);
        for (std::size_t i = 0; i < texts.size(); ++i)
            combo->addItem(tr(texts[i]), values[i]);
        form.addRow(tr(label), combo);
        connect(combo, &QComboBox::activated, this, [this, combo, mask](int row) {
            const auto value = combo->itemData(row).toUInt();
            Change([&](OverlayElement& element) {
                element.Flags = (element.Flags & ~mask) | value;
            });
        });
        return combo;
    }

    QComboBox* horizontal_;
    QComboBox* vertical_;
    std::array<QCheckBox*, kBoxes.size()> boxes_{};
};

}  // namespace

PropertyPage* CreateFlagsPage(PageServices& services, QWidget* parent)
{
    return new FlagsPage(services, parent);
}

}  // namespace stillwave
