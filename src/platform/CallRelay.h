#pragma once

#include <functional>
#include <memory>

#include <QObject>

namespace stillwave {

class CallRelay;

// Posts calls to a CallRelay from any thread. It may outlive its relay: once the relay is gone
// its posts are dropped, so a thread that cannot know when the relay goes can still use it.
class CallPoster {
public:
    CallPoster() = default;

    // Any thread. False when the relay is gone (the call is dropped).
    bool Post(std::function<void()> call) const;

private:
    friend class CallRelay;
    struct Inbox;
    explicit CallPoster(std::shared_ptr<Inbox> inbox);

    std::shared_ptr<Inbox> inbox_;
};

// Hands calls from any thread to the thread this object lives on, where they run one by one in
// the order posted. A call still waiting when the relay is destroyed is dropped, so a relay
// owned by (or a child of) what the calls touch never runs one after that is gone.
//
// Why not a functor given to QMetaObject::invokeMethod: the call object it makes is built on
// the posting thread and handed over inside Qt's event queue, whose locks ThreadSanitizer cannot
// see, so every such hand-over is reported as a race; and a thread that posts to an object being
// destroyed meanwhile posts to freed memory. Here the calls pass through our own mutex, which
// also orders every post against the destruction, and Qt only carries a bare "run what is
// waiting".
class CallRelay : public QObject {
    Q_OBJECT

public:
    explicit CallRelay(QObject* parent = nullptr);
    ~CallRelay() override;

    // Any thread.
    void Post(std::function<void()> call) const;
    CallPoster Poster() const;

private:
    Q_INVOKABLE void RunPending();

    CallPoster poster_;
};

}  // namespace stillwave
