#include "net/Dialogue.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

namespace stillwave {
namespace {

// A command line that meets a full socket is tried again this often, 10 ms apart: commands are
// small, so a socket that stays full this long belongs to a stuck connection.
constexpr int kSendAttempts = 100;
constexpr std::uint32_t kSendPauseMs = 10;

}  // namespace

std::string NoAnswerText(std::string_view server, std::uint32_t timeoutMs)
{
    char amount[32];
    if (timeoutMs % 1000 == 0) {
        std::snprintf(amount, sizeof amount, "%u", timeoutMs / 1000);
    } else {
        std::snprintf(amount, sizeof amount, "%u.%03u", timeoutMs / 1000, timeoutMs % 1000);
        std::string_view digits(amount);
        while (digits.back() == '0')
            digits.remove_suffix(1);
        amount[digits.size()] = '\0';
    }
    std::string text = "The ";
    text += server;
    text += " did not answer within ";
    text += amount;
    text += timeoutMs == 1000 ? " second" : " seconds";
    return text;
}

bool Dialogue::SendLine(std::string_view line)
{
    if (line.empty())
        return false;
    // Due from before the first byte leaves, so that no reply can come before its wait began.
    AwaitReply();
    std::size_t done = 0;
    for (int attempt = 0; attempt < kSendAttempts && done < line.size(); ++attempt) {
        std::size_t sent = 0;
        if (Send(line.data() + done, line.size() - done, &sent)) {
            done += sent;
            continue;
        }
        if (LastError() != socket_error::WouldBlock)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(kSendPauseMs));
    }
    if (done == line.size())
        return true;
    StopWaiting();
    return false;
}

void Dialogue::AwaitReply()
{
    SetTimer(replyTimeoutMs_);
}

void Dialogue::StopWaiting()
{
    CancelTimer();
}

JobResult Dialogue::Result() const
{
    std::lock_guard lock(resultMutex_);
    return result_;
}

void Dialogue::SetResult(JobResult result)
{
    std::lock_guard lock(resultMutex_);
    result_ = std::move(result);
}

void Dialogue::ForgetPartialReply()
{
    std::lock_guard lock(readerMutex_);
    reader_.Clear();
}

int Dialogue::OnRead(std::int32_t)
{
    std::vector<ServerReply> replies;
    {
        std::lock_guard lock(readerMutex_);
        std::uint32_t available = 0;
        BytesAvailable(&available);
        // Only what is there now is read; more data brings another Read notification.
        std::size_t budget = std::max<std::size_t>(available, 1);
        char buffer[4096];
        while (budget > 0) {
            std::size_t received = 0;
            if (!Receive(buffer, std::min(sizeof buffer, budget), &received) || received == 0)
                break;
            budget -= std::min(budget, received);
            for (ServerReply& reply : reader_.Feed(std::string_view(buffer, received)))
                replies.push_back(std::move(reply));
        }
    }
    for (const ServerReply& reply : replies) {
        if (!HasHandle())
            break;  // a reply ended the connection: the rest belong to nothing
        StopWaiting();
        OnReply(reply);
    }
    return 0;
}

int Dialogue::OnTimer()
{
    OnNoReply();
    return 0;
}

}  // namespace stillwave
