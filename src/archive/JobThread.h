#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace stillwave {

// One thread running the jobs handed to it, in order. At most `maxWaiting` wait: a job handed
// over beyond that is refused, so a slow disk never makes jobs pile up. Stop lets the job in
// progress finish (jobs must end soon once their owner asks them to) and drops the rest.
class JobThread {
public:
    explicit JobThread(std::size_t maxWaiting) : maxWaiting_(maxWaiting) {}
    ~JobThread() { Stop(); }
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    // False when refused (full, or stopped).
    bool Post(std::function<void()> job);
    // Whether a job runs or waits.
    bool Busy() const;
    // Waits until every job handed over so far has run.
    void WaitIdle();
    void Stop();

private:
    void Loop();

    const std::size_t maxWaiting_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false;  // a job is in progress
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace stillwave
