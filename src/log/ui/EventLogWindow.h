#pragma once

#include <cstdint>

#include <QWidget>

#include "log/EventLogView.h"
#include "log/LogRecord.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace stillwave {

class EventLog;
class UserStore;

// The "Event Log" window: the records newest on top, the selected one's details and icon, "Clear",
// "Save" and the "Popup on critical errors" choice. It is a top-level window without owner;
// closing it only hides it. Its place and size are kept in the user store's "MsgView" section.
class EventLogWindow : public QWidget, public EventLogView {
    Q_OBJECT

public:
    EventLogWindow(EventLog& log, UserStore& store);
    ~EventLogWindow() override;

    void RecordAdded(std::uint64_t id) override;
    void Refill() override;
    void Alert(std::uint32_t severity) override;
    void ShowNormal() override;

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void PlaceFirstTime();
    void StorePlacement();
    void LayOut();
    void ShowDetails(QTreeWidgetItem* item);
    void ShowIcon(SeverityIcon icon);
    QTreeWidgetItem* MakeRow(const LogRecord& record) const;
    void SaveMessages();

    EventLog& log_;
    UserStore& store_;
    QPlainTextEdit* details_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* save_ = nullptr;
    QLabel* icon_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QCheckBox* popup_ = nullptr;
    std::uint64_t newestShownId_ = 0;  // ids grow, so a notified id at or below this is shown
    bool placed_ = false;              // moves before the first placement are not stored
};

// Installs the window factory on `log`: call once at start-up, on the user-interface thread,
// before the first post. `store` must outlive the log's window.
void AttachEventLogWindow(EventLog& log, UserStore& store);

}  // namespace stillwave
