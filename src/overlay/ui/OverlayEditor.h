#pragma once

#include "overlay/OverlayElement.h"
#include "platform/Rect.h"

#include <QObject>
#include <QPoint>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>

class QAction;
class QMenu;
class QPainter;
class QWidget;

namespace stillwave {

class OverlaySet;

// Where editing calls on the Properties window. The default does nothing, for a program that has
// no such window yet.
class PropertiesHook {
public:
    virtual ~PropertiesHook() = default;
    // Makes the window follow `element` (null: none); with open it is also shown.
    virtual void ShowProperties(OverlayElement* element, bool open) { (void)element, (void)open; }
    // The current element changed under the window: show its values again.
    virtual void RefreshProperties() {}
    // The set is about to be replaced: the window closes.
    virtual void CloseProperties() {}
};

// Editing of the overlay set on the picture of one video window: selection, moving and resizing
// by edges and corners, placing the armed kind, typing into text elements, the clipboard, dropped
// pictures and the context menu. Window coordinates are frame coordinates. Lives as long as the
// window it edits (it is that window's child); the set must outlive it.
class OverlayEditor : public QObject {
    Q_OBJECT
public:
    // The mime type carrying one element record.
    static const char* const kElementMimeType;
    static constexpr std::size_t kMaxTypedText = 256;
    static constexpr std::size_t kMaxPastedText = 64;

    enum Zone : int {
        ZoneNone = 0, ZoneInside, ZoneLeft, ZoneRight, ZoneTop, ZoneBottom,
        ZoneTopLeft, ZoneTopRight, ZoneBottomLeft, ZoneBottomRight,
    };

    struct Hooks {
        std::function<void()> recompose;         // compose and repaint the frame now
        std::function<bool()> fixedDrawingOrder;  // selecting never reorders; off when empty
        PropertiesHook* properties = nullptr;    // none: nothing is called
        std::string programFolder;               // where new pictures' folders are
        std::uint32_t inactiveCaptionColor = 0x00DBCDBF;
        // Runs the context menu at a screen position; QMenu::exec when empty.
        std::function<void(QMenu& menu, QPoint global)> runMenu;
        // After each finished edit (a drag when the button comes up, a paste, a key press). A
        // non-zero key names a run of small edits that make one step together (typing into one
        // element, arrow presses on one element).
        std::function<void(std::uintptr_t mergeKey)> edited;
        // The picture under a point of the window, and the picture's size, when the window
        // shows it zoomed; the window's own coordinates and size when empty.
        std::function<QPoint(QPointF windowPoint)> toPicture;
        std::function<QSize()> pictureSize;
    };
    // How far an arrow key moves or resizes the current element; with Shift, kBigStep.
    static constexpr int kStep = 1;
    static constexpr int kBigStep = 10;

    // Edits on `window` (mouse, painting, drops); `keys` is the widget whose key presses reach
    // the editor (the view holding the focus), or null.
    OverlayEditor(OverlaySet& set, QWidget* window, QWidget* keys, Hooks hooks);
    ~OverlayEditor() override;

    // The zone of p in box b: 0 outside, else the part of the box under the point.
    static int ZoneOf(QPoint p, const Rect& box);

    void Select(OverlayElement* element);
    void Deselect();
    OverlayElement* Current() const { return current_; }
    const std::optional<Rect>& SelectionBox() const { return selection_; }
    const std::optional<Rect>& HoverBox() const { return hover_; }

    // Mouse input, in picture coordinates.
    void MouseMove(QPoint p, bool leftDown);
    void LeftDown(QPoint p);
    void LeftUp();
    void RightDown(QPoint p, QPoint global);
    void RightUp();
    // True when the key was taken. Arrows move the current element, with Ctrl they resize it
    // (its right and bottom edges); Shift makes the step bigger.
    bool Key(int key, const QString& text, Qt::KeyboardModifiers modifiers = {});

    // The edit commands. Those from the main window's Edit menu reset the paste point first.
    void ResetPastePoint() { pastePoint_ = QPoint(); }
    void Copy();
    void Cut();
    void Delete();
    void Duplicate();
    void Paste();
    bool CanPaste() const;
    void DropFiles(const QStringList& paths, std::optional<QPoint> at);
    // Lets go of every element before the set is replaced.
    void Forget();
    // The current element's box changed elsewhere (Properties, undo): the selection follows it,
    // and an element no longer in the set is let go.
    void SyncSelection();

    // Draws the selection frame and handles, or the hover frame.
    void PaintMarks(QPainter& painter) const;

Q_SIGNALS:
    // The armed kind was dropped (the tools bar releases its buttons).
    void Disarmed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Recompose();
    void Repaint();
    void Edited(std::uintptr_t mergeKey = 0);
    bool ArrowKey(int key, Qt::KeyboardModifiers modifiers);
    QPoint ToPicture(QPointF windowPoint) const;
    QSize PictureSize() const;
    void UpdateProperties();
    void RefreshProperties();
    ElementType Disarm();
    void Drag(QPoint p, bool leftDown);
    void Place(ElementType kind, QPoint p);
    void SetZoneCursor();
    void ShowContextMenu(QPoint global);
    QWidget* Window() const;

    OverlaySet& set_;
    QWidget* window_;
    Hooks hooks_;
    OverlayElement* current_ = nullptr;
    std::optional<Rect> selection_;
    std::optional<Rect> hover_;
    int zone_ = ZoneNone;
    QPoint dragOrigin_;
    Rect startBox_;
    QPoint pastePoint_;  // screen position; null: (20, 20)
    bool justPlaced_ = false;
    bool draggedBox_ = false;  // the box changed since the left button went down
    QPoint mouse_;  // where the mouse was last seen over the window
};

}  // namespace stillwave
