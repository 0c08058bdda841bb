/*
 * Keeps the owner's side of a non-blocking TCP socket: opening, connecting, accepting,
 * transferring and closing, while a notification thread waits for events on the same handle. Both
 * sides share the atomic handle and state, plus a monitor whose armed flags tell the thread which
 * events to report again. Data calls go straight to the system, or through the TLS channel once
 * one is set. Failing calls return false after recording a per-thread code. A handle is normally
 * installed by Create or Accept and taken out by CloseAndStop, which stops the thread before it
 * closes the descriptor.
 */
#include "net/AsyncSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "net/DottedAddress.h"
#include "net/SocketErrors.h"
#include "net/SocketMonitor.h"
#include "net/TlsChannel.h"

namespace stillwave {
namespace {

constexpr std::uint32_t kDefaultStopMs = 3000;
constexpr int kFinishSliceMs = 50;  // how often a finishing connection looks at its deadline

// Returns false so that a caller can record the code and leave in one statement, also as the right
// side of an `||`.
bool FailWith(std::int32_t code)
{
    SetLastSocketError(code);
    return false;
}

// Looks a host name up (IPv4 only). glibc's lookup also takes the numeric forms ("10.1") that the
// dotted-address test leaves to it.
bool LookUpHost(const std::string& name, HostEntry* entry)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // One socket type keeps the lookup from listing the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* list = nullptr;
    const int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &list);
    if (rc != 0)
        return FailWith(socket_error::FromAddrInfo(rc));
    // The canonical name can differ from the one asked for, for instance when that was an alias;
    // without one the asked name is kept.
    entry->name = list->ai_canonname ? list->ai_canonname : name;
    entry->addresses.clear();
    for (const addrinfo* item = list; item; item = item->ai_next) {
        if (item->ai_family != AF_INET || item->ai_addrlen < sizeof(sockaddr_in))
            continue;
        std::uint32_t address;
        std::memcpy(&address, &reinterpret_cast<const sockaddr_in*>(item->ai_addr)->sin_addr,
                    sizeof address);
        // Repeated addresses are dropped and the system's order is kept: A, B, A becomes A, B. The
        // order matters because Connect takes the first.
        bool seen = false;
        for (std::uint32_t known : entry->addresses)
            seen = seen || known == address;
        if (!seen)
            entry->addresses.push_back(address);
    }
    ::freeaddrinfo(list);
    // A lookup can succeed and still leave no usable IPv4 address; that counts as a failure too.
    return !entry->addresses.empty() || FailWith(11004);
}

bool EndpointOf(int fd, bool peer, sockaddr_in* name)
{
    *name = sockaddr_in{};
    socklen_t length = sizeof *name;
    const int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(name), &length)
                        : ::getsockname(fd, reinterpret_cast<sockaddr*>(name), &length);
    if (rc != 0)
        return FailWithErrno(errno);
    return name->sin_family == AF_INET || FailWith(10047);
}

// A null `address` is allowed: the call then only tells whether the socket has such an end.
bool AddressOf(int fd, bool peer, std::uint32_t* address)
{
    sockaddr_in name;
    if (!EndpointOf(fd, peer, &name))
        return false;
    if (address)
        *address = name.sin_addr.s_addr;
    return true;
}

}  // namespace

AsyncSocket::AsyncSocket() = default;

AsyncSocket::~AsyncSocket()
{
    // For a derived class this is a second call after the one in its own destructor; it then finds
    // the handle already -1 and has nothing to close.
    Shutdown(kDefaultStopMs);
}

bool AsyncSocket::Create(int family, int type, int protocol)
{
    // A zero wait rules out the graceful path, so an old connection is dropped, not finished,
    // before the new handle exists.
    Close(true, 0);
    const int fd = ::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
    if (fd < 0)
        return FailWithErrno(errno);
    if (type == SOCK_STREAM) {
        // Both protocols are command and reply; waiting to fill segments only adds latency
        // (about 40 ms per message where a last short piece waits for an acknowledgement).
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    InstallHandle(fd, SocketState::Open);
    // With no event mask set at this point, no thread is started here, so the mask belongs before
    // Create.
    if (eventMask_ != 0)
        StartMonitoring();
    return HasHandle();
}

// Handle, generation and state change under one lock, so code holding it sees them in step. The
// previous descriptor is closed after the lock is released.
void AsyncSocket::InstallHandle(int fd, SocketState state)
{
    int previous;
    {
        std::lock_guard lock(mutex_);
        previous = handle_.exchange(fd);
        ++generation_;
        state_ = state;
    }
    DropTls();  // TLS belongs to one connection
    if (previous >= 0)
        ::close(previous);
}

bool AsyncSocket::Close(bool wait, std::uint32_t timeMs)
{
    // The exchange marks the socket as closing and yields the old state in one step; only a
    // connection that was up is worth ending gracefully.
    const SocketState previous = state_.exchange(SocketState::Closing);
    const std::shared_ptr<Monitor> monitor = CurrentMonitor();
    const bool threadRuns = monitor && !monitor->done.IsSet();
    // Close(true, 0) means drop it now. Close(false, 0) is still graceful, because the time counts
    // only when the caller waits.
    const bool graceful = !(wait && timeMs == 0) && previous == SocketState::Connected;
    // This flush has its own limit of 3000 ms, whatever `timeMs` says, and closing goes ahead even
    // if it fails.
    if (graceful && !threadRuns && TlsOn())
        FinishTls(handle_, kDefaultStopMs, {});  // an accepted connection: no thread to do it
    if (!graceful || !threadRuns)
        return CloseAndStop(timeMs);
    // Graceful: the notification thread shuts the sending side down, reports the close and
    // closes the handle.
    if (!wait) {
        // The request is set before the wake-up, so the woken thread finds it.
        monitor->closeRequest = true;
        monitor->Wake();
        return true;
    }
    if (IsMonitorThread(monitor.get())) {
        CloseAndStop(0);  // a handler cannot wait for its own thread; it ends on return
        return true;
    }
    monitor->closeRequest = true;
    monitor->Wake();
    // If the thread has not finished in time, the close is forced. StopThread follows in both
    // cases.
    if (!monitor->done.Wait(timeMs))
        CloseAndStop(timeMs);
    StopThread(kDefaultStopMs);
    return true;
}

void AsyncSocket::Shutdown(std::uint32_t timeMs)
{
    CloseAndStop(timeMs);
    std::vector<Retired> busy;
    {
        // The list is emptied under the lock and the threads are let go outside it. Destroying a
        // std::thread that is neither joined nor detached would end the program.
        std::lock_guard lock(mutex_);
        busy.swap(retired_);
    }
    // Still busy after the wait (or this is the thread itself): it ends on its own, touching only
    // its monitor once it sees the stop flag.
    for (auto& entry : busy)
        entry.second.detach();
}

// The handle is shut down at once (which also ends a wait on it) but closed only once the
// notification thread has stopped, so the thread never uses a descriptor number that may
// already belong to another file.
bool AsyncSocket::CloseAndStop(std::uint32_t timeMs)
{
    SignalStop();
    int fd;
    {
        std::lock_guard lock(mutex_);
        // The exchange hands the descriptor to one caller only: a second close running at the same
        // time gets -1 and cannot close the number twice.
        fd = handle_.exchange(-1);
        state_ = SocketState::Closed;
    }
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
    StopThread(timeMs);
    // A failed close is reported, but the socket is already Closed and without a handle, so there
    // is nothing to retry.
    if (fd >= 0 && ::close(fd) != 0)
        return FailWithErrno(errno);
    return true;
}

// Works in three steps: flush TLS, end our sending side, then read and drop until the peer ends.
// The caller still has to call Close afterwards.
bool AsyncSocket::FinishConnection(std::uint32_t timeMs, const std::function<bool()>& abandoned)
{
    const int fd = handle_;
    if (fd < 0)
        return FailWith(socket_error::NotSocket);
    // On the notification thread a stop (Close, Shutdown) ends the wait at once, so whoever stops
    // the thread finds it gone within its time and closes the handle only then.
    const std::shared_ptr<Monitor> monitor = CurrentMonitor();
    // Stays null unless the caller is the notification thread itself; other callers can stop the
    // wait only through `abandoned` or the deadline.
    const Monitor* own = monitor && IsMonitorThread(monitor.get()) ? monitor.get() : nullptr;
    const auto givenUp = [&] { return (own && own->stop) || (abandoned && abandoned()); };
    using Clock = std::chrono::steady_clock;
    // Taken before the TLS flush, so both steps share one limit: with 3000 ms, a flush of 1000 ms
    // leaves 2000 for the peer.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeMs);
    if (TlsOn() && !FinishTls(fd, timeMs, givenUp))
        return false;
    // Only the sending side ends here; receiving must stay open to see the peer's end.
    if (::shutdown(fd, SHUT_WR) != 0)
        return FailWithErrno(errno);
    char sink[4096];
    for (;;) {
        // Reading comes before the deadline check, so an end that has already arrived counts even
        // when no time is left.
        const ssize_t got = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
        if (got == 0)
            return true;  // the peer's end: it has read everything before ours
        if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return FailWithErrno(errno);
        // Checked after dropped data as well as after an empty read, so a peer that keeps sending
        // cannot stretch the wait.
        if (givenUp() || Clock::now() >= deadline)
            return FailWith(socket_error::TimedOut);
        if (got < 0) {
            // poll() skips an entry whose descriptor is negative, so off the notification thread
            // the second entry never reports and `own` is not used. The 50 ms slice bounds how
            // late the deadline or `abandoned` is noticed.
            pollfd entries[2] = {{fd, POLLIN, 0}, {own ? own->wakeFd : -1, POLLIN, 0}};
            if (::poll(entries, 2, kFinishSliceMs) > 0 && entries[1].revents)
                own->DrainWake();  // the thread ends with this handler: Close follows it
        }
    }
}

bool AsyncSocket::Listen(int backlog)
{
    const int fd = handle_;
    if (fd < 0)
        return FailWith(socket_error::NotSocket);
    if (backlog == 0)
        return FailWith(10022);
    if (::listen(fd, backlog) != 0)
        return FailWithErrno(errno);
    // The state is set before Watch tells the thread, so an event that follows at once finds the
    // socket listening.
    state_ = SocketState::Listening;
    Watch(static_cast<int>(WatchMode::Listening));
    return true;
}

bool AsyncSocket::Accept(AsyncSocket* target)
{
    if (!target)
        return FailWith(10014);
    const int fd = handle_;
    if (fd < 0)
        return FailWith(socket_error::NotSocket);
    const int accepted = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // Saved at once, because the wake-up below may overwrite errno.
    const int error = errno;
    // Accept events are armed again even when accept4 failed, otherwise no later connection would
    // be reported. Only the change from unarmed to armed needs a wake-up, and not on the thread
    // itself, which returns to its wait after the handler.
    if (const auto monitor = CurrentMonitor(); monitor && !monitor->acceptArmed.exchange(true)) {
        if (!IsMonitorThread(monitor.get()))
            monitor->Wake();
    }
    if (accepted < 0)
        return FailWithErrno(error);
    target->Close(true, 0);
    // No notification thread is started for the target here; its owner drives it with direct
    // calls.
    target->InstallHandle(accepted, SocketState::Connected);
    state_ = SocketState::Connected;
    return true;
}

// Three outcomes: true with a count above 0 is data; true with a count of 0 and WouldBlock as last
// error means nothing yet; false with code 0 is the peer's orderly end, and false with another
// code is a failure.
bool AsyncSocket::Receive(void* buffer, std::size_t size, std::size_t* received, int flags)
{
    if (received)
        *received = 0;
    const int fd = handle_;
    if (fd < 0)
        return FailWith(socket_error::NotSocket);
    if (TlsOn())
        return ReceiveTls(buffer, size, received);
    const ssize_t count = ::recv(fd, buffer, size, flags | MSG_DONTWAIT);
    const int error = errno;
    // Armed after the read: doing it earlier could report the very data this call is about to
    // take.
    if (const auto monitor = CurrentMonitor(); monitor && !monitor->readArmed.exchange(true)) {
        if (!IsMonitorThread(monitor.get()))
            monitor->Wake();
    }
    if (count > 0) {
        if (received)
            *received = static_cast<std::size_t>(count);
        return true;
    }
    if (count == 0)
        return FailWith(0);  // the peer closed the connection
    if (error == EAGAIN || error == EWOULDBLOCK) {
        SetLastSocketError(socket_error::WouldBlock);
        return true;
    }
    return FailWithErrno(error);
}

bool AsyncSocket::Send(const void* data, std::size_t length, std::size_t* sent, int flags)
{
    const int fd = handle_;
    if (fd < 0)
        return FailWith(socket_error::NotSocket);
    // Text sent this way stops at its first zero byte, so binary data needs its length. Null data
    // keeps length 0.
    if (length == 0 && data)
        length = std::strlen(static_cast<const char*>(data));
    if (TlsOn())
        return SendTls(fd, data, length, sent);
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // could end the process. A short count is a success: if 4096 of 10000 bytes are taken, the
    // caller sends the other 5904 later.
    const ssize_t count = ::send(fd, data, length, flags | MSG_NOSIGNAL | MSG_DONTWAIT);
    if (count >= 0) {
        if (sent)
            *sent = static_cast<std::size_t>(count);
        return true;
    }
    const int error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK) {
        // Only a full send buffer arms Write again. Unlike Receive, would-block returns false
        // here, and `sent` is left as it was.
        if (const auto monitor = CurrentMonitor(); monitor && !monitor->writeArmed.exchange(true)) {
            if (!IsMonitorThread(monitor.get()))
                monitor->Wake();
        }
        return FailWith(socket_error::WouldBlock);
    }
    if (sent)
        *sent = 0;
    return FailWithErrno(error);
}

bool AsyncSocket::BytesAvailable(std::uint32_t* count)
{
    const int fd = handle_;
    if (fd < 0)
        return FailWith(socket_error::NotSocket);
    if (TlsOn()) {
        std::lock_guard lock(tlsMutex_);
        // Counts decrypted bytes only, not what still waits in the system's buffer. The channel is
        // tested again under the lock, as it may have been dropped since TlsOn was asked.
        if (count)
            *count = tls_ ? static_cast<std::uint32_t>(tls_->Plain().size()) : 0;
        return true;
    }
    int available = 0;
    if (::ioctl(fd, FIONREAD, &available) != 0)
        return FailWithErrno(errno);
    if (count)
        *count = static_cast<std::uint32_t>(available);
    return true;
}

bool AsyncSocket::Connect(const sockaddr_in* address, std::size_t length)
{
    // A graceful close still pending belongs to the old connection: start afresh.
    if (!HasHandle() || State() == SocketState::Closing) {
        if (!Create(AF_INET, SOCK_STREAM, 0))
            return false;
    }
    // Without an address the one left by the last Connect by host name is used, which makes a
    // plain Connect() a reconnection. An address passed in directly is not remembered.
    const sockaddr_in target = address ? *address : remote_;
    if (length == 0)
        length = sizeof(sockaddr_in);
    if (length > sizeof(sockaddr_in))
        return FailWith(10014);
    // Set before the call, so that the state is not Open while the attempt is under way.
    state_ = SocketState::Connecting;
    const int rc = ::connect(handle_, reinterpret_cast<const sockaddr*>(&target),
                             static_cast<socklen_t>(length));
    const int error = errno;
    if (rc == 0) {
        state_ = SocketState::Connected;
    } else if (error != EINPROGRESS && error != EINTR) {
        // Back to Open with the handle kept, so the next Connect reuses it. EINTR is not a
        // failure: the attempt goes on in the background.
        state_ = SocketState::Open;
        return FailWithErrno(error);
    }
    // Even an immediate success is reported as a Connect event, as the clients expect one.
    Watch(static_cast<int>(WatchMode::Connecting));
    // True means connected or still trying; LastError tells which, 0 or WouldBlock. It is set last
    // so that nothing done in Watch can replace it.
    SetLastSocketError(rc == 0 ? 0 : socket_error::WouldBlock);
    return true;
}

bool AsyncSocket::Connect(std::string_view host, std::uint16_t port)
{
    std::uint16_t portInText = 0;  // the caller's port wins over one written in the text
    if (!Resolve(host, &portInText))
        return false;
    const HostEntry resolved = ResolvedHost();
    if (resolved.addresses.empty())
        return FailWith(11004);
    // Only the first address is tried. It is already in network order, so just the port is
    // converted.
    remote_ = sockaddr_in{};
    remote_.sin_family = AF_INET;
    remote_.sin_port = htons(port);
    remote_.sin_addr.s_addr = resolved.addresses.front();
    return Connect(&remote_, sizeof remote_);
}

bool AsyncSocket::Bind(std::uint16_t port, std::uint32_t address)
{
    const int fd = handle_;
    if (fd < 0)
        return FailWith(socket_error::NotSocket);
    // Lets a listening port be bound again while connections accepted on it linger in TIME_WAIT.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    // Taken as given, since the caller passes network order; only the port needs htons.
    local.sin_addr.s_addr = address;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        return FailWithErrno(errno);
    return true;
}

bool AsyncSocket::LocalAddress(std::uint32_t* address) const
{
    const int fd = handle_;
    return fd >= 0 ? AddressOf(fd, false, address) : FailWith(socket_error::NotSocket);
}

bool AsyncSocket::LocalPort(std::uint16_t* port) const
{
    const int fd = handle_;
    sockaddr_in name;
    if (fd < 0)
        return FailWith(socket_error::NotSocket);
    if (!EndpointOf(fd, false, &name))
        return false;
    // In host order. After a Bind to port 0 this is how to learn which port the system picked.
    if (port)
        *port = ntohs(name.sin_port);
    return true;
}

bool AsyncSocket::PeerAddress(std::uint32_t* address) const
{
    const int fd = handle_;
    return fd >= 0 ? AddressOf(fd, true, address) : FailWith(socket_error::NotSocket);
}

bool AsyncSocket::Resolve(std::string_view host, std::uint16_t* port, HostEntry* entry)
{
    if (host.empty())
        return FailWith(socket_error::HostNotFound);
    std::uint32_t address = 0;
    std::uint16_t portInText = 0;
    if (ParseDottedAddress(host, &address, &portInText)) {
        // Written only when the text names a port: ":8080" gives 8080, and without one `*port`
        // keeps its value. Callers therefore start it at 0, as Connect does.
        if (portInText != 0 && port)
            *port = portInText;
        const HostEntry dotted{std::string(), {address}};
        if (entry)
            *entry = dotted;
        std::lock_guard lock(mutex_);
        host_ = dotted;
        return true;
    }
    HostEntry found;
    // The lookup can block for long, so it runs without the lock. If it fails, the stored host
    // stays as it was.
    if (!LookUpHost(std::string(host), &found))
        return false;
    if (entry) {
        *entry = std::move(found);
    } else {
        std::lock_guard lock(mutex_);
        host_ = std::move(found);
    }
    return true;
}

HostEntry AsyncSocket::ResolvedHost() const
{
    std::lock_guard lock(mutex_);
    return host_;
}

void AsyncSocket::SetCallback(SocketCallback callback, void* user)
{
    // Function and user pointer change together, so Notify cannot pair a new callback with the old
    // pointer.
    std::lock_guard lock(mutex_);
    callback_ = callback;
    user_ = user;
}

void AsyncSocket::SetWindow(SocketWindow* window, std::uint32_t message)
{
    std::lock_guard lock(mutex_);
    window_ = window;
    message_ = message;
}

void AsyncSocket::Notify(std::uint32_t events, const std::int32_t* errors)
{
    SocketWindow* window;
    std::uint32_t message;
    SocketCallback callback;
    void* user;
    {
        // The targets are copied and called without the lock, because a callback may call Close or
        // SetCallback, which take this non-recursive mutex. A target replaced meanwhile can
        // therefore still get this one notification.
        std::lock_guard lock(mutex_);
        window = window_;
        message = message_;
        callback = callback_;
        user = user_;
    }
    // The window comes first, then the callback; with both set, both are told.
    if (window)
        window->SendSocketMessage(message, events, errors);
    if (callback)
        callback(this, user, events, errors);
}

// The default handlers do nothing, so a derived class overrides only those it needs, and a plain
// AsyncSocket can work through its window or callback alone.
int AsyncSocket::OnRead(std::int32_t) { return 0; }
int AsyncSocket::OnWrite(std::int32_t) { return 0; }
int AsyncSocket::OnOutOfBand(std::int32_t) { return 0; }
int AsyncSocket::OnAccept(std::int32_t) { return 0; }
int AsyncSocket::OnConnect(std::int32_t) { return 0; }
int AsyncSocket::OnClose(std::int32_t) { return 0; }
int AsyncSocket::OnQos(std::int32_t) { return 0; }
int AsyncSocket::OnGroupQos(std::int32_t) { return 0; }
int AsyncSocket::OnTimer() { return 0; }

}  // namespace stillwave
