#include "capture/GrabRelay.h"

#include <QMetaObject>

#include <utility>

namespace stillwave {

GrabRelay::GrabRelay(QObject* context, std::function<bool()> grab)
    : shared_(std::make_shared<Shared>()),
      receiver_(new GrabRelayReceiver(context, shared_, std::move(grab)))
{
}

bool GrabRelay::RequestAndWait()
{
    return RequestAndWait(shared_, receiver_);
}

bool GrabRelay::RequestAndWait(const std::shared_ptr<Shared>& shared, QObject* receiver)
{
    std::unique_lock lock(shared->mutex);
    if (shared->cancelled)
        return false;
    const std::uint64_t ticket = ++shared->requested;
    // Posted under the lock: Cancel takes the same lock, so the receiver is alive while the
    // request is posted.
    QMetaObject::invokeMethod(receiver, "Serve", Qt::QueuedConnection);
    shared->changed.wait(lock, [&] { return shared->cancelled || shared->finished >= ticket; });
    return !shared->cancelled && shared->lastResult;
}

void GrabRelay::Cancel()
{
    std::lock_guard lock(shared_->mutex);
    shared_->cancelled = true;
    shared_->changed.notify_all();
}

void GrabRelay::Resume()
{
    std::lock_guard lock(shared_->mutex);
    shared_->cancelled = false;
}

std::function<bool()> GrabRelay::WorkerCall() const
{
    return [shared = shared_, receiver = receiver_] { return RequestAndWait(shared, receiver); };
}

GrabRelayReceiver::GrabRelayReceiver(QObject* parent, std::shared_ptr<GrabRelay::Shared> shared,
                                     std::function<bool()> grab)
    : QObject(parent), shared_(std::move(shared)), grab_(std::move(grab))
{
}

void GrabRelayReceiver::Serve()
{
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(shared_->mutex);
        ticket = shared_->requested;
        if (shared_->cancelled || shared_->finished >= ticket)
            return;  // nobody waits for it any more, or an earlier request already served it
    }
    const bool result = grab_();
    std::lock_guard lock(shared_->mutex);
    shared_->lastResult = result;
    shared_->finished = ticket;
    shared_->changed.notify_all();
}

}  // namespace stillwave
