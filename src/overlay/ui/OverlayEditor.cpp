#include "overlay/ui/OverlayEditor.h"

#include "frame/FrameSurface.h"
#include "overlay/ElementEdits.h"
#include "overlay/OverlayDefaults.h"
#include "overlay/OverlayRenderer.h"
#include "overlay/OverlaySet.h"
#include "overlay/PastedElement.h"
#include "overlay/TextPainter.h"
#include "overlay/ui/OverlayCursors.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <array>
#include <limits>

namespace stillwave {
namespace {

constexpr int kEdge = 5;          // how far inside the box an edge or corner can be grabbed
constexpr std::int64_t kMinSide = 15;  // no box is dragged or released smaller
constexpr int kClickWidth = 100;  // a box released smaller than kMinSide becomes this
constexpr int kClickHeight = 25;
constexpr int kMinOverlap = 8;    // a released box keeps at least this much on the window
constexpr int kHandlesFrom = 20;  // smaller boxes get a frame without handles
constexpr int kDropSide = 100;
constexpr QPoint kDefaultPaste{20, 20};
constexpr QPoint kDefaultDrop{10, 10};
constexpr std::uint32_t kPastedTextFlags = 0x300125;
constexpr std::uint32_t kWhite = 0x00FFFFFF;
constexpr int kPastedShadow = 2;

bool Contains(const Rect& box, QPoint p)
{
    return p.x() >= box.left && p.x() < box.right && p.y() >= box.top && p.y() < box.bottom;
}

Qt::CursorShape ZoneCursor(int zone)
{
    switch (zone) {
    case OverlayEditor::ZoneInside: return Qt::SizeAllCursor;
    case OverlayEditor::ZoneLeft:
    case OverlayEditor::ZoneRight: return Qt::SizeHorCursor;
    case OverlayEditor::ZoneTop:
    case OverlayEditor::ZoneBottom: return Qt::SizeVerCursor;
    case OverlayEditor::ZoneTopLeft:
    case OverlayEditor::ZoneBottomRight: return Qt::SizeFDiagCursor;
    case OverlayEditor::ZoneTopRight:
    case OverlayEditor::ZoneBottomLeft: return Qt::SizeBDiagCursor;
    default: return Qt::ArrowCursor;
    }
}

bool IsPictureFile(const QFileInfo& info)
{
    return info.exists() && !info.isDir() && IsPictureFileName(info.fileName().toStdString());
}

// Moves a box whose overlap with the area is too small back inside, one pixel past the edge.
std::int32_t BringBack(std::int32_t low, std::int32_t high, std::int32_t areaLow,
                       std::int32_t areaHigh)
{
    std::int32_t shift = 0;
    if (low < areaLow)
        shift = areaLow - low;
    else if (high > areaHigh)
        shift = areaHigh - high;
    if (shift > 0)
        ++shift;
    else if (shift < 0)
        --shift;
    return shift;
}

// The runs that make one undo step each: typing into one element, arrow presses on one element.
// The low bits keep these keys apart from the addresses other editors use as theirs.
enum class Run : std::uintptr_t { Typing = 1, Arrows = 2 };
std::uintptr_t RunKey(const OverlayElement& element, Run run)
{
    return std::uintptr_t{element.serial} << 2 | static_cast<std::uintptr_t>(run);
}

// A coordinate moved by an arrow key, held inside what a box can hold.
std::int32_t Shifted(std::int64_t value, std::int64_t by)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value + by, std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

const char* const OverlayEditor::kElementMimeType =
    "application/x-orvello-stillwave-overlay-element";

OverlayEditor::OverlayEditor(OverlaySet& set, QWidget* window, QWidget* keys, Hooks hooks)
    : QObject(window), set_(set), window_(window), hooks_(std::move(hooks))
{
    window_->setMouseTracking(true);
    window_->installEventFilter(this);
    if (keys)
        keys->installEventFilter(this);
}

OverlayEditor::~OverlayEditor() = default;

QWidget* OverlayEditor::Window() const
{
    return window_;
}

int OverlayEditor::ZoneOf(QPoint p, const Rect& b)
{
    if (!Contains(b, p))
        return ZoneNone;
    const int column = p.x() <= b.left + kEdge ? 0 : p.x() >= b.right - kEdge ? 2 : 1;
    const int row = p.y() <= b.top + kEdge ? 0 : p.y() >= b.bottom - kEdge ? 2 : 1;
    static constexpr int kZones[3][3] = {
        {ZoneTopLeft, ZoneTop, ZoneTopRight},
        {ZoneLeft, ZoneInside, ZoneRight},
        {ZoneBottomLeft, ZoneBottom, ZoneBottomRight},
    };
    return kZones[row][column];
}

QPoint OverlayEditor::ToPicture(QPointF windowPoint) const
{
    return hooks_.toPicture ? hooks_.toPicture(windowPoint) : windowPoint.toPoint();
}

QSize OverlayEditor::PictureSize() const
{
    return hooks_.pictureSize ? hooks_.pictureSize() : window_->size();
}

void OverlayEditor::Recompose()
{
    if (hooks_.recompose)
        hooks_.recompose();
}

void OverlayEditor::Repaint()
{
    window_->update();
}

void OverlayEditor::Edited(std::uintptr_t mergeKey)
{
    if (hooks_.edited)
        hooks_.edited(mergeKey);
}

void OverlayEditor::UpdateProperties()
{
    if (hooks_.properties)
        hooks_.properties->ShowProperties(current_, false);
}

void OverlayEditor::RefreshProperties()
{
    if (hooks_.properties)
        hooks_.properties->RefreshProperties();
}

ElementType OverlayEditor::Disarm()
{
    const ElementType armed = set_.PlacementKind();
    if (armed != ElementType::None) {
        set_.SetPlacementKind(ElementType::None);
        Q_EMIT Disarmed();
    }
    return armed;
}

void OverlayEditor::SetZoneCursor()
{
    window_->setCursor(ZoneCursor(zone_));
}

void OverlayEditor::Select(OverlayElement* element)
{
    if (element == current_)
        return;
    current_ = element;
    if (element) {
        selection_ = element->rect;
        const bool fixed = hooks_.fixedDrawingOrder && hooks_.fixedDrawingOrder();
        if (!fixed && set_.BringToTop(element))
            Recompose();
    } else {
        selection_.reset();
    }
    zone_ = selection_ ? ZoneOf(mouse_, *selection_) : ZoneNone;
    UpdateProperties();
    Repaint();
}

void OverlayEditor::Deselect()
{
    if (selection_) {
        selection_.reset();
        Repaint();
    }
    current_ = nullptr;
    UpdateProperties();
}

void OverlayEditor::Forget()
{
    Deselect();
    hover_.reset();
    zone_ = ZoneNone;
    dragOrigin_ = QPoint();
    justPlaced_ = false;
    draggedBox_ = false;
}

void OverlayEditor::SyncSelection()
{
    if (current_ && !set_.Contains(current_)) {
        Forget();
        return;
    }
    hover_.reset();
    if (current_ && selection_ && *selection_ != current_->rect) {
        selection_ = current_->rect;
        Repaint();
    }
}

void OverlayEditor::MouseMove(QPoint p, bool leftDown)
{
    mouse_ = p;
    if (set_.PlacementKind() != ElementType::None) {
        if (selection_) {
            selection_.reset();
            Repaint();
        }
        if (auto cursor = CursorFor(set_.PlacementKind()))
            window_->setCursor(*cursor);
        return;
    }
    Drag(p, leftDown);
    if (!selection_) {
        const OverlayElement* under = set_.HitTest(p.x(), p.y());
        const bool had = hover_.has_value();
        if (under)
            hover_ = under->rect;
        else
            hover_.reset();
        if (under || had)
            Repaint();
    } else {
        hover_.reset();
    }
}

void OverlayEditor::Drag(QPoint p, bool leftDown)
{
    if (!selection_ || !current_ || !set_.Contains(current_)) {
        window_->setCursor(Qt::ArrowCursor);
        return;
    }
    if (!leftDown) {
        zone_ = ZoneOf(p, *selection_);
        SetZoneCursor();
        dragOrigin_ = QPoint();
        return;
    }
    if (zone_ == ZoneNone) {
        dragOrigin_ = QPoint();
        return;
    }
    if (dragOrigin_.isNull()) {
        startBox_ = *selection_;
        dragOrigin_ = p;
        return;
    }
    const Rect before = current_->rect;
    current_->rect = startBox_;
    Rect box = startBox_;
    if (p != dragOrigin_) {
        const int dx = p.x() - dragOrigin_.x();
        const int dy = p.y() - dragOrigin_.y();
        if (zone_ == ZoneInside) {
            box = Rect{box.left + dx, box.top + dy, box.right + dx, box.bottom + dy};
        } else {
            const bool left = zone_ == ZoneLeft || zone_ == ZoneTopLeft || zone_ == ZoneBottomLeft;
            const bool right =
                zone_ == ZoneRight || zone_ == ZoneTopRight || zone_ == ZoneBottomRight;
            const bool top = zone_ == ZoneTop || zone_ == ZoneTopLeft || zone_ == ZoneTopRight;
            const bool bottom =
                zone_ == ZoneBottom || zone_ == ZoneBottomLeft || zone_ == ZoneBottomRight;
            if (left && box.left + dx < box.right)
                box.left += dx;
            if (right && box.right + dx > box.left)
                box.right += dx;
            if (top && box.top + dy < box.bottom)
                box.top += dy;
            if (bottom && box.bottom + dy > box.top)
                box.bottom += dy;
        }
    }
    if (box.Width() < kMinSide)
        box.right = box.left + static_cast<std::int32_t>(kMinSide);
    if (box.Height() < kMinSide)
        box.bottom = box.top + static_cast<std::int32_t>(kMinSide);
    current_->rect = box;
    selection_ = box;
    if (box != before) {
        draggedBox_ = true;
        Recompose();
    }
    Repaint();
}

void OverlayEditor::LeftDown(QPoint p)
{
    mouse_ = p;
    window_->grabMouse();
    draggedBox_ = false;
    const ElementType armed = Disarm();
    if (selection_ && !Contains(*selection_, p))
        Deselect();
    if (armed != ElementType::None)
        Place(armed, p);
    else if (!selection_)
        Select(set_.HitTest(p.x(), p.y()));
}

void OverlayEditor::Place(ElementType kind, QPoint p)
{
    current_ = nullptr;
    OverlayElement fresh;
    MakeElementDefaults(fresh, kind, p.x(), p.y(), hooks_.programFolder,
                        hooks_.inactiveCaptionColor);
    OverlayElement* added = set_.Add(&fresh);
    if (!added)
        return;
    current_ = added;
    selection_ = added->rect;
    dragOrigin_ = p;
    startBox_ = added->rect;
    zone_ = ZoneBottomRight;
    justPlaced_ = true;
    RefreshProperties();
}

void OverlayEditor::LeftUp()
{
    window_->releaseMouse();
    Disarm();
    if (current_ && !set_.Contains(current_))
        current_ = nullptr;
    if (current_ && selection_) {
        const Rect area{0, 0, PictureSize().width(), PictureSize().height()};
        Rect& box = current_->rect;
        if (box.Width() > area.Width())
            box.right = box.left + static_cast<std::int32_t>(area.Width());
        if (box.Height() > area.Height())
            box.bottom = box.top + static_cast<std::int32_t>(area.Height());
        const std::int64_t overlapWidth =
            std::int64_t{std::min(box.right, area.right)} - std::max(box.left, area.left);
        const std::int64_t overlapHeight =
            std::int64_t{std::min(box.bottom, area.bottom)} - std::max(box.top, area.top);
        if (overlapWidth < kMinOverlap || overlapHeight < kMinOverlap) {
            const std::int32_t dx = BringBack(box.left, box.right, area.left, area.right);
            const std::int32_t dy = BringBack(box.top, box.bottom, area.top, area.bottom);
            box = Rect{box.left + dx, box.top + dy, box.right + dx, box.bottom + dy};
        }
        selection_ = box;
        Recompose();
        Repaint();
    }
    if (current_ && (current_->rect.Width() < kMinSide || current_->rect.Height() < kMinSide)) {
        Rect& box = current_->rect;
        box.right = box.left + kClickWidth;
        box.bottom = box.top + kClickHeight;
        if (selection_)
            selection_ = box;
        Repaint();
        RefreshProperties();
    }
    const bool edited = draggedBox_ || justPlaced_;
    if (justPlaced_ && current_) {
        FitText(*current_);
        if (selection_)
            selection_ = current_->rect;
        Recompose();
        if (hooks_.properties)
            hooks_.properties->ShowProperties(current_, true);
    } else if (edited) {
        RefreshProperties();
    }
    justPlaced_ = false;
    draggedBox_ = false;
    dragOrigin_ = QPoint();
    // A whole drag, from the press to the release, is one step.
    if (edited)
        Edited();
}

void OverlayEditor::RightDown(QPoint p, QPoint global)
{
    mouse_ = p;
    Disarm();
    if (!selection_) {
        current_ = set_.HitTest(p.x(), p.y());
        if (current_) {
            selection_ = current_->rect;
            hover_.reset();  // a selection frame replaces it, as on a mouse move
            Repaint();
            zone_ = ZoneOf(p, *selection_);
            UpdateProperties();
        }
    } else if (!Contains(*selection_, p)) {
        hover_.reset();
        Deselect();
    }
    pastePoint_ = global;
    ShowContextMenu(global);
}

void OverlayEditor::RightUp()
{
    Deselect();
}

void OverlayEditor::ShowContextMenu(QPoint global)
{
    QMenu menu(window_);
    const bool selected = selection_.has_value();
    auto add = [&](const QString& text, void (OverlayEditor::*run)(), bool enabled) {
        QAction* action = menu.addAction(text, this, run);
        action->setEnabled(enabled);
        return action;
    };
    add(tr("Copy"), &OverlayEditor::Copy, selected);
    add(tr("Cut"), &OverlayEditor::Cut, selected);
    add(tr("Paste"), &OverlayEditor::Paste, CanPaste());
    add(tr("Delete"), &OverlayEditor::Delete, selected);
    add(tr("Duplicate"), &OverlayEditor::Duplicate, selected);
    menu.addSeparator();
    QAction* properties = menu.addAction(tr("Properties"));
    connect(properties, &QAction::triggered, this, [this] {
        if (hooks_.properties)
            hooks_.properties->ShowProperties(current_, true);
    });
    window_->activateWindow();
    if (hooks_.runMenu)
        hooks_.runMenu(menu, global);
    else
        menu.exec(global);
}

bool OverlayEditor::ArrowKey(int key, Qt::KeyboardModifiers modifiers)
{
    int dx = 0;
    int dy = 0;
    switch (key) {
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Down: dy = 1; break;
    default: return false;
    }
    if (!current_ || !selection_ || !set_.Contains(current_))
        return false;
    const int step = modifiers & Qt::ShiftModifier ? kBigStep : kStep;
    dx *= step;
    dy *= step;
    Rect& box = current_->rect;
    const Rect before = box;
    if (modifiers & Qt::ControlModifier) {
        // Resizing keeps the top-left corner, and the box no smaller than a drag leaves it.
        box.right = Shifted(std::max<std::int64_t>(std::int64_t{box.right} + dx,
                                                   box.left + kMinSide), 0);
        box.bottom = Shifted(std::max<std::int64_t>(std::int64_t{box.bottom} + dy,
                                                    box.top + kMinSide), 0);
    } else {
        box = Rect{Shifted(box.left, dx), Shifted(box.top, dy), Shifted(box.right, dx),
                   Shifted(box.bottom, dy)};
    }
    if (box == before)
        return true;
    selection_ = box;
    zone_ = ZoneOf(mouse_, box);
    Recompose();
    Repaint();
    RefreshProperties();
    Edited(RunKey(*current_, Run::Arrows));
    return true;
}

bool OverlayEditor::Key(int key, const QString& text, Qt::KeyboardModifiers modifiers)
{
    if (ArrowKey(key, modifiers))
        return true;
    if (key == Qt::Key_Delete) {
        Delete();
        return true;
    }
    if (key == Qt::Key_Insert) {
        Duplicate();
        return true;
    }
    if (!current_ || !set_.Contains(current_) || current_->Kind() != ElementType::Text)
        return false;
    std::string data(current_->Data.View());
    if (key == Qt::Key_Backspace) {
        if (!data.empty()) {
            data.pop_back();
            current_->Data.Set(data);
            Recompose();
            Edited(RunKey(*current_, Run::Typing));
        }
        RefreshProperties();
        return true;
    }
    std::string typed;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        typed = "\r\n";
    } else if (text.size() == 1 && text[0].unicode() >= 32 && text[0].unicode() <= 126) {
        typed = static_cast<char>(text[0].unicode());
    } else {
        return false;
    }
    if (data.size() < kMaxTypedText) {
        current_->Data.Set(data + typed);
        FitText(*current_);
        if (selection_)
            selection_ = current_->rect;
        Recompose();
        RefreshProperties();
        Edited(RunKey(*current_, Run::Typing));
    }
    return true;
}

void OverlayEditor::Copy()
{
    if (!current_ || !set_.Contains(current_))
        return;
    const OverlayElement::Record record = current_->ToRecord();
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kElementMimeType),
                  QByteArray(reinterpret_cast<const char*>(record.data()),
                             static_cast<qsizetype>(record.size())));
    if (!current_->Data.IsEmpty())
        data->setText(QString::fromLatin1(current_->Data.View()));
    QGuiApplication::clipboard()->setMimeData(data);
}

void OverlayEditor::Cut()
{
    Copy();
    Delete();
}

void OverlayEditor::Delete()
{
    OverlayElement* element = current_;
    if (!element)
        return;
    Deselect();
    // The pointer may still rest where the element was: no frame of it stays behind.
    if (hover_) {
        hover_.reset();
        Repaint();
    }
    if (!set_.Remove(element, true))
        return;
    Recompose();
    RefreshProperties();
    Edited();
}

void OverlayEditor::Duplicate()
{
    OverlayElement* source = current_;
    if (!source || !set_.Contains(source))
        return;
    Deselect();
    OverlayElement* copy = set_.Add(source);
    if (!copy)
        return;
    copy->rect = Rect{copy->rect.left + 5, copy->rect.top + 5, copy->rect.right + 5,
                      copy->rect.bottom + 5};
    Select(copy);
    Recompose();
    RefreshProperties();
    Edited();
}

bool OverlayEditor::CanPaste() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && (data->hasFormat(QString::fromLatin1(kElementMimeType)) || data->hasText());
}

void OverlayEditor::Paste()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return;
    QPoint t = kDefaultPaste;
    if (pastePoint_.x() != 0 && pastePoint_.y() != 0)
        t = ToPicture(window_->mapFromGlobal(QPointF(pastePoint_)));
    if (data->hasFormat(QString::fromLatin1(kElementMimeType))) {
        const QByteArray bytes = data->data(QString::fromLatin1(kElementMimeType));
        const auto record = BoundPastedRecord(
            reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size()));
        if (!record)
            return;
        OverlayElement* added = set_.Add(*record);
        if (!added)
            return;
        const std::int64_t width = added->rect.Width();
        const std::int64_t height = added->rect.Height();
        added->rect = Rect::FromOriginAndSize(t.x(), t.y(), static_cast<std::int32_t>(width),
                                              static_cast<std::int32_t>(height));
        Select(added);
        Recompose();
        Edited();
        return;
    }
    if (!data->hasText())
        return;
    const std::string text = data->text().toLatin1().left(kMaxPastedText).toStdString();
    OverlayElement element;
    element.Type = static_cast<std::uint32_t>(ElementType::Text);
    element.Shadow = kPastedShadow;
    element.Color = kWhite;
    element.Font.SetFaceName("Arial");
    element.Flags = kPastedTextFlags;
    element.Data.Set(text);
    Rect box{t.x(), t.y(), t.x() + 1000, t.y() + 1000};
    TextPainter painter;
    FrameSurface surface;
    painter.SetFont(element.Font);
    painter.SetFormat(element.Flags & TextPainter::kFormatMask);
    if (surface.EnsureSize(nullptr, Rect{0, 0, std::max(1, PictureSize().width()),
                                         std::max(1, PictureSize().height())}) &&
        painter.Measure(surface, element.Data.View(), box)) {
        box = Rect{box.left - 16, box.top - 4, box.right + 16, box.bottom + 4};
    } else {
        box = Rect{t.x(), t.y(), t.x() + kClickWidth, t.y() + kClickHeight};
    }
    element.rect = box;
    OverlayElement* added = set_.Add(&element);
    if (!added)
        return;
    Select(added);
    Recompose();
    Edited();
}

void OverlayEditor::DropFiles(const QStringList& paths, std::optional<QPoint> at)
{
    const QPoint p = at.value_or(kDefaultDrop);
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!IsPictureFile(info))
            continue;
        OverlayElement element;
        element.Type = static_cast<std::uint32_t>(ElementType::Picture);
        element.Data.Set(info.absoluteFilePath().toStdString());
        element.rect = Rect{p.x(), p.y(), p.x() + kDropSide, p.y() + kDropSide};
        if (OverlayElement* added = set_.Add(&element)) {
            if (selection_) {
                selection_.reset();
                Repaint();
            }
            current_ = added;
        }
    }
    Recompose();
    Edited();
}

void OverlayEditor::PaintMarks(QPainter& painter) const
{
    const std::optional<Rect>& box = selection_ ? selection_ : hover_;
    if (!box)
        return;
    const int l = box->left - 1;
    const int t = box->top - 1;
    const int r = box->right;
    const int b = box->bottom;
    painter.save();
    QPen dotted(Qt::black, 1, Qt::DotLine);
    painter.setPen(dotted);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(std::array{QPoint(l, t), QPoint(r, t), QPoint(r, b)}.data(), 3);
    painter.drawPolyline(std::array{QPoint(l, t), QPoint(l, b), QPoint(r, b)}.data(), 3);
    if (selection_ && box->Width() >= kHandlesFrom && box->Height() >= kHandlesFrom) {
        const int cx = l + (r - l) / 2;
        const int cy = t + (b - t) / 2;
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(window_->palette().color(QPalette::Active, QPalette::Highlight));
        const std::array<QRect, 8> handles{
            QRect(QPoint(l, t), QPoint(l + 8, t + 8)),
            QRect(QPoint(r - 8, t), QPoint(r, t + 8)),
            QRect(QPoint(l, b - 8), QPoint(l + 8, b)),
            QRect(QPoint(r - 8, b - 8), QPoint(r, b)),
            QRect(QPoint(cx - 4, t), QPoint(cx + 4, t + 8)),
            QRect(QPoint(cx - 4, b - 8), QPoint(cx + 4, b)),
            QRect(QPoint(l, cy - 4), QPoint(l + 8, cy + 4)),
            QRect(QPoint(r - 8, cy - 4), QPoint(r, cy + 4)),
        };
        for (const QRect& handle : handles)
            painter.drawRect(handle);
    }
    painter.restore();
}

bool OverlayEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            MouseMove(ToPicture(mouse->position()), mouse->buttons() & Qt::LeftButton);
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
                LeftDown(ToPicture(mouse->position()));
            else if (mouse->button() == Qt::RightButton)
                RightDown(ToPicture(mouse->position()), mouse->globalPosition().toPoint());
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
                LeftUp();
            else if (mouse->button() == Qt::RightButton)
                RightUp();
            return true;
        }
        default:
            break;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        return Key(key->key(), key->text(), key->modifiers());
    }
    return false;
}

}  // namespace stillwave
