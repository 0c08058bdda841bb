#include "platform/CallRelay.h"

#include <mutex>
#include <vector>

#include <QMetaObject>
#include <QPointer>

namespace stillwave {

struct CallPoster::Inbox {
    std::mutex mutex;
    CallRelay* relay = nullptr;  // null once the relay is being destroyed
    std::vector<std::function<void()>> pending;
};

CallPoster::CallPoster(std::shared_ptr<Inbox> inbox)
    : inbox_(std::move(inbox))
{
}

bool CallPoster::Post(std::function<void()> call) const
{
    if (!inbox_)
        return false;
    std::lock_guard lock(inbox_->mutex);
    if (inbox_->relay == nullptr)
        return false;
    const bool first = inbox_->pending.empty();
    inbox_->pending.push_back(std::move(call));
    // One queued run serves every call posted before it takes the list. Posted under the lock,
    // so the relay cannot be destroyed meanwhile.
    if (first)
        QMetaObject::invokeMethod(inbox_->relay, "RunPending", Qt::QueuedConnection);
    return true;
}

CallRelay::CallRelay(QObject* parent)
    : QObject(parent), poster_(std::make_shared<CallPoster::Inbox>())
{
    poster_.inbox_->relay = this;
}

CallRelay::~CallRelay()
{
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard lock(poster_.inbox_->mutex);
        poster_.inbox_->relay = nullptr;
        dropped.swap(poster_.inbox_->pending);
    }
}

void CallRelay::Post(std::function<void()> call) const
{
    poster_.Post(std::move(call));
}

CallPoster CallRelay::Poster() const
{
    return poster_;
}

void CallRelay::RunPending()
{
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard lock(poster_.inbox_->mutex);
        calls.swap(poster_.inbox_->pending);
    }
    // A call may destroy the relay; the ones after it are then dropped, as queued ones are.
    const QPointer<CallRelay> alive(this);
    for (const auto& call : calls) {
        if (!alive)
            return;
        call();
    }
}

}  // namespace stillwave
