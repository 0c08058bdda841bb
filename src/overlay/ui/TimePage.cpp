#include "overlay/ui/PropertyPage.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace stillwave {
namespace {

// One bit of F1 chosen between two radio buttons: the first clears it, the second sets it.
struct BitGroup {
    QRadioButton* clear;
    QRadioButton* set;
    std::uint32_t bit;
};

class TimePage : public PropertyPage {
public:
    TimePage(PageServices& services, QWidget* parent) : PropertyPage(services, parent)
    {
        auto* layout = new QVBoxLayout(this);
        groups_[0] = AddGroup(*layout, "Format", "12 Hour", "24 Hour",
                              overlay_option::TIME_24_HOUR);
        groups_[1] = AddGroup(*layout, "GMT", "Local", "GMT", overlay_option::OPT_GMT);
        groups_[2] = AddGroup(*layout, "Style", "Digital", "Analog", overlay_option::TIME_ANALOG);
        layout->addStretch();
    }

    void Refresh() override
    {
        const OverlayElement* element = services_.Element();
        if (!element)
            return;
        for (const BitGroup& group : groups_) {
            const bool set = (element->F1 & group.bit) != 0;
            group.set->setChecked(set);
            group.clear->setChecked(!set);
        }
    }

private:
    BitGroup AddGroup(QVBoxLayout& layout, const char* title, const char* clearText,
                      const char* setText, std::uint32_t bit)
    {
        auto* box = new QGroupBox(tr(title), this);
        auto* inner = new QVBoxLayout(box);
        BitGroup group{new QRadioButton(tr(clearText), box), new QRadioButton(tr(setText), box),
                       bit};
        inner->addWidget(group.clear);
        inner->addWidget(group.set);
        layout.addWidget(box);
        BindBitChoice(*group.set, *group.clear, &OverlayElement::F1, bit);
        return group;
    }

    BitGroup groups_[3]{};
};

}  // namespace

PropertyPage* CreateTimePage(PageServices& services, QWidget* parent)
{
    return new TimePage(services, parent);
}

}  // namespace stillwave
