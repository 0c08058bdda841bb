#include "archive/JobThread.h"

namespace stillwave {

bool JobThread::Post(std::function<void()> job)
{
    std::lock_guard lock(mutex_);
    if (stopping_ || jobs_.size() >= maxWaiting_)
        return false;
    jobs_.push_back(std::move(job));
    if (!thread_.joinable())
        thread_ = std::thread([this] { Loop(); });
    changed_.notify_one();
    return true;
}

bool JobThread::Busy() const
{
    std::lock_guard lock(mutex_);
    return running_ || !jobs_.empty();
}

void JobThread::WaitIdle()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return stopping_ || (!running_ && jobs_.empty()); });
}

void JobThread::Stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
        changed_.notify_one();
    }
    if (thread_.joinable())
        thread_.join();
}

void JobThread::Loop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_)
            return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        running_ = true;
        lock.unlock();
        job();
        lock.lock();
        running_ = false;
        changed_.notify_all();
    }
}

}  // namespace stillwave
