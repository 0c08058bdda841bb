/*
 * Implements recording sockets and windows plus small blocking helpers for the far end of a
 * loopback connection. Handlers append to a vector through the Signal, which wakes threads blocked
 * in the WaitFor methods; getters return copies made under the same mutex. The plain helpers use
 * raw descriptors, and those returned by AcceptPeer and ConnectPlain belong to the caller, who
 * closes them.
 */
#include "net/SocketProbe.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace stillwave::test {

// Counts from the socket's creation, since calls are not cleared: to wait for a second Read, pass
// 2, not 1.
bool ProbeSocket::WaitForCount(std::uint32_t bit, int count, int timeoutMs)
{
    return signal_.WaitFor(
        [&] {
            int seen = 0;
            for (const auto& call : calls_)
                seen += call.bit == bit ? 1 : 0;
            return seen >= count;
        },
        timeoutMs);
}

int ProbeSocket::Count(std::uint32_t bit)
{
    std::lock_guard lock(signal_.Mutex());
    int seen = 0;
    for (const auto& call : calls_)
        seen += call.bit == bit ? 1 : 0;
    return seen;
}

std::vector<ProbeSocket::Call> ProbeSocket::Calls()
{
    std::lock_guard lock(signal_.Mutex());
    return calls_;
}

void ProbeSocket::SetOnRead(std::function<void(ProbeSocket&)> action)
{
    std::lock_guard lock(signal_.Mutex());
    onRead_ = std::move(action);
}

int ProbeSocket::OnRead(std::int32_t error)
{
    // Copied under the lock but run outside it: the mutex is not recursive, so an action calling
    // Count or Calls on this socket would otherwise deadlock.
    std::function<void(ProbeSocket&)> action;
    {
        std::lock_guard lock(signal_.Mutex());
        action = onRead_;
    }
    if (action)
        action(*this);
    // Recorded after the action, so a thread waiting for this Read wakes only once the action has
    // finished.
    return Record(socket_event::Read, error);
}

int ProbeSocket::Record(std::uint32_t bit, std::int32_t error)
{
    signal_.Update([&] { calls_.push_back({bit, error, std::this_thread::get_id()}); });
    return 0;
}

void FakeSocketWindow::SendSocketMessage(std::uint32_t message, std::uint32_t events,
                                         const std::int32_t*)
{
    signal_.Update([&] { messages_.push_back({message, events, false}); });
}

void FakeSocketWindow::PostSocketMessage(std::uint32_t message, std::uint32_t events)
{
    signal_.Update([&] { messages_.push_back({message, events, true}); });
}

bool FakeSocketWindow::WaitForPosted(int timeoutMs)
{
    return signal_.WaitFor(
        [&] {
            for (const auto& message : messages_) {
                if (message.posted)
                    return true;
            }
            return false;
        },
        timeoutMs);
}

std::vector<FakeSocketWindow::Message> FakeSocketWindow::Messages()
{
    std::lock_guard lock(signal_.Mutex());
    return messages_;
}

PlainListener::PlainListener()
{
    // The port in the address stays 0, which makes the kernel pick a free one; getsockname then
    // reads back the choice. If a step fails, Port() stays 0.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port_ = ntohs(address.sin_port);
}

PlainListener::~PlainListener()
{
    if (fd_ >= 0)
        ::close(fd_);
}

sockaddr_in PlainListener::Address() const
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int PlainListener::AcceptPeer(int timeoutMs)
{
    // poll puts the time limit on the otherwise blocking accept.
    pollfd fd{fd_, POLLIN, 0};
    if (::poll(&fd, 1, timeoutMs) <= 0)
        return -1;
    return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
}

std::uint16_t UnusedPort()
{
    PlainListener listener;
    // The port number is copied out before the listener's destructor closes the descriptor.
    return listener.Port();
}

int ConnectPlain(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

std::string ReadPeer(int fd, std::size_t size, int timeoutMs)
{
    std::string bytes;
    // One deadline covers the whole read, so a peer that trickles bytes cannot restart the timeout
    // with each piece.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (bytes.size() < size) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd poller{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&poller, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[4096];
        // Asks for no more than is still missing, leaving later bytes in the socket for the next
        // call. With size 5000, a full first read of 4096 leaves a limit of 904.
        const ssize_t got = ::recv(fd, buffer, std::min(sizeof buffer, size - bytes.size()), 0);
        if (got <= 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    // On timeout, error or end of data this is shorter than asked, so callers learn of it from the
    // length or content.
    return bytes;
}

}  // namespace stillwave::test
