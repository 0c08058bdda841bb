#pragma once

#include <netinet/in.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "net/AsyncSocket.h"
#include "support/Waiting.h"

namespace stillwave::test {

// Waits on a condition that other threads change, always with a bound so no test can hang.
class Signal {
public:
    template <typename Predicate>
    bool WaitFor(Predicate ready, int timeoutMs = 5000)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    }
    // Notifies under the lock, so a waiter that returns (and may destroy this) only does so
    // once the notifying thread is done with it.
    template <typename Change>
    void Update(Change change)
    {
        std::lock_guard lock(mutex_);
        change();
        changed_.notify_all();
    }
    std::mutex& Mutex() { return mutex_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
};

// An AsyncSocket that records each handler call (event bit, error code, thread) and can run an
// action inside a handler.
class ProbeSocket : public AsyncSocket {
public:
    struct Call {
        std::uint32_t bit;
        std::int32_t error;
        std::thread::id thread;
    };

    ProbeSocket() { SetEventMask(socket_event::ClientMask); }
    ~ProbeSocket() override { Shutdown(); }

    bool WaitForCount(std::uint32_t bit, int count, int timeoutMs = 5000);
    int Count(std::uint32_t bit);
    std::vector<Call> Calls();

    // An action run inside OnRead, on the notification thread.
    void SetOnRead(std::function<void(ProbeSocket&)> action);

protected:
    int OnRead(std::int32_t error) override;
    int OnWrite(std::int32_t error) override { return Record(socket_event::Write, error); }
    int OnAccept(std::int32_t error) override { return Record(socket_event::Accept, error); }
    int OnConnect(std::int32_t error) override { return Record(socket_event::Connect, error); }
    int OnClose(std::int32_t error) override { return Record(socket_event::Close, error); }

private:
    int Record(std::uint32_t bit, std::int32_t error);

    Signal signal_;
    std::vector<Call> calls_;
    std::function<void(ProbeSocket&)> onRead_;
};

// Records the messages a socket sends or posts to its window.
class FakeSocketWindow : public SocketWindow {
public:
    struct Message {
        std::uint32_t message;
        std::uint32_t events;
        bool posted;
    };
    void SendSocketMessage(std::uint32_t message, std::uint32_t events,
                           const std::int32_t*) override;
    void PostSocketMessage(std::uint32_t message, std::uint32_t events) override;
    bool WaitForPosted(int timeoutMs = 5000);
    std::vector<Message> Messages();

private:
    Signal signal_;
    std::vector<Message> messages_;
};

// A plain blocking listener on 127.0.0.1 that a test uses as the far end of a connection.
class PlainListener {
public:
    PlainListener();
    ~PlainListener();
    PlainListener(const PlainListener&) = delete;
    PlainListener& operator=(const PlainListener&) = delete;

    std::uint16_t Port() const { return port_; }
    sockaddr_in Address() const;
    // The next connection's descriptor, or -1 after `timeoutMs`.
    int AcceptPeer(int timeoutMs = 5000);

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// A port on 127.0.0.1 that nothing listens on (bound, then released).
std::uint16_t UnusedPort();
// A blocking connection to 127.0.0.1:port, or -1.
int ConnectPlain(std::uint16_t port);
// Reads from a blocking descriptor until `size` bytes or end of data, bounded by `timeoutMs`.
std::string ReadPeer(int fd, std::size_t size, int timeoutMs = 5000);

}  // namespace stillwave::test
