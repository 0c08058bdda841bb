// TLS on AsyncSocket: the channel's ciphertext moves between its memory buffers and the handle
// on the notification thread (and on the sending thread, which flushes what it has just
// encrypted), and the owner sees plaintext and the classic events.
#include "net/AsyncSocket.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "net/SocketErrors.h"
#include "net/SocketMonitor.h"
#include "net/TlsChannel.h"

namespace stillwave {
namespace {

// Ciphertext read from the handle in one pass, so one busy connection cannot hold its thread.
constexpr std::size_t kReadPassBytes = 256 * 1024;
// Decrypted data held for an owner that has not read it: beyond it the handle is not read.
constexpr std::size_t kMaxPlainHeld = 256 * 1024;
// Ciphertext (and plaintext held for the handshake) waiting to go out: beyond it Send reports
// would-block, as a full socket does.
constexpr std::size_t kMaxOutgoing = 64 * 1024;
constexpr int kWaitSliceMs = 50;

bool Failed(const TlsChannel& channel)
{
    return channel.CurrentPhase() == TlsChannel::Phase::Failed;
}

bool Flowing(const TlsChannel& channel)
{
    const TlsChannel::Phase phase = channel.CurrentPhase();
    return phase == TlsChannel::Phase::Open || phase == TlsChannel::Phase::Ended;
}

}  // namespace

void AsyncSocket::SetTlsOnConnect(TlsSetup setup)
{
    std::lock_guard lock(tlsMutex_);
    tlsPlan_ = std::move(setup);
}

void AsyncSocket::ClearTls()
{
    std::lock_guard lock(tlsMutex_);
    tlsPlan_.reset();
}

void AsyncSocket::DropTls()
{
    std::lock_guard lock(tlsMutex_);
    tlsOn_ = false;
    tls_.reset();
    tlsEof_ = false;
}

void AsyncSocket::StartChannelLocked(int fd, TlsSetup setup)
{
    tls_ = std::make_unique<TlsChannel>(std::move(setup));
    tlsEof_ = false;
    tlsOn_ = true;
    tls_->Begin();
    std::int32_t ignored = 0;  // a handle that failed shows on the next pass
    FlushCipherLocked(fd, &ignored);
}

bool AsyncSocket::StartTls(TlsSetup setup)
{
    const int fd = handle_;
    if (fd < 0 || State() != SocketState::Connected) {
        SetLastSocketError(socket_error::NotConnected);
        return false;
    }
    {
        std::lock_guard lock(tlsMutex_);
        StartChannelLocked(fd, std::move(setup));
    }
    if (const auto monitor = CurrentMonitor(); monitor && !IsMonitorThread(monitor.get()))
        monitor->Wake();
    return true;
}

bool AsyncSocket::BeginTlsOnConnect(int fd)
{
    std::lock_guard lock(tlsMutex_);
    if (!tlsPlan_)
        return false;
    StartChannelLocked(fd, *tlsPlan_);
    return true;
}

bool AsyncSocket::HandshakeTls(std::uint32_t timeMs)
{
    const int fd = handle_;
    std::unique_lock lock(tlsMutex_);
    if (!tlsPlan_)
        return true;
    if (fd < 0)
        return false;
    StartChannelLocked(fd, *tlsPlan_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeMs);
    for (;;) {
        std::int32_t error = 0;
        FlushCipherLocked(fd, &error);
        if (tls_->CurrentPhase() == TlsChannel::Phase::Open)
            return true;
        if (error != 0 || tlsEof_)
            tls_->PeerHungUp();
        if (Failed(*tls_) || tls_->CurrentPhase() == TlsChannel::Phase::Ended ||
            std::chrono::steady_clock::now() >= deadline)
            break;
        pollfd entry{fd, static_cast<short>(POLLIN | (tls_->Outgoing().empty() ? 0 : POLLOUT)), 0};
        lock.unlock();
        const int ready = ::poll(&entry, 1, kWaitSliceMs);
        lock.lock();
        if (ready > 0 && (entry.revents & (POLLIN | POLLHUP | POLLERR)))
            ReadCipherLocked(fd, &error);
    }
    SetLastSocketError(socket_error::TlsFailed);
    return false;
}

bool AsyncSocket::TlsActive() const
{
    std::lock_guard lock(tlsMutex_);
    return tls_ && tls_->CurrentPhase() == TlsChannel::Phase::Open;
}

std::string AsyncSocket::TlsFailure() const
{
    std::lock_guard lock(tlsMutex_);
    return tls_ ? tls_->Failure() : std::string();
}

TlsSession AsyncSocket::SessionToResume() const
{
    std::lock_guard lock(tlsMutex_);
    return tls_ ? tls_->Session() : TlsSession();
}

bool AsyncSocket::TlsResumed() const
{
    std::lock_guard lock(tlsMutex_);
    return tls_ && tls_->Resumed();
}

short AsyncSocket::TlsPollEvents() const
{
    std::lock_guard lock(tlsMutex_);
    if (!tls_)
        return 0;
    short wanted = 0;
    // The handle is read whatever the owner does (the handshake, the server's session tickets
    // and its close need it), only not past what the owner has left unread.
    if (!tlsEof_ && !Failed(*tls_) && tls_->Plain().size() < kMaxPlainHeld)
        wanted |= POLLIN;
    if (!tls_->Outgoing().empty())
        wanted |= POLLOUT;
    return wanted;
}

bool AsyncSocket::TlsReportable(const Monitor& m) const
{
    std::lock_guard lock(tlsMutex_);
    if (!tls_)
        return false;
    if (Failed(*tls_))
        return true;
    if (!Flowing(*tls_))
        return false;
    const bool hasPlain = !tls_->Plain().empty();
    if (hasPlain && m.readArmed && (m.mask & socket_event::Read))
        return true;
    if (tls_->CurrentPhase() == TlsChannel::Phase::Open && (m.mask & socket_event::Write) &&
        m.writeArmed && tls_->Outgoing().empty())
        return true;
    return (tlsEof_ || tls_->CurrentPhase() == TlsChannel::Phase::Ended) &&
           (!hasPlain || !(m.mask & socket_event::Read));
}

// The events of one pass over a TLS connection: Write once the handshake is through and again
// after a Send met a full buffer, Read while decrypted data waits, Close once the server's end
// (or a TLS failure) comes and the data before it was read.
bool AsyncSocket::CollectTlsEvents(Monitor& m, short revents, NetworkEvents* events)
{
    std::uint32_t bits = 0;
    std::lock_guard lock(tlsMutex_);
    if (!tls_) {
        m.watch = WatchMode::Finished;
        return false;
    }
    std::int32_t error = 0;
    if (revents & (POLLIN | POLLHUP | POLLERR | POLLRDHUP))
        ReadCipherLocked(m.fd, &error);
    FlushCipherLocked(m.fd, &error);
    if (tlsEof_ || error != 0)
        tls_->PeerHungUp();
    const std::size_t closeSlot = socket_event::SlotOf(socket_event::Close);
    if (Failed(*tls_)) {
        bits |= socket_event::Close;
        events->errors[closeSlot] = socket_error::TlsFailed;
        m.watch = WatchMode::Finished;
    } else if (Flowing(*tls_)) {
        const bool open = tls_->CurrentPhase() == TlsChannel::Phase::Open;
        if (open && error == 0 && m.writeArmed && tls_->Outgoing().empty() &&
            (m.mask & socket_event::Write)) {
            m.writeArmed = false;
            bits |= socket_event::Write;
        }
        const bool hasPlain = !tls_->Plain().empty();
        if (hasPlain && m.readArmed && (m.mask & socket_event::Read)) {
            m.readArmed = false;
            bits |= socket_event::Read;
        }
        const bool ended = tlsEof_ || error != 0 || !open;
        if (ended && (!hasPlain || !(m.mask & socket_event::Read)) && !(bits & socket_event::Read)) {
            bits |= socket_event::Close;
            events->errors[closeSlot] = error;
            m.watch = WatchMode::Finished;
        }
    }
    events->events = bits & m.mask;
    return events->events != 0;
}

void AsyncSocket::ReadCipherLocked(int fd, std::int32_t* error)
{
    char buffer[16384];
    std::size_t pass = 0;
    while (!tlsEof_ && pass < kReadPassBytes) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) {
            pass += static_cast<std::size_t>(got);
            tls_->FeedCipher(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        if (got < 0)
            *error = socket_error::FromErrno(errno);
        tlsEof_ = true;
    }
}

void AsyncSocket::FlushCipherLocked(int fd, std::int32_t* error)
{
    std::string& outgoing = tls_->Outgoing();
    std::size_t done = 0;
    while (done < outgoing.size()) {
        const ssize_t sent = ::send(fd, outgoing.data() + done, outgoing.size() - done,
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            done += static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            break;
        *error = socket_error::FromErrno(sent < 0 ? errno : EPIPE);
        done = outgoing.size();
    }
    outgoing.erase(0, done);
}

bool AsyncSocket::ReceiveTls(void* buffer, std::size_t size, std::size_t* received)
{
    bool gotData = false;
    std::int32_t code = socket_error::WouldBlock;
    {
        std::lock_guard lock(tlsMutex_);
        if (!tls_) {
            code = socket_error::NotConnected;
        } else if (std::string& plain = tls_->Plain(); !plain.empty()) {
            const std::size_t count = std::min(size, plain.size());
            std::memcpy(buffer, plain.data(), count);
            plain.erase(0, count);
            if (received)
                *received = count;
            gotData = true;
        } else if (Failed(*tls_)) {
            code = socket_error::TlsFailed;
        } else if (tlsEof_ || tls_->CurrentPhase() == TlsChannel::Phase::Ended) {
            code = 0;  // the peer closed the connection
        }
    }
    if (const auto monitor = CurrentMonitor(); monitor && !monitor->readArmed.exchange(true)) {
        if (!IsMonitorThread(monitor.get()))
            monitor->Wake();
    }
    if (gotData || code == socket_error::WouldBlock) {
        SetLastSocketError(gotData ? 0 : code);
        return true;
    }
    SetLastSocketError(code);
    return false;
}

bool AsyncSocket::SendTls(int fd, const void* data, std::size_t length, std::size_t* sent)
{
    if (sent)
        *sent = 0;
    std::int32_t error = 0;
    bool full = false;
    bool pending = false;
    {
        std::lock_guard lock(tlsMutex_);
        if (!tls_ || Failed(*tls_) || tls_->CurrentPhase() == TlsChannel::Phase::Ended) {
            error = tls_ && Failed(*tls_) ? socket_error::TlsFailed : socket_error::NotConnected;
        } else {
            FlushCipherLocked(fd, &error);
            full = tls_->Outgoing().size() + tls_->Held() > kMaxOutgoing;
            if (error == 0 && !full) {
                tls_->Write(data, length);
                FlushCipherLocked(fd, &error);
                if (Failed(*tls_))
                    error = socket_error::TlsFailed;
            }
            pending = !tls_->Outgoing().empty();
        }
    }
    const auto monitor = CurrentMonitor();
    if (full && monitor)
        monitor->writeArmed = true;  // Write again once it is out
    if ((full || pending) && monitor && !IsMonitorThread(monitor.get()))
        monitor->Wake();  // the thread now waits for room on the handle
    if (error != 0) {
        SetLastSocketError(error);
        return false;
    }
    if (full) {
        SetLastSocketError(socket_error::WouldBlock);
        return false;
    }
    if (sent)
        *sent = length;
    SetLastSocketError(0);
    return true;
}

bool AsyncSocket::FinishTls(int fd, std::uint32_t timeMs, const std::function<bool()>& abandoned)
{
    if (fd < 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeMs);
    std::unique_lock lock(tlsMutex_);
    if (!tls_) {
        SetLastSocketError(socket_error::NotConnected);
        return false;
    }
    tls_->Shutdown();
    for (;;) {
        std::int32_t error = 0;
        FlushCipherLocked(fd, &error);
        // What the server sent meanwhile is read, so the close never turns into a reset that
        // could cost the server the end of our data.
        if (!tlsEof_)
            ReadCipherLocked(fd, &error);
        if (error != 0) {
            SetLastSocketError(error);
            return false;
        }
        if (Failed(*tls_)) {
            SetLastSocketError(socket_error::TlsFailed);
            return false;
        }
        if (tls_->Outgoing().empty())
            return true;
        if ((abandoned && abandoned()) || std::chrono::steady_clock::now() >= deadline) {
            SetLastSocketError(socket_error::TimedOut);
            return false;
        }
        pollfd entry{fd, POLLOUT, 0};
        lock.unlock();
        ::poll(&entry, 1, kWaitSliceMs);
        lock.lock();
        if (!tls_) {
            SetLastSocketError(socket_error::NotConnected);
            return false;
        }
    }
}

}  // namespace stillwave
