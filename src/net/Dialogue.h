#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "net/AsyncSocket.h"
#include "net/ServerReply.h"

namespace stillwave {

// How a job of a protocol client (an upload, a delivery) ended, as its owner reads it.
enum class JobOutcome {
    None,       // no job has ended since the last one started
    Done,       // the server took it all
    Failed,     // refused, cut off or timed out; the reason says which
    Abandoned,  // the owner ended it (reset, close, disconnect) before it was through
};

struct JobResult {
    JobOutcome outcome = JobOutcome::None;
    std::string reason;  // for Failed: the text the event log shows, without its line end
};

// "The <server> did not answer within <n> seconds", for a reply that never came.
std::string NoAnswerText(std::string_view server, std::uint32_t timeoutMs);

// The command-and-reply conversation of a protocol client over this socket (FTP's control
// connection, SMTP): whole replies in, whole command lines out, and a deadline on every reply.
//
// Sending a command makes a reply due within ReplyTimeoutMs; the complete reply ends the wait
// before OnReply sees it. A client that waits for a further reply without sending (FTP's
// transfer, SMTP's message data) says so with AwaitReply, which also restarts the wait whenever
// the job makes progress. A server silent past the due time brings OnNoReply, on the
// notification thread like every reply, so the two never race.
class Dialogue : public AsyncSocket {
public:
    static constexpr std::uint32_t kDefaultReplyTimeoutMs = 60000;

    // Applies from the next wait on.
    void SetReplyTimeoutMs(std::uint32_t timeoutMs) { replyTimeoutMs_ = timeoutMs; }
    std::uint32_t ReplyTimeoutMs() const { return replyTimeoutMs_; }

    // How the client's last job ended; None while one runs. Final once the client reported the
    // job's end, as it sets the result before that report.
    JobResult Result() const;

protected:
    Dialogue() = default;

    // Each complete reply in turn, on the notification thread; replies stop coming once the
    // connection is closed.
    virtual void OnReply(const ServerReply& reply) = 0;
    // A reply was due and did not come in time. Called on the notification thread; a client
    // that was no longer waiting (it ended the job meanwhile) ignores it.
    virtual void OnNoReply() = 0;

    // Sends a whole command line, waiting out a full socket for a short while; a reply is due
    // from then on. False (nothing due) when the connection failed or stayed full.
    bool SendLine(std::string_view line);
    // A reply is due within the time-out from now: the greeting after connecting, the end of a
    // transfer, and again after each step of progress.
    void AwaitReply();
    // Nothing is due any more: the job ended or the connection is closing.
    void StopWaiting();
    // Drops a reply begun but not ended, so the next bytes start afresh (a new connection).
    void ForgetPartialReply();
    void SetResult(JobResult result);

    int OnRead(std::int32_t error) final;
    int OnTimer() final;

private:
    std::atomic<std::uint32_t> replyTimeoutMs_{kDefaultReplyTimeoutMs};
    std::mutex readerMutex_;  // the reader: read on the notification thread, cleared by owners
    ServerReplyReader reader_;
    mutable std::mutex resultMutex_;
    JobResult result_;
};

}  // namespace stillwave
