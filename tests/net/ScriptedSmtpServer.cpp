#include "net/ScriptedSmtpServer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace stillwave::test {

namespace {

constexpr int kIdleLimitMs = 10000;  // a silent client ends the session
constexpr int kSliceMs = 50;
constexpr int kPieceGapMs = 150;
constexpr std::size_t kMaxMessageBytes = 16 * 1024 * 1024;

}  // namespace

std::vector<std::string> StandardReply(const std::string& line)
{
    if (line == "DATA")
        return {"354 End data with <CR><LF>.<CR><LF>\r\n"};
    if (line == "QUIT")
        return {"221 2.0.0 Bye\r\n"};
    if (line == "<message>")
        return {"250 2.0.0 Ok: queued\r\n"};
    return {"250 Ok\r\n"};
}

ScriptedSmtpServer::ScriptedSmtpServer(Responder responder)
    : ScriptedSmtpServer(std::move(responder), Options())
{
}

ScriptedSmtpServer::ScriptedSmtpServer(Responder responder, Options options)
    : responder_(std::move(responder)), options_(std::move(options))
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        return;
    if (options_.receiveBufferBytes > 0)
        ::setsockopt(listenFd_, SOL_SOCKET, SO_RCVBUF, &options_.receiveBufferBytes,
                     sizeof options_.receiveBufferBytes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 1) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread(&ScriptedSmtpServer::Run, this);
}

ScriptedSmtpServer::~ScriptedSmtpServer()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listenFd_ >= 0)
        ::close(listenFd_);
}

std::vector<std::string> ScriptedSmtpServer::Lines()
{
    std::lock_guard lock(signal_.Mutex());
    return lines_;
}

std::string ScriptedSmtpServer::Message()
{
    std::lock_guard lock(signal_.Mutex());
    return message_;
}

bool ScriptedSmtpServer::WaitForEnd(int timeoutMs)
{
    return signal_.WaitFor([this] { return ended_; }, timeoutMs);
}

void ScriptedSmtpServer::Record(const std::string& line)
{
    signal_.Update([&] { lines_.push_back(line); });
}

void ScriptedSmtpServer::Run()
{
    int fd = -1;
    for (int waited = 0; fd < 0 && waited < kIdleLimitMs && !stop_; waited += kSliceMs) {
        pollfd poller{listenFd_, POLLIN, 0};
        if (::poll(&poller, 1, kSliceMs) > 0)
            fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    }
    if (fd >= 0) {
        Serve(fd);
        ::close(fd);
    }
    signal_.Update([this] { ended_ = true; });
}

bool ScriptedSmtpServer::Serve(int fd)
{
    if (!Reply(fd, options_.greeting))
        return false;
    std::string line;
    while (ReadLine(fd, &line)) {
        Record(line);
        std::vector<std::string> reply = responder_(line);
        if (!Reply(fd, reply))
            return false;
        if (line == "DATA" && !reply.empty() && reply.front().rfind("354", 0) == 0) {
            if (options_.messageReadDelayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(options_.messageReadDelayMs));
            if (!ReadMessage(fd))
                return false;
            Record("<message>");
            if (!Reply(fd, responder_("<message>")))
                return false;
        }
    }
    return true;
}

bool ScriptedSmtpServer::Reply(int fd, const std::vector<std::string>& pieces)
{
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(kPieceGapMs));
        if (pieces[i] == "<hang up>")
            return false;
        if (::send(fd, pieces[i].data(), pieces[i].size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(pieces[i].size()))
            return false;
    }
    return true;
}

// Fills `pending_` until `complete` says it holds what is wanted; false on end, error or a long
// silence.
template <typename Complete>
static bool Fill(int fd, std::string& pending, const std::atomic<bool>& stop, Complete complete)
{
    int idle = 0;
    while (!complete()) {
        if (stop || idle >= kIdleLimitMs || pending.size() > kMaxMessageBytes)
            return false;
        pollfd poller{fd, POLLIN, 0};
        if (::poll(&poller, 1, kSliceMs) <= 0) {
            idle += kSliceMs;
            continue;
        }
        char buffer[8192];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        pending.append(buffer, static_cast<std::size_t>(got));
        idle = 0;
    }
    return true;
}

bool ScriptedSmtpServer::ReadLine(int fd, std::string* line)
{
    if (!Fill(fd, pending_, stop_, [this] { return pending_.find("\r\n") != std::string::npos; }))
        return false;
    const std::size_t end = pending_.find("\r\n");
    line->assign(pending_, 0, end);
    pending_.erase(0, end + 2);
    return true;
}

bool ScriptedSmtpServer::ReadMessage(int fd)
{
    // The end line may be the very first line of an empty message. Each look starts where the
    // last one stopped, so a long message is scanned once.
    std::size_t scanned = 0;
    std::size_t end = std::string::npos;
    const auto found = [&] {
        if (pending_.rfind(".\r\n", 0) == 0) {
            end = 3;
        } else {
            const std::size_t at = pending_.find("\r\n.\r\n", scanned);
            end = at == std::string::npos ? at : at + 5;
            scanned = pending_.size() < 4 ? 0 : pending_.size() - 4;
        }
        return end != std::string::npos;
    };
    if (!Fill(fd, pending_, stop_, found))
        return false;
    signal_.Update([&] { message_.assign(pending_, 0, end); });
    pending_.erase(0, end);
    return true;
}

}  // namespace stillwave::test
