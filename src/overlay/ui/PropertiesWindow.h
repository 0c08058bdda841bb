#pragma once

#include "overlay/ui/OverlayEditor.h"
#include "overlay/ui/PropertyPage.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QFrame;
class QSpinBox;
class QTabBar;

namespace stillwave {

class ConfigTree;
class OverlaySet;

// The Properties tool window: the current overlay element's fields on tabbed pages, or the
// drawing order when no element is current. It follows the video window's editor through the
// properties hook. Controls write into the element as they change and recompose; there is no
// confirmation. Only the selected tab's page exists. Closing saves the window's place under
// "Properties" in "Positions" and lets the pages go; the next opening builds them again where the
// window was.
class PropertiesWindow : public QWidget, public PropertiesHook {
    Q_OBJECT
public:
    // `owner` is the main window (null in a test); `programFolder` is where pictures are listed
    // for an element that names none.
    PropertiesWindow(OverlaySet& set, ConfigTree& tree, std::string programFolder,
                     std::function<void()> recompose, QWidget* owner = nullptr);
    ~PropertiesWindow() override;

    void ShowProperties(OverlayElement* element, bool open) override;
    void RefreshProperties() override;
    void CloseProperties() override;

    // Opens the effects of a picture element; until one is set "Image Effects" is disabled.
    void SetImageEffectsHook(std::function<void(OverlayElement&)> hook);
    // Stand-ins for the colour, font and file dialogs and the character map (tests).
    void SetColorChooser(PageServices::ColorChooser chooser);
    void SetFontChooser(PageServices::FontChooser chooser);
    void SetFileChooser(PageServices::FileChooser chooser);

    bool IsOpen() const { return open_; }
    // The element the pages were built for (null: the drawing order).
    const OverlayElement* ShownElement() const { return shown_; }
    QStringList TabTitles() const;
    void SelectTab(int index);
    PropertyPage* CurrentPage() const { return page_; }
    // The element's box as X, Y, Width and Height, shown above the pages for every element.
    QWidget* Geometry() const { return geometry_; }
    // A box side typed in is never made smaller than this (a drag keeps boxes as large).
    static constexpr int kMinSide = 15;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Rebuild(OverlayElement* element);
    void ShowPage(int index);
    void DropPage();
    void BuildGeometry();
    void ShowGeometry();
    void StoreGeometry();

    PageServices services_;
    QTabBar* tabs_;
    QFrame* frame_;
    QWidget* geometry_ = nullptr;
    QSpinBox* x_ = nullptr;
    QSpinBox* y_ = nullptr;
    QSpinBox* width_ = nullptr;
    QSpinBox* height_ = nullptr;
    PropertyPage* page_ = nullptr;
    std::vector<PageTab> pages_;
    OverlayElement* shown_ = nullptr;
    ElementType shownKind_ = ElementType::None;
    bool open_ = false;
};

}  // namespace stillwave
