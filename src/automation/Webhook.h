#pragma once

#include "publish/CurlTransfer.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace stillwave {

class EventLog;

// POSTs events to one URL on a thread of its own, so a slow receiver never holds up the frame
// pipeline or an upload. The event's JSON is the body, or, with a picture, the first part
// ("event", application/json) of a multipart form whose second part ("picture") is the JPEG. A
// request that fails is tried once more; a second failure is logged with the receiver's status
// line (or what stood below HTTP). Only the newest few events wait: a receiver that is down for
// long is not sent a backlog of old pictures.
class Webhook {
public:
    static constexpr std::size_t kMaxWaiting = 4;
    static constexpr int kAttempts = 2;

    struct Event {
        std::string json;
        std::string picture;  // JPEG bytes; empty for none
    };

    // `log` must outlive this object. The URL must be https (http only without a password).
    Webhook(std::string url, const CurlOptions& options, EventLog& log);
    ~Webhook();  // Stop()
    Webhook(const Webhook&) = delete;
    Webhook& operator=(const Webhook&) = delete;

    // Any thread; returns at once.
    void Send(Event event);
    // Ends a request in progress and the thread; what still waits is dropped.
    void Stop();

    // How many events were sent, and how many failed twice (for tests and the status).
    std::uint64_t Delivered() const;
    std::uint64_t Failed() const;

private:
    void Run();
    bool Deliver(const Event& event, std::string* failure);

    const std::string url_;
    EventLog& log_;
    CurlTransfer transfer_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Event> waiting_;
    bool stopping_ = false;
    std::uint64_t delivered_ = 0;
    std::uint64_t failed_ = 0;
    std::thread thread_;  // last: started once everything it uses is there
};

// The webhook URL as it may be logged: any password in it removed.
std::string SafeWebhookUrl(const std::string& url);

}  // namespace stillwave
