#pragma once

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace stillwave {

// Runs a grab on the user-interface thread for a worker thread and waits for it, like a blocking
// call across threads, but one that gives up when the relay is cancelled. The owner cancels
// before it stops the worker, so the user-interface thread never waits for a worker that is
// itself waiting for the user-interface thread.
class GrabRelay {
public:
    // `context` lives on the user-interface thread; the relay's receiver is its child and dies
    // with it, taking requests still queued with it.
    GrabRelay(QObject* context, std::function<bool()> grab);

    // Worker side: true when the grab ran and succeeded.
    bool RequestAndWait();
    // User-interface side: wakes a waiting worker and refuses further requests until Resume.
    void Cancel();
    void Resume();

    // A callable for the worker. The receiver is touched only while the relay is not cancelled,
    // and the owner cancels for good before the receiver goes, so a worker that outlives its
    // owner just gets false.
    std::function<bool()> WorkerCall() const;

    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        bool cancelled = false;
        std::uint64_t requested = 0;
        std::uint64_t finished = 0;
        bool lastResult = false;
    };

private:
    static bool RequestAndWait(const std::shared_ptr<Shared>& shared, QObject* receiver);

    std::shared_ptr<Shared> shared_;
    QObject* receiver_;
};

// Serves queued grab requests on the user-interface thread. The request carries no data (the
// ticket lives in the shared block, read under its lock), so nothing but the lock passes between
// the threads.
class GrabRelayReceiver : public QObject {
    Q_OBJECT
public:
    GrabRelayReceiver(QObject* parent, std::shared_ptr<GrabRelay::Shared> shared,
                      std::function<bool()> grab);

    Q_INVOKABLE void Serve();

private:
    std::shared_ptr<GrabRelay::Shared> shared_;
    std::function<bool()> grab_;
};

}  // namespace stillwave
