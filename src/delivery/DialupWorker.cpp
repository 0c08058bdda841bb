#include "delivery/DialupWorker.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "config/Settings.h"
#include "delivery/DialupWindow.h"
#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "log/WorkerWarnings.h"

namespace stillwave {
namespace {

constexpr char kLogTitle[] = "Dialup";

// A text setting as a dial takes it: at most kMaxDialTextBytes, cut before a UTF-8 sequence
// rather than inside one.
std::string DialText(const SettingsReader& settings, SettingId id)
{
    std::string text = settings.Text(id);
    if (text.size() > kMaxDialTextBytes) {
        std::size_t size = kMaxDialTextBytes;
        while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80)
            --size;
        text.resize(size);
    }
    return text;
}

}  // namespace

// Everything a step touches besides the settings tree. Steps take their own reference first,
// so a thread let go by Stop never reaches into a destroyed worker.
struct DialupWorker::Link {
    Link(EventLog& eventLog, std::shared_ptr<DialupService> dialupService,
         std::shared_ptr<DialupWindow> dialupWindow)
        : log(eventLog), service(std::move(dialupService)), window(std::move(dialupWindow))
    {
    }

    EventLog& log;
    const std::shared_ptr<DialupService> service;
    const std::shared_ptr<DialupWindow> window;
    // Held around every call to the service: a run that Stop let go may still be hanging up
    // when the next run dials.
    std::mutex serviceMutex;
    std::atomic<bool> dialled{false};  // the attempt's connection exists until hung up
    std::atomic<DialState> state{DialState::Unknown};
};

struct DialupWorker::Attempt {
    std::shared_ptr<ManualResetEvent> stop;  // the run's own
    std::atomic<bool> cancelled{false};
};

DialupWorker::DialupWorker(const ConfigTree& tree, EventLog& log,
                           std::shared_ptr<DialupService> service,
                           std::shared_ptr<DialupWindow> window)
    : WorkerThread("DialupWorker", WarnInLog(&log)),
      tree_(tree),
      link_(std::make_shared<Link>(log, std::move(service), std::move(window)))
{
}

DialupWorker::~DialupWorker()
{
    Stop(true, kDefaultStopTimeoutMs);
}

bool DialupWorker::Dial()
{
    return Start(0, true, true, true);
}

bool DialupWorker::Disconnect()
{
    return Stop(true, kDefaultStopTimeoutMs);
}

bool DialupWorker::IsConnected() const
{
    return link_->dialled && link_->state == DialState::Activated;
}

DialState DialupWorker::State() const
{
    return link_->state;
}

bool DialupWorker::Begin(std::uint32_t)
{
    const std::shared_ptr<Link> link = link_;
    auto attempt = std::make_shared<Attempt>();
    attempt->stop = SharedStopEvent();
    attempt_ = attempt;

    if (link->window) {
        // Runs on the user-interface thread, possibly after this run has ended: it touches only
        // what it holds.
        link->window->Open([attempt, &log = link->log] {
            if (!attempt->cancelled.exchange(true))
                log.Post(kLogTitle, "Connection attempt canceled by user", {}, kSeverityWarning);
            attempt->stop->Set();
        });
    }

    const SettingsReader settings(tree_);
    const DialRequest request{DialText(settings, SettingId::ModemDevice),
                              DialText(settings, SettingId::ModemUsername),
                              DialText(settings, SettingId::ModemPassword)};
    link->dialled = false;
    link->state = DialState::Unknown;
    std::string error;
    bool dialled;
    {
        std::lock_guard lock(link->serviceMutex);
        dialled = link->service->Dial(request, error);
    }
    if (!dialled) {
        Report(*link, *attempt, error.empty() ? "Unknown Error" : error);
        return false;  // End destroys the window
    }
    link->dialled = true;
    if (link->window && !settings.Switch(SettingId::ModemHideConnectionDialog))
        link->window->Show();
    return true;
}

bool DialupWorker::DoWork(std::uint32_t)
{
    const std::shared_ptr<Link> link = link_;
    const std::shared_ptr<Attempt> attempt = attempt_;
    if (attempt->stop->Wait(kWatchMs))
        return false;

    DialStatus status;
    {
        std::lock_guard lock(link->serviceMutex);
        status = link->service->Status();
    }
    const DialState before = link->state.exchange(status.state);
    if (!status.error.empty()) {
        Report(*link, *attempt, status.error);
        return false;
    }
    if (status.state != before && link->window)
        link->window->ShowText(std::string(DialStateText(status.state)) + "...");
    return status.state != DialState::Deactivated;
}

void DialupWorker::End(std::uint32_t)
{
    const std::shared_ptr<Link> link = link_;
    HangUp(*link);
    if (link->window)
        link->window->Close();
}

// The connection is forgotten before the service is asked, so the owner stops counting on the
// link at once; the wait for the line to be free lets the next attempt dial a quiet line.
void DialupWorker::HangUp(Link& link)
{
    if (!link.dialled.exchange(false))
        return;
    std::lock_guard lock(link.serviceMutex);
    link.service->HangUp();
    for (int check = 0; check < kReleaseChecks && !link.service->Released(); ++check)
        std::this_thread::sleep_for(std::chrono::milliseconds(kReleaseCheckMs));
}

void DialupWorker::Report(const Link& link, const Attempt& attempt, const std::string& error)
{
    if (link.window)
        link.window->ShowText("Error: " + error + "...");
    if (!attempt.cancelled)
        link.log.Post(kLogTitle, error, {}, kSeverityError);
}

}  // namespace stillwave
