#include "automation/Webhook.h"

#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "publish/Destination.h"
#include "publish/HttpAddress.h"

namespace stillwave {
namespace {

constexpr char kTitle[] = "Webhook";

// A receiver answers within seconds or not at all; the events are worth little later.
CurlOptions WebhookOptions(CurlOptions options)
{
    options.limits.connectTimeoutSeconds = 10;
    options.limits.stallSeconds = 10;
    options.limits.totalSeconds = 30;
    return options;
}

DestinationSettings AsDestination(const std::string& url)
{
    DestinationSettings settings;
    settings.url = url;
    return settings;
}

}  // namespace

std::string SafeWebhookUrl(const std::string& url)
{
    return AsDestination(url).SafeUrl();
}

Webhook::Webhook(std::string url, const CurlOptions& options, EventLog& log)
    : url_(std::move(url)),
      log_(log),
      transfer_(WebhookOptions(options), "http,https"),
      thread_([this] { Run(); })
{
}

Webhook::~Webhook()
{
    Stop();
}

void Webhook::Send(Event event)
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        if (waiting_.size() >= kMaxWaiting)
            waiting_.pop_front();
        waiting_.push_back(std::move(event));
    }
    wake_.notify_one();
}

void Webhook::Stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();
    }
    transfer_.Abandon();
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

std::uint64_t Webhook::Delivered() const
{
    std::lock_guard lock(mutex_);
    return delivered_;
}

std::uint64_t Webhook::Failed() const
{
    std::lock_guard lock(mutex_);
    return failed_;
}

void Webhook::Run()
{
    for (;;) {
        Event event;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (stopping_)
                return;
            event = std::move(waiting_.front());
            waiting_.pop_front();
        }
        std::string failure;
        bool sent = false;
        for (int attempt = 0; attempt < kAttempts && !sent && !transfer_.Abandoned(); ++attempt)
            sent = Deliver(event, &failure);
        if (transfer_.Abandoned())
            return;
        std::lock_guard lock(mutex_);
        ++(sent ? delivered_ : failed_);
        if (!sent)
            log_.Post(kTitle, "The webhook failed: " + failure, SafeWebhookUrl(url_),
                      kSeverityError);
    }
}

bool Webhook::Deliver(const Event& event, std::string* failure)
{
    const DestinationSettings address = AsDestination(url_);
    // A password in the URL counts as one: it must not travel over plain http.
    DestinationSettings checked = address;
    if (address.SafeUrl() != url_)
        checked.password = "in the URL";
    const JobResult usable = CheckHttpAddress(checked, "webhook");
    if (usable.outcome != JobOutcome::Done) {
        *failure = usable.reason;
        return false;
    }
    CURL* curl = transfer_.Begin(url_);
    if (!curl) {
        *failure = "Out of memory";
        return false;
    }
    curl_mime* form = nullptr;
    if (event.picture.empty()) {
        transfer_.AddHeader("Content-Type: application/json");
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(event.json.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, event.json.data());
    } else {
        form = curl_mime_init(curl);
        if (!form) {
            *failure = "Out of memory";
            return false;
        }
        curl_mimepart* json = curl_mime_addpart(form);
        curl_mime_name(json, "event");
        curl_mime_type(json, "application/json");
        curl_mime_data(json, event.json.data(), event.json.size());
        curl_mimepart* picture = curl_mime_addpart(form);
        curl_mime_name(picture, "picture");
        curl_mime_filename(picture, "picture.jpg");
        curl_mime_type(picture, "image/jpeg");
        curl_mime_data(picture, event.picture.data(), event.picture.size());
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
    }
    const CurlReply reply = transfer_.Perform();
    curl_mime_free(form);
    const JobResult result = ResultOf(reply);
    if (result.outcome == JobOutcome::Done)
        return true;
    *failure = result.reason;
    return false;
}

}  // namespace stillwave
