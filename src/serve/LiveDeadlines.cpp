#include "serve/LiveDeadlines.h"

#include <sys/socket.h>

namespace stillwave {

LiveDeadlines::~LiveDeadlines()
{
    Stop();
}

void LiveDeadlines::Start()
{
    std::lock_guard lock(mutex_);
    if (thread_.joinable())
        return;
    stopping_ = false;
    thread_ = std::thread([this] { Run(); });
}

void LiveDeadlines::Stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void LiveDeadlines::Arm(const void* key, int fd, std::uint32_t timeoutMs)
{
    if (fd < 0)
        return;
    {
        std::lock_guard lock(mutex_);
        pending_[key] = {fd, Clock::now() + std::chrono::milliseconds(timeoutMs)};
    }
    changed_.notify_one();
}

void LiveDeadlines::Done(const void* key)
{
    std::lock_guard lock(mutex_);
    pending_.erase(key);
}

std::uint64_t LiveDeadlines::CutCount() const
{
    std::lock_guard lock(mutex_);
    return cut_;
}

void LiveDeadlines::Run()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        Clock::time_point next = Clock::time_point::max();
        const Clock::time_point now = Clock::now();
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->second.due <= now) {
                // Under the lock, so the connection cannot have closed its socket meanwhile.
                ::shutdown(it->second.fd, SHUT_RDWR);
                ++cut_;
                it = pending_.erase(it);
            } else {
                next = std::min(next, it->second.due);
                ++it;
            }
        }
        if (next == Clock::time_point::max())
            changed_.wait(lock);
        else
            changed_.wait_until(lock, next);
    }
}

}  // namespace stillwave
