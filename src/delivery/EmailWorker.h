#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "delivery/EmailMessage.h"
#include "net/SmtpClient.h"
#include "platform/ManualResetEvent.h"
#include "platform/WorkerThread.h"

namespace stillwave {

class ConfigTree;
class EventLog;

// E-mails the composed picture: every "EmailDelay" seconds while "EmailSend" is on, and at once
// on SendNow (the "Test" button, motion). Each e-mail is composed from the e-mail settings, read
// at the moment of sending, and handed to the worker's SMTP client, whose progress becomes the
// status texts of the main window's status pane. A delivery still running makes the next
// request do nothing; every wait of the client for the server has a deadline, so a silent
// server delays only the delivery it holds.
//
// The period counts from the pass that found it set, changed or newly usable, and again from
// each timed e-mail, as a start tick and a span compared with TickSpanPassed, so it holds across
// the tick counter's wrap. Settings that leave nothing to send to (no server, no sender, no recipient)
// are posted as one warning under "SMTP (E-mail)" for each change of them, not one per period.
class EmailWorker : public WorkerThread, private SmtpProgressWindow {
public:
    static constexpr std::uint32_t kPassMs = 1000;  // longest wait for SendNow in one pass

    struct Hooks {
        // A status text. Called on the worker thread and on the client's notification thread;
        // the owner hands it on to the window asynchronously (never waiting for the window).
        std::function<void(const std::string&)> status;
        // The picture to attach (EmailMessage.h). Called on the worker thread.
        EmailPictureSource picture;
        // The millisecond tick; TickCountMs when empty.
        std::function<std::uint32_t()> tick;
    };

    // The tree and the log must outlive the worker. `passMs` is for tests.
    EmailWorker(const ConfigTree& tree, EventLog& log, Hooks hooks, std::uint32_t passMs = kPassMs);
    ~EmailWorker() override;

    // How a requested e-mail ended: Done once the server took it, Failed with the reason (the
    // server's reply, or why nothing could be sent: settings that leave nowhere to send to, a
    // delivery still running). Called once, on the worker thread or the client's thread.
    using DeliveryDone = std::function<void(const JobResult& result)>;

    // Asks for one e-mail now; `done`, when given, hears how it ended (the settings page's
    // "Test"). Requests made before the worker takes them up make one e-mail, and the last
    // `done` given hears of it. Any thread.
    void SendNow(DeliveryDone done = {});
    // A request the worker has not taken up yet.
    bool SendNowRequested() const { return sendNow_.IsSet(); }
    // The SMTP client, for its state and, in tests, its reply time-out.
    SmtpClient& Client() { return client_; }
    // Stop gave up on the thread (it was blocked, say resolving a host name). The detached step
    // may still use the worker, which must then be left alive.
    bool Abandoned() const { return abandoned_; }

protected:
    bool DoWork(std::uint32_t parameter) override;

private:
    enum class Wake { Stop, SendNow, PassOver };

    Wake WaitForRequest();
    void ComposeAndSend(DeliveryDone done);
    // The `done` of the delivery under way, taken at most once.
    DeliveryDone TakeActiveDone();
    // Posts `problem` unless it was the last one posted with the same settings.
    void Warn(const std::string& problem, const std::string& about);
    void SmtpProgressMessage(std::uint32_t message, SmtpProgress code,
                             const SmtpClient& client) override;
    void PostStatus(const std::string& text);
    std::uint32_t Now() const;

    const ConfigTree& tree_;
    EventLog& log_;
    const Hooks hooks_;
    const std::uint32_t passMs_;
    ManualResetEvent sendNow_;
    std::atomic<bool> abandoned_{false};
    std::mutex doneMutex_;      // the two below: set by callers, the worker and the client
    DeliveryDone requestDone_;  // of the request not yet taken up
    DeliveryDone activeDone_;   // of the delivery under way

    // Worker thread only.
    std::uint32_t periodSeconds_ = 0;  // the period in force; 0: none
    bool counting_ = false;
    std::uint32_t countdownStart_ = 0;  // tick the current period started at
    std::string warned_;                // the problem and settings of the last warning

    SmtpClient client_;  // declared last: closed and destroyed first
};

}  // namespace stillwave
