#include "platform/WorkerThread.h"

#include <chrono>
#include <cstdio>
#include <system_error>
#include <utility>

#include <QCoreApplication>
#include <QThread>


namespace stillwave {

// Everything a thread's body touches between steps. The object and the thread own it jointly,
// so a thread given up by Stop can still finish its bookkeeping after the object is gone.
struct WorkerThread::Run {
    const WorkerThread* owner = nullptr;  // compared only, never followed
    std::uint32_t parameter = 0;
    bool messagePump = false;
    ManualResetEvent stop;
    ManualResetEvent done;                // set by the thread as its very last action
    std::atomic<bool> abandoned{false};   // set by Stop before it lets the thread go
    std::atomic<std::int32_t> exitCode{0};
};

thread_local std::shared_ptr<WorkerThread::Run> WorkerThread::bodyRun_;

WorkerThread::WorkerThread(std::string name, AbandonedReport report)
    : name_(std::move(name)), report_(std::move(report)), run_(std::make_shared<Run>())
{
    run_->owner = this;
}

WorkerThread::~WorkerThread()
{
    Stop(true, kDefaultStopTimeoutMs);
}

bool WorkerThread::StartDefault()
{
    return Start(0, true, false, false);
}

bool WorkerThread::StopDefault()
{
    return Stop(true, kDefaultStopTimeoutMs);
}

bool WorkerThread::Start(std::uint32_t parameter, bool restart, bool messagePump,
                         bool frameworkThread)
{
    if (restart)
        Stop(true, kDefaultStopTimeoutMs);
    else if (IsRunning())
        return false;
    Collect();  // a thread that ended on its own, or after Stop without waiting

    auto run = std::make_shared<Run>();
    run->owner = this;
    run->parameter = parameter;
    run->messagePump = messagePump;
    {
        std::lock_guard lock(mutex_);
        run_ = run;
    }
    try {
        if (messagePump || frameworkThread) {
            qthread_.reset(QThread::create(&WorkerThread::RunBody, this, run));
            qthread_->setObjectName(QString::fromStdString(name_));
            qthread_->start();
        } else {
            thread_ = std::thread(&WorkerThread::RunBody, this, run);
        }
    } catch (const std::system_error&) {
        qthread_.reset();
        return false;
    }
    return true;
}

bool WorkerThread::Stop(bool wait, std::uint32_t timeoutMs)
{
    if (!HasThread())
        return false;
    const std::shared_ptr<Run> run = CurrentRun();
    run->stop.Set();
    if (!wait)
        return true;

    const std::uint32_t started = TickCountMs();
    while (!run->done.Wait(kStopSliceMs) && TickCountMs() - started < timeoutMs) {
    }
    if (run->done.Wait(kStopSliceMs))
        Collect();
    else
        Abandon(timeoutMs);

    auto fresh = std::make_shared<Run>();
    fresh->owner = this;
    fresh->exitCode = run->exitCode.load();
    std::lock_guard lock(mutex_);
    run_ = std::move(fresh);
    return true;
}

bool WorkerThread::IsRunning() const
{
    return HasThread() && !CurrentRun()->done.IsSet();
}

void WorkerThread::SignalStop()
{
    if (HasThread())
        CurrentRun()->stop.Set();
}

std::int32_t WorkerThread::ExitCode() const
{
    return CurrentRun()->exitCode;
}

QThread* WorkerThread::QtThread() const
{
    return qthread_.get();
}

bool WorkerThread::Begin(std::uint32_t)
{
    return true;
}

bool WorkerThread::DoWork(std::uint32_t)
{
    return false;
}

void WorkerThread::End(std::uint32_t) {}

ManualResetEvent& WorkerThread::StopEvent() const
{
    if (bodyRun_ && bodyRun_->owner == this)
        return bodyRun_->stop;
    // The object keeps the run alive until the next Start or Stop replaces it; the owner's
    // thread is the only one that replaces it.
    return CurrentRun()->stop;
}

std::shared_ptr<ManualResetEvent> WorkerThread::SharedStopEvent() const
{
    std::shared_ptr<Run> run = bodyRun_ && bodyRun_->owner == this ? bodyRun_ : CurrentRun();
    ManualResetEvent* stop = &run->stop;
    return std::shared_ptr<ManualResetEvent>(std::move(run), stop);
}

void WorkerThread::SetExitCode(std::int32_t code)
{
    if (bodyRun_ && bodyRun_->owner == this)
        bodyRun_->exitCode = code;
    else
        CurrentRun()->exitCode = code;
}

void WorkerThread::RunBody(WorkerThread* self, std::shared_ptr<Run> run)
{
    bodyRun_ = run;
    const std::uint32_t parameter = run->parameter;
    try {
        bool working = self->Begin(parameter);
        while (working && !run->abandoned) {
            if (run->messagePump)
                QCoreApplication::processEvents();
            if (run->stop.IsSet() || run->stop.Wait(kIdleMs))
                break;
            working = self->DoWork(parameter);
        }
        if (!run->abandoned)
            self->End(parameter);
    } catch (...) {
        // A step that throws ends the thread at once; End is skipped, done is still signalled.
    }
    bodyRun_.reset();
    run->done.Set();
}

bool WorkerThread::HasThread() const
{
    return thread_.joinable() || qthread_ != nullptr;
}

void WorkerThread::Collect()
{
    if (thread_.joinable())
        thread_.join();
    if (qthread_) {
        qthread_->wait();
        qthread_.reset();
    }
}

void WorkerThread::Abandon(std::uint32_t timeoutMs)
{
    CurrentRun()->abandoned = true;
    if (thread_.joinable())
        thread_.detach();
    if (qthread_) {
        // A running QThread must not be destroyed; it deletes itself once it has finished (when
        // this thread's event loop runs again).
        QThread* thread = qthread_.release();
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        if (thread->isFinished())
            thread->deleteLater();
    }
    if (!report_)
        return;
    char message[400];
    std::snprintf(message, sizeof message,
                  "Worker thread \"%s\" did not end within %u ms and was left to finish on "
                  "its own",
                  name_.c_str(), static_cast<unsigned>(timeoutMs));
    report_(message);
}

std::shared_ptr<WorkerThread::Run> WorkerThread::CurrentRun() const
{
    std::lock_guard lock(mutex_);
    return run_;
}

}  // namespace stillwave
