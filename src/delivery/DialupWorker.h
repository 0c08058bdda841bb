#pragma once

#include <cstdint>
#include <memory>

#include "delivery/DialupService.h"
#include "platform/WorkerThread.h"

namespace stillwave {

class ConfigTree;
class DialupWindow;
class EventLog;

// The optional dial-up link. Each run of the thread is one attempt: Begin dials the connection
// profile named by "ModemDevice" with "ModemUsername" and "ModemPassword" and opens the
// "Connecting..." window (shown unless "ModemHideConnectionDialog" is set); DoWork watches the
// connection's state every 65 ms, shows it in the window and ends the run when the connection
// fails or goes down; End hangs up and destroys the window. Failures are posted to the event
// log under "Dialup"; after the user cancels, only the cancel warning is.
//
// The owner starts an attempt with Dial, ends it with Disconnect, and reads IsConnected from
// any thread. Every call to the service comes from the worker's thread, one run at a time,
// since a service holds the state of its last dial.
class DialupWorker : public WorkerThread {
public:
    static constexpr std::uint32_t kWatchMs = kIdleMs + 50;  // DoWork's wait between looks
    // How long a hang-up waits for the line to be free: checks, and the pause between them.
    static constexpr int kReleaseChecks = 99;
    static constexpr std::uint32_t kReleaseCheckMs = 30;

    // The tree and the log must outlive the worker and any thread it had to let go. `window`
    // may be null: states are then tracked and errors logged, nothing is shown.
    DialupWorker(const ConfigTree& tree, EventLog& log, std::shared_ptr<DialupService> service,
                 std::shared_ptr<DialupWindow> window = {});
    ~DialupWorker() override;

    // A fresh attempt: restarts the thread with Qt's event loop run between passes, which the
    // service's child processes need.
    bool Dial();
    // Hangs up and ends the thread, waiting up to 3000 ms. The hang-up itself is End's, on the
    // worker's thread. False when there was no thread.
    bool Disconnect();

    // The connection of the current attempt exists and was last seen activated. Any thread.
    bool IsConnected() const;
    // The state last seen; Unknown before the first look of an attempt. Any thread.
    DialState State() const;

protected:
    bool Begin(std::uint32_t parameter) override;
    bool DoWork(std::uint32_t parameter) override;
    void End(std::uint32_t parameter) override;

private:
    struct Link;     // shared by the worker, its thread and the window's Cancel
    struct Attempt;  // one run: its stop event and whether the user cancelled it

    static void HangUp(Link& link);
    static void Report(const Link& link, const Attempt& attempt, const std::string& error);

    const ConfigTree& tree_;
    const std::shared_ptr<Link> link_;
    std::shared_ptr<Attempt> attempt_;  // the worker thread's: set by Begin, read by the steps
};

}  // namespace stillwave
