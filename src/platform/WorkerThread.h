#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ManualResetEvent.h"
#include "platform/TickCount.h"

class QThread;

namespace stillwave {

// One background activity: a thread that runs Begin, then DoWork again and again (15 ms apart)
// until DoWork returns false or a stop is asked for, then End. Owners call Start and Stop from
// one thread (the user-interface thread); the steps run on the worker thread and receive the
// 32-bit parameter given to Start.
//
// Stopping: Stop signals the stop event and, when asked to wait, gives the thread its time-out
// plus one 30 ms slice to end. POSIX has no safe way to end a thread from outside, so a thread
// still busy then is detached and its owner's report is told. From that moment the thread
// calls no further step (no End, no DoWork); only the step it is in may still be running.
//
// Contract for subclasses:
// - DoWork may block, but should wait on StopEvent() (or SharedStopEvent()) rather than sleep,
//   so that Stop is honoured within its time-out.
// - A step that may outlive Stop's time-out must keep everything it touches after that point in
//   shared ownership (take a std::shared_ptr copy at the start of the step, such as
//   SharedStopEvent()), because the object may be destroyed while the detached step still runs.
// - A subclass whose steps use its own members must stop the thread in its own destructor: the
//   base destructor's Stop runs after the subclass's members are already gone.
class WorkerThread {
public:
    static constexpr std::uint32_t kIdleMs = 15;       // pause between two work steps
    static constexpr std::uint32_t kStopSliceMs = 30;  // Stop's wait slice
    static constexpr std::uint32_t kDefaultStopTimeoutMs = 3000;

    // Told, on the thread that called Stop, when the thread would not stop and was let go; it
    // receives a ready warning text that names the worker.
    using AbandonedReport = std::function<void(const std::string& warning)>;

    // `name` identifies the worker in the warning; `report` may be empty (no report).
    explicit WorkerThread(std::string name, AbandonedReport report = {});
    virtual ~WorkerThread();  // Stop(true, 3000)
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Start(0, restart, no message pump, plain thread).
    virtual bool StartDefault();
    // Stop(true, 3000).
    virtual bool StopDefault();

    // Starts the thread. With `restart`, a running thread is stopped first (Stop(true, 3000));
    // without, Start fails while the thread runs. `messagePump`: before every work step the
    // thread dispatches the Qt events posted to objects living in it. `frameworkThread`: the
    // body runs in a QThread, so Qt objects may live in it (moveToThread(QtThread())). Either
    // flag selects a QThread; otherwise a plain std::thread runs the body. False when no thread
    // could be created.
    virtual bool Start(std::uint32_t parameter, bool restart, bool messagePump,
                       bool frameworkThread);
    // False when there is no thread. Signals the stop event; with `wait`, waits for the thread
    // to end as described above. Without `wait` the thread is left to end on its own and is
    // collected by the next Start or Stop (or the destructor).
    virtual bool Stop(bool wait, std::uint32_t timeoutMs);

    // A thread exists and has not yet signalled done.
    bool IsRunning() const;
    // Asks the thread to end without waiting; nothing happens when there is no thread.
    void SignalStop();

    // 0 after Start; what the steps last set with SetExitCode.
    std::int32_t ExitCode() const;
    const std::string& Name() const { return name_; }
    // The QThread that runs the body when Start chose one, else null. Valid until the next
    // Start or Stop.
    QThread* QtThread() const;

protected:
    // Start step, on the new thread. The base returns true.
    virtual bool Begin(std::uint32_t parameter);
    // Work step; returning false ends the loop. The base returns false.
    virtual bool DoWork(std::uint32_t parameter);
    // End step: runs after the loop, also when Begin returned false; skipped when a step threw
    // or the thread was given up by Stop. The base does nothing.
    virtual void End(std::uint32_t parameter);

    // The stop event of the current run. Called on the worker thread, it is always the event of
    // that thread's own run. Stays valid while this object lives.
    ManualResetEvent& StopEvent() const;
    // The same event, owned jointly with the caller: safe to keep after this object is gone.
    std::shared_ptr<ManualResetEvent> SharedStopEvent() const;
    void SetExitCode(std::int32_t code);

private:
    struct Run;  // what one thread's body shares with this object

    // The thread's body. It reaches the object only to call a step, and never after the run
    // was abandoned; everything else it touches is in `run`.
    static void RunBody(WorkerThread* self, std::shared_ptr<Run> run);
    bool HasThread() const;
    void Collect();                          // joins a finished thread, forgets the handle
    void Abandon(std::uint32_t timeoutMs);   // detaches a thread that would not stop
    std::shared_ptr<Run> CurrentRun() const;

    const std::string name_;
    const AbandonedReport report_;

    mutable std::mutex mutex_;       // guards run_ (steps read it, Start replaces it)
    std::shared_ptr<Run> run_;       // never null
    std::thread thread_;             // plain thread, or
    std::unique_ptr<QThread> qthread_;

    static thread_local std::shared_ptr<Run> bodyRun_;  // on a worker thread: the run it serves
};

}  // namespace stillwave
