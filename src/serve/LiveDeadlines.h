#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

namespace stillwave {

// Header deadlines of the live view server's connections. libmicrohttpd closes a connection
// that goes quiet, but one that sends its request a byte at a time is never quiet; this thread
// shuts down the socket of a connection whose request headers are not all in by its deadline,
// and libmicrohttpd then closes it as it would any other. Keys are the server's connection
// states; Done must come before the socket is closed.
class LiveDeadlines {
public:
    LiveDeadlines() = default;
    ~LiveDeadlines();  // Stop()
    LiveDeadlines(const LiveDeadlines&) = delete;
    LiveDeadlines& operator=(const LiveDeadlines&) = delete;

    void Start();
    void Stop();

    void Arm(const void* key, int fd, std::uint32_t timeoutMs);
    void Done(const void* key);
    std::uint64_t CutCount() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Pending {
        int fd;
        Clock::time_point due;
    };

    void Run();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<const void*, Pending> pending_;
    std::uint64_t cut_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace stillwave
