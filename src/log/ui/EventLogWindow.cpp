/*
 * Shows an event log's records in a window and keeps the list in step as the log reports new
 * records, refills and alerts. A row holds only its record's id, so the details are looked up in
 * the log again when the row becomes current. The constructor builds the controls first, because
 * setting the icon and laying out after a resize both use them. Moves and resizes then write the
 * placement back to the user store, which also holds the popup choice. AttachEventLogWindow gives
 * the log a factory that builds the window.
 */
#include "log/ui/EventLogWindow.h"

#include <algorithm>
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>

#include "log/EventLog.h"
#include "log/ui/EventLogLayout.h"
#include "platform/UserStore.h"

namespace stillwave {
namespace {

// Column 0 of a row carries its record's id under this role; MakeRow writes it and ShowDetails
// reads it.
constexpr int kIdRole = Qt::UserRole;
constexpr int kDefaultWidth = 380;
constexpr int kDefaultHeight = 320;

// Passes the length along, so a zero byte inside the text does not cut it short.
QString FromBytes(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Information leaves the switch and shares the final return with values outside the enumeration.
QIcon StandardIcon(const QStyle* style, SeverityIcon icon)
{
    switch (icon) {
    case SeverityIcon::Error:
        return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case SeverityIcon::Question:
        return style->standardIcon(QStyle::SP_MessageBoxQuestion);
    case SeverityIcon::Warning:
        return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case SeverityIcon::Information:
        break;
    }
    return style->standardIcon(QStyle::SP_MessageBoxInformation);
}

// Without a screen the rectangle is empty, 0 wide and 0 high. PlaceFirstTime then finds no stored
// place usable, and StorePlacement finds that no window fits, so nothing is stored.
QRect PrimaryScreenArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

}  // namespace

EventLogWindow::EventLogWindow(EventLog& log, UserStore& store)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      log_(log),
      store_(store)
{
    setObjectName(QStringLiteral("EventLogWindow"));
    setWindowTitle(QStringLiteral("Event Log"));
    // Closing only hides the window; it must never end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    BuildControls();
    ShowIcon(SeverityIcon::Information);
    PlaceFirstTime();
}

EventLogWindow::~EventLogWindow() = default;

void EventLogWindow::BuildControls()
{
    details_ = new QPlainTextEdit(this);
    details_->setObjectName(QStringLiteral("details"));
    details_->setReadOnly(true);
    clear_ = new QPushButton(QStringLiteral("Clear"), this);
    clear_->setObjectName(QStringLiteral("clear"));
    save_ = new QPushButton(QStringLiteral("Save"), this);
    save_->setObjectName(QStringLiteral("save"));
    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("icon"));
    icon_->setAlignment(Qt::AlignCenter);

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("messages"));
    list_->setHeaderLabels({QStringLiteral("Messages"), QStringLiteral("Time")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setIconSize(QSize(16, 16));

    popup_ = new QCheckBox(QStringLiteral("Popup on critical errors"), this);
    popup_->setObjectName(QStringLiteral("popup"));
    // Set before toggled is connected below, so restoring the choice does not write it back to the
    // store.
    popup_->setChecked(store_.GetNumber(kMsgViewSection, kMsgViewPopup, 1) != 0);

    connect(clear_, &QPushButton::clicked, this, [this] { log_.Clear(); });
    connect(save_, &QPushButton::clicked, this, [this] { SaveMessages(); });
    connect(list_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { ShowDetails(current); });
    connect(popup_, &QCheckBox::toggled, this,
            [this](bool on) { store_.SetNumber(kMsgViewSection, kMsgViewPopup, on ? 1 : 0); });
}

// Restores the stored place and size only if all four numbers are usable. Zero counts as not
// stored: on a 1920 pixel wide screen x may be 1 to 1919, while 0 or 1920 gives the default size
// and leaves the position to the system.
void EventLogWindow::PlaceFirstTime()
{
    const QRect screen = PrimaryScreenArea();
    const auto x = store_.GetNumber(kMsgViewSection, kMsgViewPosX, 0);
    const auto y = store_.GetNumber(kMsgViewSection, kMsgViewPosY, 0);
    const auto width = store_.GetNumber(kMsgViewSection, kMsgViewSizeX, 0);
    const auto height = store_.GetNumber(kMsgViewSection, kMsgViewSizeY, 0);
    const bool usable = x > 0 && x < screen.width() && y > 0 && y < screen.height()
                        && width > 0 && height > 0;
    if (usable) {
        // The store is a text file the user may have edited: keep sizes within what Qt accepts.
        move(static_cast<int>(x), static_cast<int>(y));
        resize(static_cast<int>(std::min<std::int64_t>(width, QWIDGETSIZE_MAX)),
               static_cast<int>(std::min<std::int64_t>(height, QWIDGETSIZE_MAX)));
    } else {
        resize(kDefaultWidth, kDefaultHeight);
    }
    // From here on StorePlacement may write; set earlier, it could overwrite the stored place
    // before it was used.
    placed_ = true;
}

void EventLogWindow::StorePlacement()
{
    if (!placed_)
        return;
    const QRect frame = frameGeometry();
    // On a 1920 pixel wide screen, a frame at 1600 that is 380 wide ends at 1980, so this move is
    // not stored.
    const QRect screen = PrimaryScreenArea();
    // A window partly off the screen keeps the place stored before it.
    if (frame.left() < 0 || frame.top() < 0 || frame.left() + frame.width() > screen.width()
        || frame.top() + frame.height() > screen.height())
        return;
    // x() and y() are the corner of the frame, while width() and height() leave the frame out.
    // These are the measures move() and resize() take in PlaceFirstTime, so the window does not
    // creep or grow from one start to the next.
    store_.SetNumber(kMsgViewSection, kMsgViewPosX, x());
    store_.SetNumber(kMsgViewSection, kMsgViewPosY, y());
    store_.SetNumber(kMsgViewSection, kMsgViewSizeX, width());
    store_.SetNumber(kMsgViewSection, kMsgViewSizeY, height());
}

void EventLogWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    StorePlacement();
}

void EventLogWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOut();
    StorePlacement();
}

void EventLogWindow::LayOut()
{
    // Keeps the two columns clear of a vertical scroll bar: in a window 380 wide with a 16 pixel
    // bar they get 185 and 185 - 16 - 5 = 164 pixels.
    const int scrollBarWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_);
    const EventLogLayout layout = LayOutEventLog(width(), height(), scrollBarWidth);
    details_->setGeometry(layout.details);
    clear_->setGeometry(layout.clear);
    save_->setGeometry(layout.save);
    icon_->setGeometry(layout.icon);
    icon_->setVisible(layout.iconVisible);
    list_->setGeometry(layout.list);
    popup_->setGeometry(layout.popup);
    list_->setColumnWidth(0, layout.messagesColumnWidth);
    list_->setColumnWidth(1, layout.timeColumnWidth);
}

// Adds one row on top. A notification can come after a Refill that already took the record in:
// with 12 as the newest shown id, 11 and 12 are ignored. A record the log no longer has adds no
// row and leaves the newest id as it was.
void EventLogWindow::RecordAdded(std::uint64_t id)
{
    if (id <= newestShownId_)
        return;
    const std::optional<LogRecord> record = log_.Find(id);
    if (!record)
        return;
    newestShownId_ = id;
    QTreeWidgetItem* row = MakeRow(*record);
    list_->insertTopLevelItem(0, row);
    list_->setCurrentItem(row);
    // setCurrentItem reaches ShowDetails through the signal only when the current item changes;
    // this call fills the details in either case.
    ShowDetails(row);
}

// Rebuilds the list from the log's records, walking them backwards so that the last one ends on
// top. The newest shown id only grows here, even when the log is empty, so late notifications of
// older records stay ignored.
void EventLogWindow::Refill()
{
    const std::vector<LogRecord> records = log_.Records();
    list_->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(records.size()));
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        rows.append(MakeRow(*record));
        newestShownId_ = std::max(newestShownId_, record->id);
    }
    list_->addTopLevelItems(rows);
    QTreeWidgetItem* top = list_->topLevelItem(0);
    if (top)
        list_->setCurrentItem(top);
    // With an empty log, top is null and this clears the details.
    ShowDetails(top);
}

void EventLogWindow::Alert(std::uint32_t /*severity*/)
{
    // Topmost, then shown without taking the focus from what the user is doing.
    if (!(windowFlags() & Qt::WindowStaysOnTopHint))
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    // Changing a window flag hides the window, so it must be shown after that. The flag stays set,
    // and later alerts skip the change.
    showNormal();
    QApplication::beep();
}

void EventLogWindow::ShowNormal()
{
    // Undoes what Alert set; otherwise the window would be shown without becoming active.
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    showNormal();
    raise();
    activateWindow();
}

// The row has no parent yet: the caller must insert it into the list, which then owns and deletes
// it.
QTreeWidgetItem* EventLogWindow::MakeRow(const LogRecord& record) const
{
    auto* row = new QTreeWidgetItem({FromBytes(record.title), FromBytes(record.time)});
    row->setIcon(0, StandardIcon(style(), IconForSeverity(record.severity)));
    row->setData(0, kIdRole, QVariant::fromValue<qulonglong>(record.id));
    return row;
}

// A null item, as after clearing the list, empties the details. If the log no longer has the
// record, the text and icon shown before stay.
void EventLogWindow::ShowDetails(QTreeWidgetItem* item)
{
    if (!item) {
        details_->clear();
        ShowIcon(SeverityIcon::Information);
        return;
    }
    const std::optional<LogRecord> record = log_.Find(item->data(0, kIdRole).toULongLong());
    if (!record)
        return;
    QString text = FromBytes(LogDetailsText(*record));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    details_->setPlainText(text);
    ShowIcon(IconForSeverity(record->severity));
}

void EventLogWindow::ShowIcon(SeverityIcon icon)
{
    const QIcon image = StandardIcon(style(), icon);
    icon_->setPixmap(image.pixmap(32, 32));
    setWindowIcon(image);
}

// The dialog runs its own event loop, so records can still arrive while it is open; the log is
// written as it stands once the user accepts. A name typed without an extension gets one: "today"
// becomes "today.txt".
void EventLogWindow::SaveMessages()
{
    QFileDialog dialog(this, QStringLiteral("Save Messages"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(
        {QStringLiteral("Error Messages (*.txt)"), QStringLiteral("All Files (*.*)")});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // A file that cannot be written is silently left alone.
    log_.SaveTo(QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString());
}

// The factory keeps a reference to the store but is handed the log, and the window is built only
// when the factory is called.
void AttachEventLogWindow(EventLog& log, UserStore& store)
{
    log.SetViewFactory([&store](EventLog& owner) -> std::unique_ptr<EventLogView> {
        return std::make_unique<EventLogWindow>(owner, store);
    });
}

}  // namespace stillwave
