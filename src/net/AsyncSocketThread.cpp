// The notification thread of AsyncSocket: waits in poll() on the handle and a wake-up eventfd,
// turns readiness into the classic network events and runs the handlers.
#include "net/AsyncSocket.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <system_error>

#include "net/SocketErrors.h"
#include "net/SocketMonitor.h"

namespace stillwave {
namespace {

constexpr std::uint32_t kStopSliceMs = 30;  // one more slice after the caller's time-out
constexpr std::uint32_t kDefaultStopMs = 3000;

thread_local const void* tMonitor = nullptr;

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int PendingError(int fd)
{
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

// The handler order of one notification, with each event's error slot.
struct EventSlot {
    std::uint32_t bit;
    std::size_t slot;
};
constexpr EventSlot kDispatchOrder[] = {
    {socket_event::Read, 0},    {socket_event::Write, 1}, {socket_event::OutOfBand, 2},
    {socket_event::Accept, 3},  {socket_event::Connect, 4}, {socket_event::Close, 5},
    {socket_event::Qos, 6},     {socket_event::GroupQos, 7},
};

}  // namespace

bool IsMonitorThread(const void* monitor)
{
    return monitor && tMonitor == monitor;
}

void SetMonitorThread(const void* monitor)
{
    tMonitor = monitor;
}

AsyncSocket::Monitor::Monitor(int handle, std::uint64_t handleGeneration, std::uint32_t eventMask)
    : fd(handle), generation(handleGeneration), mask(eventMask),
      wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

AsyncSocket::Monitor::~Monitor()
{
    if (wakeFd >= 0)
        ::close(wakeFd);
}

void AsyncSocket::Monitor::Wake() const
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
}

void AsyncSocket::Monitor::DrainWake() const
{
    std::uint64_t count;
    [[maybe_unused]] const ssize_t got = ::read(wakeFd, &count, sizeof count);
}

std::shared_ptr<AsyncSocket::Monitor> AsyncSocket::CurrentMonitor() const
{
    std::lock_guard lock(mutex_);
    return monitor_;
}

bool AsyncSocket::StartMonitoring()
{
    StopThread(kDefaultStopMs);
    std::lock_guard lock(mutex_);
    auto monitor = std::make_shared<Monitor>(handle_.load(), generation_, eventMask_);
    if (!monitor->Valid())
        return FailWithErrno(errno);
    try {
        thread_ = std::thread(&AsyncSocket::ThreadLoop, this, monitor);
    } catch (const std::system_error&) {
        SetLastSocketError(10067);
        return false;
    }
    monitor_ = std::move(monitor);
    return true;
}

void AsyncSocket::SignalStop()
{
    if (const auto monitor = CurrentMonitor()) {
        monitor->stop = true;
        monitor->Wake();
    }
}

void AsyncSocket::StopThread(std::uint32_t timeMs)
{
    std::vector<Retired> pending;
    {
        std::lock_guard lock(mutex_);
        if (monitor_) {
            monitor_->stop = true;
            monitor_->Wake();
            retired_.emplace_back(std::move(monitor_), std::move(thread_));
            monitor_.reset();
        }
        pending.swap(retired_);
    }
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(std::uint64_t{timeMs} + kStopSliceMs);
    std::vector<Retired> busy;
    for (auto& entry : pending) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const auto leftMs = static_cast<std::uint32_t>(std::max<std::int64_t>(left.count(), 0));
        // A thread never waits for itself; one still busy stays here for a later collection.
        if (IsMonitorThread(entry.first.get()) || !entry.first->done.Wait(leftMs)) {
            busy.push_back(std::move(entry));
            continue;
        }
        if (entry.second.joinable())
            entry.second.join();
    }
    std::lock_guard lock(mutex_);
    for (auto& entry : busy)
        retired_.push_back(std::move(entry));
}

void AsyncSocket::Watch(int mode)
{
    if (const auto monitor = CurrentMonitor()) {
        monitor->watch = static_cast<WatchMode>(mode);
        monitor->Wake();
    }
}

void AsyncSocket::ThreadLoop(std::shared_ptr<Monitor> monitor)
{
    Monitor& m = *monitor;
    SetMonitorThread(&m);
    while (!m.stop) {
        pollfd fds[2] = {{m.wakeFd, POLLIN, 0}, {-1, 0, 0}};
        const WatchMode mode = m.watch;
        if (mode == WatchMode::Connecting) {
            fds[1] = {m.fd, POLLOUT, 0};
        } else if (mode == WatchMode::Listening && (m.mask & socket_event::Accept) &&
                   m.acceptArmed) {
            fds[1] = {m.fd, POLLIN, 0};
        } else if (mode == WatchMode::Stream && TlsOn()) {
            // Nothing wanted: the handle is left out, so a hang-up already taken in cannot spin.
            const short wanted = TlsPollEvents();
            fds[1] = {wanted ? m.fd : -1, wanted, 0};
        } else if (mode == WatchMode::Stream) {
            short wanted = 0;
            if ((m.mask & (socket_event::Read | socket_event::Close)) && m.readArmed)
                wanted |= POLLIN;
            if ((m.mask & socket_event::Write) && m.writeArmed)
                wanted |= POLLOUT;
            if (m.mask & socket_event::Close)
                wanted |= POLLRDHUP;
            fds[1] = {m.fd, wanted, 0};  // hang-ups and errors are reported even with none
        }
        // TLS may hold decrypted data or a close to report with nothing new on the handle.
        const bool tlsReady = mode == WatchMode::Stream && TlsOn() && TlsReportable(m);
        const int ready = ::poll(fds, 2, tlsReady ? 0 : PollTimeoutMs());
        if (ready < 0 && errno != EINTR)
            break;
        if (fds[0].revents)
            m.DrainWake();
        if (m.stop)
            break;
        if (m.closeRequest.exchange(false)) {
            FinishGracefulClose(m);
            break;
        }
        NetworkEvents events;
        const short revents = ready > 0 && fds[1].fd >= 0 ? fds[1].revents : 0;
        if ((revents || tlsReady) && CollectEvents(m, revents, &events))
            Dispatch(m, events);
        // After the events: a reply that came in together with the due time still counts.
        if (!m.stop)
            FireTimerIfDue();
    }
    SetMonitorThread(nullptr);
    m.done.Set();
}

bool AsyncSocket::CollectEvents(Monitor& m, short revents, NetworkEvents* events)
{
    std::uint32_t bits = 0;
    const WatchMode mode = m.watch;
    if (mode == WatchMode::Connecting) {
        if (revents & (POLLOUT | POLLERR | POLLHUP)) {
            const int error = PendingError(m.fd);
            bits |= socket_event::Connect;
            events->errors[4] = socket_error::FromErrno(error);
            if (error == 0) {
                m.watch = WatchMode::Stream;
                // Over TLS, Write waits for the handshake.
                if (!BeginTlsOnConnect(m.fd) && m.writeArmed.exchange(false))
                    bits |= socket_event::Write;
            } else {
                m.watch = WatchMode::Finished;
            }
        }
    } else if (mode == WatchMode::Listening) {
        if ((revents & POLLIN) && m.acceptArmed.exchange(false))
            bits |= socket_event::Accept;
        else if (revents & (POLLERR | POLLHUP))
            m.watch = WatchMode::Finished;
    } else if (mode == WatchMode::Stream && TlsOn()) {
        return CollectTlsEvents(m, revents, events);
    } else if (mode == WatchMode::Stream) {
        bool closed = false;
        if ((revents & POLLOUT) && m.writeArmed.exchange(false))
            bits |= socket_event::Write;
        if ((revents & POLLIN) && m.readArmed) {
            // Data waiting means Read; readable with nothing to read means the peer is gone.
            int available = 0;
            char probe;
            ::ioctl(m.fd, FIONREAD, &available);
            const ssize_t peeked =
                available > 0 ? 1 : ::recv(m.fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
            if (peeked > 0) {
                m.readArmed = false;
                bits |= socket_event::Read;
            } else if (peeked == 0) {
                closed = true;
            } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                closed = true;
                events->errors[5] = socket_error::FromErrno(errno);
            }
        }
        // A hang-up is reported once the data reported with it had its chance to be read, or at
        // once when the owner does not read (so the level-triggered wait cannot spin).
        if (!closed && !(bits & socket_event::Read) &&
            (revents & (POLLRDHUP | POLLHUP | POLLERR))) {
            closed = true;
            events->errors[5] = socket_error::FromErrno(PendingError(m.fd));
        }
        if (closed) {
            m.watch = WatchMode::Finished;
            bits |= socket_event::Close;
        }
    }
    if (revents & POLLNVAL)
        m.watch = WatchMode::Finished;
    events->events = bits & m.mask;
    return events->events != 0;
}

void AsyncSocket::Dispatch(Monitor& m, const NetworkEvents& events)
{
    lastEvents_ = events;
    for (const auto& entry : kDispatchOrder) {
        if (!(events.events & entry.bit))
            continue;
        if (m.stop)
            return;  // a handler closed the socket: the rest would act on a closed handle
        const std::int32_t error = events.errors[entry.slot];
        UpdateState(entry.bit, error);
        CallHandler(entry.bit, error);
    }
    if (!m.stop)
        Notify(events.events, lastEvents_.errors.data());
}

void AsyncSocket::UpdateState(std::uint32_t bit, std::int32_t error)
{
    SocketState next;
    if (bit == socket_event::Connect)
        next = error != 0 ? SocketState::ConnectFailed : SocketState::Connected;
    else if (bit == socket_event::Close)
        next = SocketState::Open;
    else if (bit == socket_event::Qos || bit == socket_event::GroupQos)
        return;
    else
        next = SocketState::Connected;
    // A close already asked for keeps its state, so a second Close still takes the quick path.
    SocketState current = state_.load();
    while (current != SocketState::Closing && current != SocketState::Closed &&
           !state_.compare_exchange_weak(current, next)) {
    }
}

int AsyncSocket::CallHandler(std::uint32_t bit, std::int32_t error)
{
    switch (bit) {
    case socket_event::Read: return OnRead(error);
    case socket_event::Write: return OnWrite(error);
    case socket_event::OutOfBand: return OnOutOfBand(error);
    case socket_event::Accept: return OnAccept(error);
    case socket_event::Connect: return OnConnect(error);
    case socket_event::Close: return OnClose(error);
    case socket_event::Qos: return OnQos(error);
    default: return OnGroupQos(error);
    }
}

void AsyncSocket::SetTimer(std::uint32_t timeMs)
{
    const std::int64_t due = std::max<std::int64_t>(NowNs() + std::int64_t{timeMs} * 1000000, 1);
    const std::int64_t before = timerDueNs_.exchange(due);
    // A later due time needs no wake-up: the thread finds it when its shorter wait ends. An
    // earlier one must shorten a wait already begun (on the thread itself the next wait does).
    if (before != 0 && before <= due)
        return;
    if (const auto monitor = CurrentMonitor(); monitor && !IsMonitorThread(monitor.get()))
        monitor->Wake();
}

void AsyncSocket::CancelTimer()
{
    timerDueNs_ = 0;  // a wait bounded by it just comes back once for nothing
}

int AsyncSocket::PollTimeoutMs() const
{
    const std::int64_t due = timerDueNs_;
    if (due == 0)
        return -1;
    const std::int64_t left = due - NowNs();
    return left <= 0 ? 0 : static_cast<int>(std::min<std::int64_t>((left + 999999) / 1000000, INT_MAX));
}

void AsyncSocket::FireTimerIfDue()
{
    std::int64_t due = timerDueNs_;
    if (due == 0 || NowNs() < due)
        return;
    // Set again or cancelled meanwhile by another thread: that one wins.
    if (timerDueNs_.compare_exchange_strong(due, 0))
        OnTimer();
}

// A graceful close: our sending side ends (the peer receives everything sent so before its
// end-of-data), the close is reported and the handle closed. Data the peer may still send is not
// waited for: a zero-length receive, the classic probe for it, never reports any.
void AsyncSocket::FinishGracefulClose(Monitor& m)
{
    if (TlsOn())
        FinishTls(m.fd, kDefaultStopMs, [&m] { return m.stop.load(); });
    ::shutdown(m.fd, SHUT_WR);
    OnClose(0);
    PostClose();
    CloseHandleOf(m);
}

void AsyncSocket::CloseHandleOf(const Monitor& m)
{
    int fd = -1;
    {
        std::lock_guard lock(mutex_);
        if (generation_ == m.generation && handle_ == m.fd) {
            fd = handle_.exchange(-1);
            state_ = SocketState::Closed;
        }
    }
    if (fd >= 0)
        ::close(fd);
}

void AsyncSocket::PostClose()
{
    SocketWindow* window;
    std::uint32_t message;
    {
        std::lock_guard lock(mutex_);
        window = window_;
        message = message_;
    }
    if (window)
        window->PostSocketMessage(message, socket_event::Close);
}

}  // namespace stillwave
