#include "support/Waiting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace stillwave::test {

bool WaitUntil(const std::function<bool()>& ready, int timeoutMs, int pollMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
    return true;
}

bool ProcessEventsUntil(const std::function<bool()>& ready, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!ready()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void ProcessEventsFor(int ms)
{
    ProcessEventsUntil([] { return false; }, ms);
}

Watchdog::Watchdog(int timeoutMs, std::string what)
    : thread_([this, timeoutMs, what = std::move(what)] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (disarmed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return done_; }))
              return;
          std::fprintf(stderr, "Watchdog: %s did not end within %d ms\n", what.c_str(), timeoutMs);
          std::fflush(stderr);
          std::abort();
      })
{
}

Watchdog::~Watchdog()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    disarmed_.notify_one();
    thread_.join();
}

}  // namespace stillwave::test
