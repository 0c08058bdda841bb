#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/EventLogView.h"
#include "log/LogFile.h"
#include "log/LogRecord.h"
#include "platform/CallRelay.h"

namespace stillwave {

class UserStore;

// The program's one channel for events that happen away from a dialog. Records are kept in
// memory, appended to "Log.txt" and shown in the "Event Log" window, which errors bring up.
//
// Threads: Post, Records, Find, Clear and SaveTo may be called from any thread; one lock guards
// the records and the id counter, and each record's block is queued for the file under it, so
// every record is appended and written whole and in one order. No file is written with that lock
// held: the lock is only ever held briefly, so the user-interface thread never waits on a write
// (LogFile). SetViewFactory, ShowWindow and Close belong to the user-interface thread (the thread
// of the QCoreApplication). The window is created by the first post made on that thread, never by
// a worker's; everything the log tells the window travels through that thread's event queue.
class EventLog {
public:
    // A post finding more than this many records empties the log and its file first.
    static constexpr std::size_t kMaxRecords = 1000;

    explicit EventLog(UserStore& store);  // reads "MsgView"/"Popup" from the store
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // Creates `path` empty and keeps it open; whatever is there that is not a regular file of its
    // own is replaced by one (LogFile). On failure the log works without a file.
    bool Open(const std::string& path);

    // Stores one event. Empty texts count as missing. Returns false when the record cannot be
    // stored, when the window had to be created and could not be, or after Close; the event is
    // then dropped.
    bool Post(std::string_view title, std::string_view message, std::string_view location,
              std::uint32_t severity);

    // Installs what makes the window; without a factory the log runs headless.
    void SetViewFactory(EventLogViewFactory factory);
    // Also hands every record stored from now on to `echo` (the headless service writes each to
    // standard error). Called on the posting thread after the log's lock is released, so a slow
    // reader of that output never holds up another thread's post. Set before any worker posts.
    using Echo = std::function<void(const LogRecord& record)>;
    void SetEcho(Echo echo);
    // The "Event Log" command: shows the window in its normal state, creating it if need be.
    void ShowWindow();
    // At exit: flushes and closes the file, destroys the window and releases the records. Later
    // posts are refused.
    void Close();

    std::vector<LogRecord> Records() const;  // oldest first
    std::optional<LogRecord> Find(std::uint64_t id) const;
    // Releases every record; the file keeps what was written.
    void Clear();
    // Writes the saved-messages file: a header naming `path`, then every record's block.
    bool SaveTo(const std::string& path) const;

private:
    bool PopupEnabled() const;
    bool CreateView();
    // Queues `call` to run on the user-interface thread against the window, if there is one.
    // Caller holds mutex_.
    template <typename Call>
    void QueueLocked(Call call);

    UserStore& store_;
    EventLogViewFactory factory_;           // user-interface thread only
    Echo echo_;                             // set before the workers start
    std::unique_ptr<EventLogView> view_;    // user-interface thread only

    mutable std::mutex mutex_;
    std::unique_ptr<CallRelay> courier_;    // lives on the user-interface thread; null = no window
    std::vector<LogRecord> records_;
    std::uint64_t nextId_ = 1;
    LogFile file_;
    bool closed_ = false;
};

}  // namespace stillwave
