#pragma once

#include <netinet/in.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "net/TlsContext.h"

namespace stillwave {

class AsyncSocket;
class TlsChannel;

// Event bits of a notification, and the error slot each one's code is carried in.
namespace socket_event {
inline constexpr std::uint32_t Read = 0x01;        // slot 0
inline constexpr std::uint32_t Write = 0x02;       // slot 1
inline constexpr std::uint32_t OutOfBand = 0x04;   // slot 2
inline constexpr std::uint32_t Accept = 0x08;      // slot 3
inline constexpr std::uint32_t Connect = 0x10;     // slot 4
inline constexpr std::uint32_t Close = 0x20;       // slot 5
inline constexpr std::uint32_t Qos = 0x40;         // slot 6
inline constexpr std::uint32_t GroupQos = 0x80;    // slot 7
inline constexpr std::uint32_t ClientMask = 0x3B;  // what both protocol clients watch
inline constexpr std::size_t kSlots = 10;
// The error slot of an event bit: its bit number (Close, 0x20, is carried in slot 5).
constexpr std::size_t SlotOf(std::uint32_t bit)
{
    std::size_t slot = 0;
    while (bit > 1) {
        bit >>= 1;
        ++slot;
    }
    return slot;
}
}  // namespace socket_event

// Error codes as the program logs them (the classic socket error numbers); errno values are
// translated into these so that every logged code means the same thing on every system.
namespace socket_error {
inline constexpr std::int32_t WouldBlock = 10035;
inline constexpr std::int32_t NotSocket = 10038;
inline constexpr std::int32_t ConnectionReset = 10054;
inline constexpr std::int32_t NotConnected = 10057;
inline constexpr std::int32_t TimedOut = 10060;
inline constexpr std::int32_t ConnectionRefused = 10061;
inline constexpr std::int32_t HostNotFound = 11001;
// Ours (the classic table has none): TLS failed on the connection; TlsFailure() says why.
inline constexpr std::int32_t TlsFailed = 11100;
// An errno value as one of the codes above (0 stays 0; anything without a counterpart becomes
// 10107, "System call failure").
std::int32_t FromErrno(int error);
// A getaddrinfo failure (EAI_*) as the host-lookup codes 11001 to 11004.
std::int32_t FromAddrInfo(int error);
}  // namespace socket_error

enum class SocketState : std::uint32_t {
    Closed = 0,
    Open = 1,
    Connecting = 2,
    Connected = 3,
    Listening = 4,
    Closing = 5,
    ConnectFailed = 6,
};

// The events of one notification and their error codes, one slot per event bit number.
struct NetworkEvents {
    std::uint32_t events = 0;
    std::array<std::int32_t, socket_event::kSlots> errors{};
};

// Called on the socket's notification thread after its handlers ran. Not called when a handler
// closed the socket (the notification is then dropped).
using SocketCallback = int (*)(AsyncSocket* socket, void* user, std::uint32_t events,
                               const std::int32_t* errors);

// Stands in for the window that can receive a socket's notifications: Send runs synchronously on
// the notification thread; Post queues the message (the end of a graceful close) and must not
// rely on the socket still existing when it is handled.
class SocketWindow {
public:
    virtual ~SocketWindow() = default;
    virtual void SendSocketMessage(std::uint32_t message, std::uint32_t events,
                                   const std::int32_t* errors) = 0;
    virtual void PostSocketMessage(std::uint32_t message, std::uint32_t events) = 0;
};

// A resolved host: its name (empty for a dotted address) and IPv4 addresses in network order.
struct HostEntry {
    std::string name;
    std::vector<std::uint32_t> addresses;
};

// One non-blocking TCP socket whose notification thread waits in poll() and calls the virtual
// handlers, then the window and the callback. Sending and receiving return at once. The owner's
// calls come from other threads; Close from a handler or callback never waits for the thread it
// runs on.
//
// Notifications follow the classic event-selection rules, so a level-triggered wait never spins:
// Read is reported once and again only after Receive was called; Write once when a connection is
// up and again only after Send hit would-block; Accept again only after Accept was called; Connect
// and Close once per connection. OutOfBand, Qos and GroupQos are never reported here.
//
// A class deriving from AsyncSocket must call Shutdown in its own destructor: the notification
// thread calls the derived handlers, which must not run while the derived part is destroyed.
class AsyncSocket {
public:
    AsyncSocket();
    virtual ~AsyncSocket();
    AsyncSocket(const AsyncSocket&) = delete;
    AsyncSocket& operator=(const AsyncSocket&) = delete;

    bool Create(int family = AF_INET, int type = SOCK_STREAM, int protocol = 0);
    bool Close(bool wait = true, std::uint32_t timeMs = 3000);
    // Closes the handle at once and ends the notification thread, waiting up to `timeMs` (never
    // for the calling thread itself). For destructors; a thread still busy then is left detached.
    void Shutdown(std::uint32_t timeMs = 3000);
    // Ends the connection from this side and waits for the peer to end it too, for a sender whose
    // last byte must arrive: what TLS still holds and its close_notify go out, then our end of
    // data, then whatever the peer still sends is read and dropped until it closes, for up to
    // `timeMs` or until `abandoned` (may be empty) says to stop. (Closing with data unread makes
    // the system reset the connection and drop what the peer has not received yet: under TLS 1.3
    // the server's late session tickets are such data.) True when everything went out and the
    // peer ended the connection without a reset; the handle stays open for Close. Only where
    // nothing else reads the handle: for an accepted connection, or in a handler on the socket's
    // own notification thread.
    bool FinishConnection(std::uint32_t timeMs, const std::function<bool()>& abandoned);
    bool Listen(int backlog);
    bool Accept(AsyncSocket* target);
    bool Receive(void* buffer, std::size_t size, std::size_t* received, int flags = 0);
    // length 0: data is a zero-terminated string, sent without its terminator.
    bool Send(const void* data, std::size_t length, std::size_t* sent, int flags = 0);
    bool BytesAvailable(std::uint32_t* count);  // the FIONREAD control
    bool Connect(const sockaddr_in* address = nullptr, std::size_t length = 0);
    bool Connect(std::string_view host, std::uint16_t port);
    // Port 0: one the system picks. `address` in network order; 0: every interface.
    bool Bind(std::uint16_t port, std::uint32_t address = 0);
    bool LocalAddress(std::uint32_t* address) const;  // network order
    bool LocalPort(std::uint16_t* port) const;
    bool PeerAddress(std::uint32_t* address) const;   // network order
    // Dotted addresses (with an optional ":port") resolve without a lookup; the port is 0 when
    // the text has none. Without `entry` the result becomes this socket's resolved host.
    bool Resolve(std::string_view host, std::uint16_t* port, HostEntry* entry = nullptr);
    // The text for the code from the fixed table (this system has no message texts for these
    // codes), else "Unknown socket error". Code 0: the last socket error of this thread.
    static std::string ErrorText(std::int32_t code);
    // The code of the last failed operation on this thread (set by every failing call).
    static std::int32_t LastError();

    void SetEventMask(std::uint32_t mask) { eventMask_ = mask; }
    std::uint32_t EventMask() const { return eventMask_; }
    void SetCallback(SocketCallback callback, void* user);
    void SetWindow(SocketWindow* window, std::uint32_t message);
    SocketState State() const { return state_.load(); }
    // Written by the notification thread; read it there (in a handler or the callback).
    const NetworkEvents& LastEvents() const { return lastEvents_; }
    const sockaddr_in& RemoteAddress() const { return remote_; }
    bool HasHandle() const { return handle_.load() >= 0; }
    // The host found by the last Resolve that kept its result.
    HostEntry ResolvedHost() const;

    // Reports events to the window and the callback; the clients also report their own failures
    // through it.
    void Notify(std::uint32_t events, const std::int32_t* errors);

    // A one-shot timer kept by the notification thread: once `timeMs` have passed it calls
    // OnTimer there, in turn with the other handlers, so a handler never races it. Setting it
    // again replaces the due time; CancelTimer drops it. It survives a close and fires only
    // while a notification thread runs.
    void SetTimer(std::uint32_t timeMs);
    void CancelTimer();

    // TLS as a client, through memory buffers driven by the notification thread, so the owner
    // keeps sending and receiving plaintext through Send and Receive. A failed handshake (the
    // certificate check included) is reported as Close with socket_error::TlsFailed, and the
    // connection is never used in the clear afterwards.
    //
    // The next connection (Connect, or an Accept into this socket) begins with a handshake:
    // Connect is reported once TCP is up, Write only once the handshake is through. Kept over
    // reconnections until ClearTls.
    void SetTlsOnConnect(TlsSetup setup);
    void ClearTls();
    // Starts TLS on the connection that is up, once its server agreed (AUTH TLS, STARTTLS).
    // Sending may go on at once: what is sent before the handshake is through is held.
    bool StartTls(TlsSetup setup);
    // For an accepted connection, which has no notification thread: runs the handshake on the
    // calling thread, for up to `timeMs`.
    bool HandshakeTls(std::uint32_t timeMs);
    // The connection's TLS handshake is through and it has not failed.
    bool TlsActive() const;
    // Why TLS failed on the current connection; empty when it did not.
    std::string TlsFailure() const;
    // The session the server handed out on this connection, for another to resume.
    TlsSession SessionToResume() const;
    // Whether this connection resumed the session it was given.
    bool TlsResumed() const;

protected:
    virtual int OnRead(std::int32_t error);
    virtual int OnWrite(std::int32_t error);
    virtual int OnOutOfBand(std::int32_t error);
    virtual int OnAccept(std::int32_t error);
    virtual int OnConnect(std::int32_t error);
    virtual int OnClose(std::int32_t error);
    virtual int OnQos(std::int32_t error);
    virtual int OnGroupQos(std::int32_t error);
    virtual int OnTimer();

private:
    struct Monitor;  // what one notification thread shares with this object
    using Retired = std::pair<std::shared_ptr<Monitor>, std::thread>;

    std::shared_ptr<Monitor> CurrentMonitor() const;
    bool StartMonitoring();
    void SignalStop();
    void StopThread(std::uint32_t timeMs);
    bool CloseAndStop(std::uint32_t timeMs);
    void InstallHandle(int fd, SocketState state);
    void Watch(int mode);  // tells the notification thread what the handle is doing now
    void ThreadLoop(std::shared_ptr<Monitor> monitor);
    bool CollectEvents(Monitor& monitor, short revents, NetworkEvents* events);
    void Dispatch(Monitor& monitor, const NetworkEvents& events);
    void FinishGracefulClose(Monitor& monitor);
    void CloseHandleOf(const Monitor& monitor);
    void PostClose();
    void UpdateState(std::uint32_t bit, std::int32_t error);
    int CallHandler(std::uint32_t bit, std::int32_t error);
    int PollTimeoutMs() const;  // until the timer is due; -1 without one
    void FireTimerIfDue();

    // TLS (AsyncSocketTls.cpp). The *Locked ones run with tlsMutex_ held.
    bool TlsOn() const { return tlsOn_.load(); }
    void StartChannelLocked(int fd, TlsSetup setup);
    bool BeginTlsOnConnect(int fd);
    short TlsPollEvents() const;
    bool TlsReportable(const Monitor& monitor) const;
    bool CollectTlsEvents(Monitor& monitor, short revents, NetworkEvents* events);
    void ReadCipherLocked(int fd, std::int32_t* error);
    void FlushCipherLocked(int fd, std::int32_t* error);
    bool ReceiveTls(void* buffer, std::size_t size, std::size_t* received);
    bool SendTls(int fd, const void* data, std::size_t length, std::size_t* sent);
    // Our close_notify and everything still held goes out, for up to `timeMs` or until
    // `abandoned` (may be empty) says to stop; true once all of it went out.
    bool FinishTls(int fd, std::uint32_t timeMs, const std::function<bool()>& abandoned);
    void DropTls();

    std::atomic<int> handle_{-1};
    std::atomic<SocketState> state_{SocketState::Closed};
    std::uint32_t eventMask_ = 0;
    NetworkEvents lastEvents_;
    sockaddr_in remote_{};
    std::atomic<std::int64_t> timerDueNs_{0};  // steady-clock time; 0: no timer

    mutable std::mutex mutex_;  // guards everything below
    std::uint64_t generation_ = 0;  // counts the handles this object has held
    std::shared_ptr<Monitor> monitor_;
    std::thread thread_;
    std::vector<Retired> retired_;  // stopped threads not yet joined
    SocketCallback callback_ = nullptr;
    void* user_ = nullptr;
    SocketWindow* window_ = nullptr;
    std::uint32_t message_ = 0;
    HostEntry host_;

    mutable std::mutex tlsMutex_;  // guards the three below
    std::unique_ptr<TlsChannel> tls_;
    std::optional<TlsSetup> tlsPlan_;
    bool tlsEof_ = false;  // the server's end of the TCP stream came in
    std::atomic<bool> tlsOn_{false};  // tls_ is set
};

}  // namespace stillwave
