#include "delivery/EmailWorker.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "config/Settings.h"
#include "delivery/TlsSettings.h"
#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "log/WorkerWarnings.h"
#include "net/MimeAddress.h"
#include "net/MimeMessage.h"
#include "net/ServerAddress.h"
#include "platform/TickCount.h"
#include "platform/TickSpan.h"

namespace stillwave {
namespace {

constexpr std::string_view kLogTitle = "SMTP (E-mail)";
// How often a pass that waits for SendNow looks at the stop event.
constexpr std::uint32_t kStopSliceMs = 50;
// The longest period whose span the 32-bit tick can hold.
constexpr std::uint32_t kMaxPeriodSeconds = UINT32_MAX / 1000;

std::uint32_t SpanMs(std::uint32_t seconds)
{
    return std::min(seconds, kMaxPeriodSeconds) * 1000;
}

// "EmailAuthType": 1 PLAIN, 2 LOGIN, 4 CRAM-MD5; anything else is read as the default, CRAM-MD5.
SmtpAuthMethod AuthMethodOf(std::uint32_t stored)
{
    switch (stored) {
    case 1: return SmtpAuthMethod::Plain;
    case 2: return SmtpAuthMethod::Login;
    default: return SmtpAuthMethod::CramMd5;
    }
}

std::string SendingText(std::size_t sent, std::size_t length)
{
    const unsigned long long divisor = length == 0 ? 1 : length;
    char text[96];
    std::snprintf(text, sizeof text, "Sending e-mail: %llu%% (%llu/%llu)",
                  static_cast<unsigned long long>(sent) * 100 / divisor,
                  static_cast<unsigned long long>(sent), static_cast<unsigned long long>(length));
    return text;
}

// The e-mail settings a warning is about: a change of any of them may need a warning of its own.
std::string WarnedSettings(const SettingsReader& settings)
{
    return settings.Text(SettingId::EmailServer) + '\n' + settings.Text(SettingId::EmailFrom) +
           '\n' + settings.Text(SettingId::EmailTo);
}

// Why an address setting cannot be used (`none` when it holds no address), or empty. A line
// break is refused outright, even one that folds: the value is typed as one line, and a break
// in it adds a header of its own.
std::string AddressProblem(const SettingsReader& settings, SettingId id, const char* none)
{
    const std::string text = settings.Text(id);
    const std::string setting = std::string("the setting \"") + SettingsReader::Key(id) + "\" ";
    if (text.find_first_of("\r\n") != std::string::npos)
        return setting + "holds a line break";
    std::vector<MailAddress> addresses;
    std::string problem;
    if (!ParseAddressList(text, &addresses, &problem))
        return setting + "is not a list of addresses: " + problem;
    return addresses.empty() ? none : "";
}

// Why nothing can be sent with these settings, or empty.
std::string SettingsProblem(const SettingsReader& settings)
{
    std::string problems;
    const auto add = [&problems](const std::string& problem) {
        problems.append(problems.empty() ? "E-mail cannot be sent: " : ", ").append(problem);
    };
    const std::string server = settings.Text(SettingId::EmailServer);
    if (server.empty())
        add("no e-mail server");
    else if (!EmailServerAddress(settings))
        add("the e-mail server \"" + server + "\" is not a host or host:port");
    for (const std::string& problem :
         {AddressProblem(settings, SettingId::EmailFrom, "no sender address"),
          AddressProblem(settings, SettingId::EmailTo, "no recipient address")}) {
        if (!problem.empty())
            add(problem);
    }
    return problems;
}

}  // namespace

EmailWorker::EmailWorker(const ConfigTree& tree, EventLog& log, Hooks hooks, std::uint32_t passMs)
    : WorkerThread("EmailWorker",
                   [this, report = WarnInLog(&log)](const std::string& warning) {
                       abandoned_ = true;
                       report(warning);
                   }),
      tree_(tree),
      log_(log),
      hooks_(std::move(hooks)),
      passMs_(passMs),
      client_(&log)
{
    client_.SetProgressWindow(this, 0);
}

EmailWorker::~EmailWorker()
{
    Stop(true, kDefaultStopTimeoutMs);
}

void EmailWorker::SendNow(DeliveryDone done)
{
    if (done) {
        std::lock_guard lock(doneMutex_);
        requestDone_ = std::move(done);
    }
    sendNow_.Set();
}

EmailWorker::DeliveryDone EmailWorker::TakeActiveDone()
{
    std::lock_guard lock(doneMutex_);
    return std::exchange(activeDone_, DeliveryDone());
}

bool EmailWorker::DoWork(std::uint32_t)
{
    const SettingsReader settings(tree_);
    const std::uint32_t now = Now();
    const std::uint32_t period =
        settings.Switch(SettingId::EmailSend) ? settings.EmailIntervalSeconds() : 0;
    if (period != periodSeconds_) {
        periodSeconds_ = period;  // switched on or changed: a whole fresh period
        counting_ = false;
    }
    if (period != 0) {
        const std::string problem = SettingsProblem(settings);
        if (!problem.empty()) {
            Warn(problem, WarnedSettings(settings));
            counting_ = false;  // the period counts from when there is somewhere to send to
        } else if (!counting_) {
            counting_ = true;
            countdownStart_ = now;
        } else if (TickSpanPassed(now, countdownStart_, SpanMs(period))) {
            countdownStart_ = now;
            ComposeAndSend({});
        }
    }

    switch (WaitForRequest()) {
    case Wake::Stop:
        return false;
    case Wake::SendNow: {
        sendNow_.Reset();  // first: a request made while this one is composed is kept
        DeliveryDone done;
        {
            std::lock_guard lock(doneMutex_);
            done = std::exchange(requestDone_, DeliveryDone());
        }
        ComposeAndSend(std::move(done));
        break;
    }
    case Wake::PassOver:
        break;
    }
    return true;
}

// The stop event and the send-now event cannot be waited on together: the wait for SendNow is
// cut into slices, between which the stop event is looked at.
EmailWorker::Wake EmailWorker::WaitForRequest()
{
    const ManualResetEvent& stop = StopEvent();
    std::uint32_t waited = 0;
    while (!stop.IsSet()) {
        if (waited >= passMs_)
            return Wake::PassOver;
        const std::uint32_t slice = std::min(kStopSliceMs, passMs_ - waited);
        if (sendNow_.Wait(slice))
            return stop.IsSet() ? Wake::Stop : Wake::SendNow;
        waited += slice;
    }
    return Wake::Stop;
}

void EmailWorker::ComposeAndSend(DeliveryDone done)
{
    const auto fail = [&done](std::string reason) {
        if (done)
            done({JobOutcome::Failed, std::move(reason)});
    };
    if (client_.Busy())  // the delivery under way goes on; this request is dropped
        return fail("An e-mail is still being sent; try again when it has gone.");
    const SettingsReader settings(tree_);
    const std::string problem = SettingsProblem(settings);
    if (!problem.empty()) {
        Warn(problem, WarnedSettings(settings));
        return fail(problem);
    }
    const std::optional<ServerAddress> server = EmailServerAddress(settings);

    MimeMessage message;
    ComposeEmail(tree_, hooks_.picture, log_, &message);
    // With login off the client gets no user name, and so greets with HELO and does not log in.
    const bool login = settings.Switch(SettingId::EmailLogin);
    client_.SetCredentials(login ? settings.Text(SettingId::EmailUsername) : std::string(),
                           login ? settings.Text(SettingId::EmailPassword) : std::string());
    client_.SetAuthentication(settings.Switch(SettingId::EmailAuthDetect),
                              AuthMethodOf(settings.Number(SettingId::EmailAuthType)));
    client_.SetServerPort(server->port);
    ApplyEmailSecurity(settings, client_);
    {
        // Before Send: the client may end the delivery on its own thread before Send returns.
        std::lock_guard lock(doneMutex_);
        activeDone_ = std::move(done);
    }
    if (client_.Send(message, {}, server->host, nullptr, 0)) {
        warned_.clear();  // the settings worked: a later problem is news again
        return;
    }
    // A delivery that started and failed at once has reported and logged itself; one that
    // never started could not find the host.
    std::string reason = client_.LastError();
    if (client_.Result().outcome == JobOutcome::None) {
        reason = "Unable to find the e-mail server " + server->host;
        PostStatus(reason);
        Warn(reason, WarnedSettings(settings));
    }
    if (DeliveryDone unreported = TakeActiveDone())
        unreported({JobOutcome::Failed, reason});
}

void EmailWorker::Warn(const std::string& problem, const std::string& about)
{
    std::string key = problem + '\n' + about;
    if (key == warned_)
        return;
    warned_ = std::move(key);
    log_.Post(kLogTitle, problem, {}, kSeverityWarning);
}

void EmailWorker::SmtpProgressMessage(std::uint32_t, SmtpProgress code, const SmtpClient& client)
{
    switch (code) {
    case SmtpProgress::Connecting:
        PostStatus("Connecting to e-mail server");
        break;
    case SmtpProgress::Initialising:
        PostStatus("Initializing e-mail connection");
        break;
    case SmtpProgress::Sending:
        PostStatus(SendingText(client.DataPosition(), client.DataLength()));
        break;
    case SmtpProgress::Done:
        PostStatus("Idle");
        if (DeliveryDone done = TakeActiveDone())
            done({JobOutcome::Done, {}});
        break;
    case SmtpProgress::Failed:
        PostStatus(client.LastError());
        if (DeliveryDone done = TakeActiveDone())
            done({JobOutcome::Failed, client.LastError()});
        break;
    }
}

void EmailWorker::PostStatus(const std::string& text)
{
    if (hooks_.status)
        hooks_.status(text);
}

std::uint32_t EmailWorker::Now() const
{
    return hooks_.tick ? hooks_.tick() : TickCountMs();
}

}  // namespace stillwave
