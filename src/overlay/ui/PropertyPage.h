#pragma once

#include "overlay/OverlayElement.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QBoxLayout;
class QLineEdit;

namespace stillwave {

class ColorSwatch;
class ConfigTree;
class OverlaySet;

// A font chosen for an element: the record (its escapement is not the chooser's to set) and the
// colour picked with it, 0 when none was.
struct FontChoice {
    FontRecord font;
    std::uint32_t color = 0;
};

// What the pages reach through their window. The choosers ask the user and give nothing when
// cancelled; the window fills in the program's own dialogs for any left empty.
struct PageServices {
    using ColorChooser =
        std::function<std::optional<std::uint32_t>(QWidget* parent, std::uint32_t initial)>;
    using FontChooser =
        std::function<std::optional<FontChoice>(QWidget* parent, const FontRecord& initial,
                                                std::uint32_t color)>;
    using FileChooser =
        std::function<std::optional<std::string>(QWidget* parent, const std::string& start)>;

    OverlaySet& set;
    ConfigTree& tree;
    std::string programFolder;
    std::function<void()> recompose;
    ColorChooser chooseColor;
    FontChooser chooseFont;
    FileChooser chooseFile;
    std::function<void()> characterMap;  // empty: there is none to start
    std::function<void(OverlayElement&)> imageEffects;  // empty: the button is disabled
    // The element the window follows; pages reach it only through Element().
    OverlayElement* followed = nullptr;

    // The element to act on: the one the window follows while it is still in the set.
    OverlayElement* Element() const;
    void Recompose() const;
};

// One tab of the Properties window, built for one kind of element. Every control writes into the
// current element as it changes and recomposes; nothing waits for a confirmation.
class PropertyPage : public QWidget {
    Q_OBJECT
public:
    PropertyPage(PageServices& services, QWidget* parent);

    // Shows the current element's values again; without one the controls stay as they are.
    virtual void Refresh() = 0;

protected:
    // Runs `change` on the current element, then recomposes; nothing happens without one.
    void Change(const std::function<void(OverlayElement&)>& change);
    // A button that asks for a new colour of `field`, and the swatch showing it, added in a row.
    ColorSwatch* AddColorButton(QBoxLayout& layout, const QString& text,
                                std::uint32_t OverlayElement::*field);
    // A check box for one bit of a field: clicking it sets or clears the bit.
    void BindBit(QAbstractButton& box, std::uint32_t OverlayElement::*field, std::uint32_t bit);
    // Two radio buttons for one bit: `set` sets it, `clear` clears it.
    void BindBitChoice(QAbstractButton& set, QAbstractButton& clear,
                       std::uint32_t OverlayElement::*field, std::uint32_t bit);

    PageServices& services_;
};

// The pages, and which the window shows for an element (none: the drawing order).
enum class PageKind { DrawingOrder, Text, Flags, Time, Date, Background, Image, Transparency };

struct PageTab {
    PageKind kind;
    const char* title;
};
std::vector<PageTab> TabsFor(const OverlayElement* element);

// Makes a page for an element of `kind` (Background differs for rectangles, text kinds and
// pictures).
PropertyPage* CreatePage(PageKind page, ElementType kind, PageServices& services,
                         QWidget* parent);

PropertyPage* CreateDrawingOrderPage(PageServices& services, QWidget* parent);
PropertyPage* CreateTextPage(PageServices& services, QWidget* parent);
PropertyPage* CreateFlagsPage(PageServices& services, QWidget* parent);
PropertyPage* CreateTimePage(PageServices& services, QWidget* parent);
PropertyPage* CreateDatePage(PageServices& services, QWidget* parent);
PropertyPage* CreateBackgroundPage(ElementType kind, PageServices& services, QWidget* parent);
PropertyPage* CreateImagePage(PageServices& services, QWidget* parent);
PropertyPage* CreateTransparencyPage(PageServices& services, QWidget* parent);

// Shows a translucency in its edit.
void ShowTranslucency(QLineEdit& edit, std::uint32_t translucency);
// Reads a translucency typed into its edit into `field`; an entry beyond the range is shown as
// the top of it.
void StoreTranslucency(QLineEdit& edit, std::uint32_t& field);

}  // namespace stillwave
