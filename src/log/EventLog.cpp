#include "log/EventLog.h"

#include "platform/AtomicFile.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <new>

#include <QCoreApplication>
#include <QThread>

#include "platform/UserStore.h"

namespace stillwave {
namespace {

bool OnUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}

}  // namespace

EventLog::EventLog(UserStore& store)
    : store_(store)
{
}

template <typename Call>
void EventLog::QueueLocked(Call call)
{
    if (!courier_)
        return;
    courier_->Post([this, call = std::move(call)] {
        if (view_)
            call(*view_);
    });
}

EventLog::~EventLog()
{
    Close();
}

bool EventLog::Open(const std::string& path)
{
    return file_.Open(path);
}

bool EventLog::Post(std::string_view title, std::string_view message, std::string_view location,
                    std::uint32_t severity)
{
    const bool alert = SeverityAlerts(severity) && PopupEnabled();
    // closed_ and view_ change only on this thread, so reading them here without the lock is safe.
    if (OnUiThread() && !closed_ && !view_ && factory_ && !CreateView())
        return false;

    std::optional<LogRecord> echoed;
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return false;
        try {
            if (alert)
                QueueLocked([severity](EventLogView& view) { view.Alert(severity); });
            if (records_.size() > kMaxRecords) {
                records_.clear();
                records_.shrink_to_fit();
                file_.QueueTruncate();
                QueueLocked([](EventLogView& view) { view.Refill(); });
            }
            const std::uint64_t id = nextId_++;
            const std::time_t now = std::time(nullptr);
            records_.push_back(MakeLogRecord(id, title, message, location, severity, now));
            QueueLocked([id](EventLogView& view) { view.RecordAdded(id); });
            // Queued under the lock, so the file keeps the records' order.
            file_.Queue(LogRecordBlock(records_.back()));
            if (echo_)
                echoed = records_.back();
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    // Written with the lock released: a write that stalls holds up only the thread writing, and
    // the user-interface thread never waits for it (a post from it while a worker writes only
    // queues its block).
    file_.WritePending();
    if (echoed)
        echo_(*echoed);
    return true;
}

void EventLog::SetEcho(Echo echo)
{
    echo_ = std::move(echo);
}

void EventLog::SetViewFactory(EventLogViewFactory factory)
{
    factory_ = std::move(factory);
}

void EventLog::ShowWindow()
{
    if (!closed_ && !view_ && factory_)
        CreateView();
    if (view_)
        view_->ShowNormal();
}

void EventLog::Close()
{
    std::unique_ptr<CallRelay> courier;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        courier = std::move(courier_);
        records_.clear();
        records_.shrink_to_fit();
    }
    file_.Close();
    // Deleting the courier drops whatever notifications are still queued for the window.
    courier.reset();
    view_.reset();
}

std::vector<LogRecord> EventLog::Records() const
{
    std::lock_guard lock(mutex_);
    return records_;
}

std::optional<LogRecord> EventLog::Find(std::uint64_t id) const
{
    std::lock_guard lock(mutex_);
    // Ids grow with every append, so the list is sorted by id.
    const auto found = std::lower_bound(
        records_.begin(), records_.end(), id,
        [](const LogRecord& record, std::uint64_t wanted) { return record.id < wanted; });
    if (found == records_.end() || found->id != id)
        return std::nullopt;
    return *found;
}

void EventLog::Clear()
{
    std::lock_guard lock(mutex_);
    records_.clear();
    records_.shrink_to_fit();
    QueueLocked([](EventLogView& view) { view.Refill(); });
}

bool EventLog::SaveTo(const std::string& path) const
{
    std::string text = "; Msg View Errors\r\n;\r\n; Filename : " + path + "\r\n;\r\n;\r\n";
    {
        std::lock_guard lock(mutex_);
        for (const LogRecord& record : records_)
            text += LogRecordBlock(record);
    }
    // Written without the lock: posts from workers go on meanwhile.
    return AtomicFile::Write(path, text, AtomicFile::Access::Shared);
}

bool EventLog::PopupEnabled() const
{
    return store_.GetNumber(kMsgViewSection, kMsgViewPopup, 1) != 0;
}

bool EventLog::CreateView()
{
    std::unique_ptr<EventLogView> view = factory_(*this);
    if (!view)
        return false;
    view_ = std::move(view);
    std::lock_guard lock(mutex_);
    courier_ = std::make_unique<CallRelay>();
    // Records posted by workers before the window existed appear with this first refill.
    QueueLocked([](EventLogView& view) { view.Refill(); });
    return true;
}

}  // namespace stillwave
