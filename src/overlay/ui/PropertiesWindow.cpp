/*
 * Shows one overlay element at a time in a tool window and writes edits straight back into it.
 * ShowProperties records the element to follow, then either refreshes what is on screen or has
 * Rebuild replace the tabs, the page and the box fields. The tab bar's currentChanged signal leads
 * to ShowPage, which builds a page against the shared services_. Code that fills tabs or fields
 * therefore blocks their signals first, or the window would react to its own updates. Closing
 * saves the placement and empties tabs and page, while the window object stays for the next
 * opening.
 */
#include "overlay/ui/PropertiesWindow.h"

#include "config/ui/WindowPlacement.h"
#include "imaging/ui/ImageFileDialogs.h"
#include "overlay/OverlayFont.h"
#include "overlay/OverlaySet.h"
#include "overlay/ui/ColorSwatch.h"
#include "platform/Subprocess.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QStandardPaths>
#include <QPointer>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace stillwave {
namespace {

constexpr const char* kPositions = "Positions";
constexpr const char* kPlacementName = "Properties";

// Qt keeps one table of 16 custom colours for every colour dialog of the process, so colours
// kept here are offered by the program's other colour choosers for the rest of the run.
//
// The choosers' dialogs live on the heap: the page that asks can be dropped while a dialog runs its
// own event loop (the window is closed when the program ends), and it takes the dialog with it.
std::optional<std::uint32_t> AskColor(QWidget* parent, std::uint32_t initial)
{
    QPointer<QColorDialog> dialog = new QColorDialog(ToQColor(initial), parent);
    dialog->setWindowTitle(QObject::tr("Color"));
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // The QPointer reads null once the dialog was deleted with its parent during exec; it must
    // then be neither read nor deleted again.
    if (!dialog)
        return std::nullopt;
    const QColor chosen = dialog->selectedColor();
    delete dialog;
    if (!accepted || !chosen.isValid())
        return std::nullopt;
    return FromQColor(chosen);
}

// Qt's font dialog picks no colour; the choice then carries black, which keeps the text colour.
std::optional<FontChoice> AskFont(QWidget* parent, const FontRecord& initial, std::uint32_t)
{
    // A record that yields no font starts the dialog at Arial.
    const QFont start = FontFromRecord(initial).value_or(QFont(QStringLiteral("Arial")));
    QPointer<QFontDialog> dialog = new QFontDialog(start, parent);
    dialog->setWindowTitle(QObject::tr("Font"));
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return std::nullopt;
    const QFont font = dialog->selectedFont();
    delete dialog;
    if (!accepted)
        return std::nullopt;
    return FontChoice{RecordFromFont(font), 0};
}

std::optional<std::string> AskPicture(QWidget* parent, const std::string& start)
{
    const QString path = AskOpenImageFileName(parent, QString::fromStdString(start));
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}

// The desktop's character map, when one is installed. It lives on by itself: closing the window
// or the program leaves it open.
std::function<void()> CharacterMap()
{
    // The first program found wins, so gucharmap is preferred when both are installed. The
    // constructor calls this once; a program installed later is not noticed by this window.
    for (const char* name : {"gucharmap", "kcharselect"}) {
        const std::string program =
            QStandardPaths::findExecutable(QLatin1String(name)).toStdString();
        if (!program.empty())
            return [program] { Subprocess::StartDetached(program, {}, nullptr); };
    }
    return {};
}

}  // namespace

// The services_ initialisers follow the member order of PageServices: after the character map come
// the empty image effects hook and the null followed element.
PropertiesWindow::PropertiesWindow(OverlaySet& set, ConfigTree& tree, std::string programFolder,
                                   std::function<void()> recompose, QWidget* owner)
    : QWidget(owner, Qt::Tool),
      services_{set, tree, std::move(programFolder), std::move(recompose), AskColor, AskFont,
                AskPicture, CharacterMap(), {}, nullptr}
{
    setWindowTitle(tr("Properties"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    BuildGeometry();
    layout->addWidget(geometry_);
    tabs_ = new QTabBar(this);
    tabs_->setDrawBase(false);
    layout->addWidget(tabs_);
    frame_ = new QFrame(this);
    frame_->setObjectName(QStringLiteral("pageFrame"));
    frame_->setFrameShape(QFrame::StyledPanel);
    auto* frameLayout = new QVBoxLayout(frame_);
    frameLayout->setContentsMargins(0, 0, 0, 2);
    layout->addWidget(frame_, 1);
    connect(tabs_, &QTabBar::currentChanged, this, &PropertiesWindow::ShowPage);
}

PropertiesWindow::~PropertiesWindow()
{
    // Destroyed open with its owner at exit: its place is kept as on a close.
    if (open_)
        SavePlacement(this, services_.tree, kPositions, kPlacementName);
    // The tab bar outlives this body as a child widget, so it is cut off from ShowPage first. The
    // page goes now because it holds a reference to services_, which is destroyed before the base
    // class deletes remaining children.
    tabs_->disconnect(this);
    DropPage();
}

void PropertiesWindow::SetImageEffectsHook(std::function<void(OverlayElement&)> hook)
{
    services_.imageEffects = std::move(hook);
}

void PropertiesWindow::SetColorChooser(PageServices::ColorChooser chooser)
{
    services_.chooseColor = std::move(chooser);
}

void PropertiesWindow::SetFontChooser(PageServices::FontChooser chooser)
{
    services_.chooseFont = std::move(chooser);
}

void PropertiesWindow::SetFileChooser(PageServices::FileChooser chooser)
{
    services_.chooseFile = std::move(chooser);
}

void PropertiesWindow::ShowProperties(OverlayElement* element, bool open)
{
    services_.followed = element;
    if (!open_ && !open)
        return;
    // The same element with the same kind only needs new values, which keeps the selected tab. The
    // kind is compared too because it decides the pages, and an equal address alone does not prove
    // that it is unchanged.
    if (open_ && element == shown_ && (!element || element->Kind() == shownKind_)) {
        RefreshProperties();
        return;
    }
    Rebuild(element);
    if (!open_) {
        open_ = true;
        RestorePlacement(this, services_.tree, kPositions, kPlacementName, false, true);
    }
    show();
    // The window follows the editing; the keys stay with the video window.
    if (QWidget* owner = parentWidget())
        owner->activateWindow();
}

void PropertiesWindow::RefreshProperties()
{
    if (!open_)
        return;
    ShowGeometry();
    if (page_)
        page_->Refresh();
}

void PropertiesWindow::BuildGeometry()
{
    geometry_ = new QWidget(this);
    geometry_->setObjectName(QStringLiteral("geometry"));
    auto* row = new QHBoxLayout(geometry_);
    row->setContentsMargins(0, 0, 0, 4);
    // Wide enough for any box on any frame; the fields hold what the element's box can.
    constexpr int kFar = 100000;
    const auto add = [&](QSpinBox*& box, const QString& label, const char* name, int low) {
        box = new QSpinBox(geometry_);
        box->setObjectName(QLatin1String(name));
        box->setRange(low, kFar);
        box->setAccelerated(true);
        auto* form = new QFormLayout;
        form->addRow(label, box);
        row->addLayout(form);
        // Connected after setRange: that call lifts Width and Height from 0 to 15, and the change
        // must not reach StoreGeometry, which reads all four fields.
        connect(box, &QSpinBox::valueChanged, this, &PropertiesWindow::StoreGeometry);
    };
    add(x_, tr("X"), "x", -kFar);
    add(y_, tr("Y"), "y", -kFar);
    add(width_, tr("Width"), "width", kMinSide);
    add(height_, tr("Height"), "height", kMinSide);
    geometry_->hide();
}

void PropertiesWindow::ShowGeometry()
{
    const OverlayElement* element = services_.Element();
    geometry_->setVisible(element != nullptr);
    if (!element)
        return;
    const Rect& box = element->rect;
    const auto show = [](QSpinBox* field, std::int64_t value) {
        // Unblocked, setting X for a newly shown element would run StoreGeometry at once and write
        // the previous element's Y, width and height into it.
        const QSignalBlocker quiet(field);
        // Clamped as 64-bit before the cast to int. A box 10 wide shows as 15 while the element
        // keeps 10, until an edit of any field stores all four.
        field->setValue(static_cast<int>(
            std::clamp<std::int64_t>(value, field->minimum(), field->maximum())));
    };
    show(x_, box.left);
    show(y_, box.top);
    show(width_, box.Width());
    show(height_, box.Height());
}

void PropertiesWindow::StoreGeometry()
{
    OverlayElement* element = services_.Element();
    if (!element)
        return;
    element->rect = Rect::FromOriginAndSize(x_->value(), y_->value(), width_->value(),
                                            height_->value());
    services_.Recompose();
}

void PropertiesWindow::CloseProperties()
{
    if (open_)
        close();
}

void PropertiesWindow::closeEvent(QCloseEvent* event)
{
    // A close event that arrives when the window is already closed does not save the placement
    // again.
    if (open_) {
        SavePlacement(this, services_.tree, kPositions, kPlacementName);
        open_ = false;
    }
    DropPage();
    // Removing the current tab selects a neighbour, and that signal would make ShowPage build a
    // page in the middle of closing, since pages_ is still filled.
    const QSignalBlocker quiet(tabs_);
    while (tabs_->count() > 0)
        tabs_->removeTab(0);
    pages_.clear();
    shown_ = nullptr;
    event->accept();
}

QStringList PropertiesWindow::TabTitles() const
{
    QStringList titles;
    for (int i = 0; i < tabs_->count(); ++i)
        titles << tabs_->tabText(i);
    return titles;
}

void PropertiesWindow::SelectTab(int index)
{
    // The page changes through currentChanged; an index that is out of range or already current
    // leaves everything as it is.
    tabs_->setCurrentIndex(index);
}

void PropertiesWindow::Rebuild(OverlayElement* element)
{
    shown_ = element;
    // Set before ShowPage runs, which hands this kind to CreatePage.
    shownKind_ = element ? element->Kind() : ElementType::None;
    DropPage();
    pages_ = TabsFor(element);
    {
        // The first tab added becomes current and would signal; with signals blocked, the single
        // ShowPage call below builds the page once.
        const QSignalBlocker quiet(tabs_);
        while (tabs_->count() > 0)
            tabs_->removeTab(0);
        for (const PageTab& tab : pages_)
            tabs_->addTab(tr(tab.title));
        tabs_->setCurrentIndex(pages_.empty() ? -1 : 0);
    }
    ShowPage(tabs_->currentIndex());
    ShowGeometry();
}

void PropertiesWindow::ShowPage(int index)
{
    DropPage();
    // The tab bar gives -1 when it has no tabs. With three pages, indexes 0 to 2 pass and 3 leaves
    // the frame empty.
    if (index < 0 || static_cast<std::size_t>(index) >= pages_.size())
        return;
    page_ = CreatePage(pages_[static_cast<std::size_t>(index)].kind, shownKind_, services_,
                       frame_);
    frame_->layout()->addWidget(page_);
    // Filled before it is shown, so the controls never appear without the element's values.
    page_->Refresh();
    page_->show();
}

void PropertiesWindow::DropPage()
{
    delete page_;
    // ShowPage may return without making a new page, and RefreshProperties tests this pointer, so
    // it must not keep the deleted address.
    page_ = nullptr;
}

}  // namespace stillwave
