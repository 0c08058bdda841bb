// The data connection of FtpClient: opening it in passive or active mode, and sending the
// upload's bytes over it.
#include "net/FtpClient.h"

#include "log/LogRecord.h"
#include "net/SocketErrors.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace stillwave {
namespace {

constexpr int kListenBacklog = 8;
constexpr const char* kNotOpened = "The data connection could not be opened: ";

}  // namespace

std::string FtpClient::OpenPassiveDataPath(std::string_view reply)
{
    std::string named;
    std::uint16_t port = 0;
    if (!ParsePassiveReply(reply, &named, &port))
        return std::string(WithoutLineEnd(reply));  // names no port
    // The data connection goes to the server we are talking to, whatever address the reply
    // names: following it would let a server point our upload at any host (and servers behind
    // address translation often name one that cannot be reached anyway).
    std::uint32_t peer = 0;
    if (!PeerAddress(&peer))
        return kNotOpened + AsyncSocket::ErrorText(LastError());
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = peer;
    dataSocket_.Close(true, 0);
    StartDataPath();
    dataSocket_.SetEventMask(socket_event::ClientMask);
    dataSocket_.SetCallback(&FtpClient::DataCallback, this);
    PlanDataTls();
    if (!dataSocket_.Connect(&address, sizeof address))
        return kNotOpened + AsyncSocket::ErrorText(LastError());
    return std::string();
}

// Listens where the server can reach us and nobody else need: on the address of the control
// connection alone, on a port the system picks, so that any number of uploads can be in active
// mode at once.
bool FtpClient::OpenListener(std::uint32_t localAddress, std::uint16_t* port)
{
    std::uint32_t peer = 0;
    if (!PeerAddress(&peer))
        return false;
    controlPeer_ = peer;
    dataSocket_.Close(true, 0);
    StartDataPath();
    dataSocket_.SetEventMask(socket_event::ClientMask);
    dataSocket_.SetCallback(&FtpClient::DataCallback, this);
    PlanDataTls();
    listenSocket_.SetEventMask(socket_event::ClientMask);
    listenSocket_.SetCallback(&FtpClient::AcceptCallback, this);
    return listenSocket_.Create(AF_INET, SOCK_STREAM) && listenSocket_.Bind(0, localAddress) &&
           listenSocket_.Listen(kListenBacklog) && listenSocket_.LocalPort(port);
}

// PROT P was accepted with the control connection under TLS: the data connection is a TLS
// client too, whichever side opened it, and resumes the control connection's session, which
// many servers insist on to be sure the data comes from the client that logged in.
void FtpClient::PlanDataTls()
{
    if (!tls_.context || !TlsActive()) {
        dataSocket_.ClearTls();
        return;
    }
    TlsSetup setup = tls_;
    setup.resume = SessionToResume();
    dataSocket_.SetTlsOnConnect(std::move(setup));
}

void FtpClient::CloseDataPath()
{
    listenSocket_.Close(false, 0);
    std::lock_guard lock(acceptMutex_);
    dataSocket_.Close(false, 0);
}

void FtpClient::StartDataPath()
{
    std::lock_guard lock(stateMutex_);
    dataPath_ = DataPath::Waiting;
    dataFailure_.clear();
}

void FtpClient::EndDataPath(std::string failure)
{
    const bool failed = !failure.empty();
    {
        std::lock_guard lock(stateMutex_);
        if (dataPath_ == DataPath::Failed)
            return;  // the first reason stands
        // A data connection outliving its upload (reset meanwhile) has nobody to tell.
        const FtpStep step = step_;
        if (step != FtpStep::DataPort && step != FtpStep::Store && step != FtpStep::Transfer)
            return;
        dataPath_ = failed ? DataPath::Failed : DataPath::Ended;
        dataFailure_ = std::move(failure);
    }
    stateChanged_.notify_all();
    if (failed)
        SetTimer(0);  // OnNoReply, on the control connection's thread, ends the upload
}

std::optional<std::string> FtpClient::DataPathFailure()
{
    std::lock_guard lock(stateMutex_);
    if (dataPath_ != DataPath::Failed)
        return std::nullopt;
    return dataFailure_;
}

int FtpClient::DataCallback(AsyncSocket*, void* user, std::uint32_t events,
                            const std::int32_t* errors)
{
    static_cast<FtpClient*>(user)->OnDataEvents(events, errors);
    return 0;
}

int FtpClient::AcceptCallback(AsyncSocket*, void* user, std::uint32_t events,
                              const std::int32_t*)
{
    if (events & socket_event::Accept)
        static_cast<FtpClient*>(user)->OnAcceptEvent();
    return 0;
}

void FtpClient::OnAcceptEvent()
{
    std::lock_guard lock(acceptMutex_);
    if (!listenSocket_.Accept(&dataSocket_))
        return;
    // Only the server may deliver the data connection; anyone else reaching the port is cut off.
    std::uint32_t peer = 0;
    if (!dataSocket_.PeerAddress(&peer) || peer != controlPeer_) {
        dataSocket_.Close(true, 0);
        return;
    }
    // An accepted connection has no notification thread of its own: its handshake runs here.
    if (!dataSocket_.HandshakeTls(kTransferStartTimeoutMs)) {
        EndDataPath(dataSocket_.TlsFailure());
        dataSocket_.Close(true, 0);
        return;
    }
    OnDataEvents(socket_event::Write, nullptr);
}

void FtpClient::OnDataEvents(std::uint32_t events, const std::int32_t* errors)
{
    using socket_event::SlotOf;
    const std::int32_t connectError = errors ? errors[SlotOf(socket_event::Connect)] : 0;
    if ((events & socket_event::Connect) && connectError != 0)
        return EndDataPath(kNotOpened + AsyncSocket::ErrorText(connectError));
    if (events & socket_event::Close) {
        if (const std::string tls = dataSocket_.TlsFailure(); !tls.empty())
            return EndDataPath(tls);
    }
    if (events & socket_event::Read) {
        char sink[4096];  // nothing is downloaded: whatever arrives is dropped
        std::size_t received = 0;
        dataSocket_.Receive(sink, sizeof sink, &received);
    }
    if (!(events & socket_event::Write))
        return;
    if (!WaitForTransferStart()) {
        const FtpStep step = step_;
        if (step == FtpStep::DataPort || step == FtpStep::Store)
            dataSocket_.Close(false, 0);  // the server never started the transfer
        return;
    }
    SendAndFinish();
}

// The data connection may be up before the server has even read STOR (a server may connect in
// active mode as soon as it reads PORT). Bytes sent before the server accepted STOR can be lost
// or refused, so sending waits for its preliminary reply (the Transfer step).
bool FtpClient::WaitForTransferStart()
{
    std::unique_lock lock(stateMutex_);
    stateChanged_.wait_for(lock, std::chrono::milliseconds(kTransferStartTimeoutMs), [this] {
        const FtpStep step = step_;
        return step != FtpStep::Type && step != FtpStep::DataPort && step != FtpStep::Store;
    });
    return step_ == FtpStep::Transfer;
}

// The end of data tells the server the file is complete, so the connection ends only once the
// server has ended it too: a close with anything unread would reset it and could cost the server
// the rest of the file, which a server may then take for the whole of it.
void FtpClient::SendAndFinish()
{
    Source source;
    if (!TakeSource(&source))
        return;
    std::string failure = SendSource(source);
    if (failure.empty() &&
        !dataSocket_.FinishConnection(kDataEndTimeoutMs,
                                      [this] { return step_ != FtpStep::Transfer; }))
        failure = "The data connection did not end cleanly: " + AsyncSocket::ErrorText(LastError());
    dataSocket_.Close(true, 0);
    EndDataPath(std::move(failure));
}

bool FtpClient::TakeSource(Source* source)
{
    std::lock_guard lock(stateMutex_);
    if (source_.taken || dataPath_ != DataPath::Waiting)
        return false;
    source_.taken = true;
    dataPath_ = DataPath::Sending;
    *source = source_;
    return true;
}

std::string FtpClient::SendSource(const Source& source)
{
    std::uint64_t position = 0;
    std::uint8_t chunk[kChunkBytes];
    for (;;) {
        std::unique_lock sending(sendMutex_);
        if (step_ != FtpStep::Transfer)
            return "The upload ended before its data was sent";  // the source may be gone
        const void* data = chunk;
        std::size_t length = 0;
        if (source.buffer) {
            length = static_cast<std::size_t>(
                std::min<std::uint64_t>(kChunkBytes, source.size - position));
            data = source.buffer + position;
        } else if (source.file) {
            const ssize_t got =
                ::pread(source.file->Get(), chunk, sizeof chunk, static_cast<off_t>(position));
            if (got < 0)
                return "The local file could not be read";
            length = static_cast<std::size_t>(got);
        }
        if (length == 0)
            return std::string();  // all of it
        std::size_t sent = 0;
        const bool ok = dataSocket_.Send(data, length, &sent);
        const std::int32_t error = LastError();
        sending.unlock();
        if (!ok && error != socket_error::WouldBlock) {
            return "The data connection failed: " +
                   AsyncSocket::ErrorText(error != 0 ? error : socket_error::NotConnected);
        }
        position += ok ? sent : 0;
        if (ok && sent > 0)
            AwaitReply();  // progress: the server's silence is measured from here
        if (!ok || sent < length) {
            std::unique_lock lock(stateMutex_);
            stateChanged_.wait_for(lock, std::chrono::milliseconds(kPartialSendPauseMs),
                                   [this] { return step_ != FtpStep::Transfer; });
        }
    }
}

}  // namespace stillwave
