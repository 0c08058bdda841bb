#include "net/FtpWorker.h"

#include <chrono>
#include <limits>
#include <utility>

#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "log/WorkerWarnings.h"
#include "net/ServerAddress.h"

namespace stillwave {
namespace {

constexpr const char* kLogTitle = "FTP";
constexpr std::uint32_t kForever = std::numeric_limits<std::uint32_t>::max();
// How often a wait looks at the stop event, which it cannot wait on together with its own.
constexpr std::uint32_t kStopPollMs = WorkerThread::kIdleMs;

}  // namespace

FtpWorker::FtpWorker(EventLog* log) : WorkerThread("FTP", WarnInLog(log)), log_(log), client_(log) {}

FtpWorker::~FtpWorker()
{
    Stop(true, kDefaultStopTimeoutMs);
}

bool FtpWorker::Connect(std::string_view server, std::uint16_t defaultPort)
{
    if (server.empty() || server.size() > kMaxTextBytes)
        return false;
    const std::optional<ServerAddress> address = ParseServerAddress(server, defaultPort);
    if (!address) {
        if (log_)
            log_->Post(kLogTitle, "Invalid server address", server, kSeverityError);
        return false;
    }
    Stop(true, kDefaultStopTimeoutMs);
    {
        std::lock_guard lock(mutex_);
        host_ = address->host;
        port_ = address->port;
        connectRequest_ = true;
        connectFailure_ = ConnectFailure();
    }
    connecting_ = true;
    changed_.notify_all();
    return Start(0, true, false, false);
}

bool FtpWorker::Disconnect()
{
    connecting_ = false;
    connected_ = false;
    Stop(true, kDefaultStopTimeoutMs);
    client_.Reset();  // an upload in progress ends as abandoned
    {
        std::lock_guard lock(mutex_);
        connectRequest_ = false;
        if (job_)  // queued, never started
            lastResult_ = {JobOutcome::Abandoned, std::string()};
        job_ = false;
    }
    changed_.notify_all();
    return true;
}

bool FtpWorker::UploadFile(const std::string& localPath, const std::string& remotePath)
{
    if (localPath.empty() || localPath.size() > kMaxTextBytes)
        return false;
    return QueueJob(localPath, nullptr, 0, remotePath);
}

bool FtpWorker::UploadBuffer(const void* buffer, std::uint32_t size, const std::string& remotePath)
{
    if (!buffer)
        return false;
    return QueueJob(std::string(), buffer, size, remotePath);
}

bool FtpWorker::QueueJob(const std::string& localPath, const void* buffer, std::uint32_t size,
                         const std::string& remotePath)
{
    if (remotePath.empty() || remotePath.size() > kMaxTextBytes)
        return false;
    {
        std::lock_guard lock(mutex_);
        if (job_)
            return false;
        localPath_ = localPath;
        remotePath_ = remotePath;
        buffer_ = buffer;
        size_ = size;
        jobType_ = 2;
        job_ = true;
        lastResult_ = JobResult();
    }
    changed_.notify_all();
    return true;
}

bool FtpWorker::JobPending() const
{
    std::lock_guard lock(mutex_);
    return job_;
}

JobResult FtpWorker::LastJobResult() const
{
    std::lock_guard lock(mutex_);
    return lastResult_;
}

FtpWorker::ConnectFailure FtpWorker::LastConnectFailure() const
{
    std::lock_guard lock(mutex_);
    return connectFailure_;
}

// Keeps the first reason of a connect.
void FtpWorker::NoteConnectFailure(std::int32_t code, std::string text)
{
    std::lock_guard lock(mutex_);
    if (connectFailure_.text.empty())
        connectFailure_ = {code, std::move(text)};
}

// Serves requests back to back, so a job queued right after the previous one ended starts at once
// rather than after the thread's idle pause; it returns only when asked to stop.
bool FtpWorker::DoWork(std::uint32_t)
{
    for (;;) {
        switch (WaitFor({true, true, false}, kForever)) {
        case Wake::ConnectRequest:
            RunConnect();
            break;
        case Wake::Job:
            RunJob();
            break;
        default:
            return false;
        }
    }
}

void FtpWorker::End(std::uint32_t)
{
    connected_ = false;
    client_.Reset();
}

void FtpWorker::RunConnect()
{
    client_.Reset();
    client_.SetProgressCallback(&FtpWorker::OnProgress, this);
    client_.SetCallback(&FtpWorker::OnSocketEvents, this);
    std::string host;
    std::uint16_t port;
    {
        std::lock_guard lock(mutex_);
        completion_ = false;
        host = host_;
        port = port_;
    }
    if (!client_.Connect(host, port, nullptr, 0)) {
        // Nothing will come of this attempt (no such host, no socket): say why at once.
        const std::int32_t code = AsyncSocket::LastError();
        client_.Reset();
        connected_ = false;
        NoteConnectFailure(code, ErrorCodeMessage(code));
        PostCode(code);
    } else {
        const Wake wake = WaitFor({false, false, true}, connectTimeoutMs_);
        if (wake == Wake::Timeout) {
            client_.Reset();
            NoteConnectFailure(0, "Timeout waiting for connection");
            if (log_)
                log_->Post(kLogTitle, "Timeout waiting for connection", std::string_view(),
                           kSeverityWarning);
            connected_ = false;
        } else if (wake == Wake::Completion) {
            connected_ = client_.LoggedIn();  // not after a refused login or a close
        }
    }
    connecting_ = false;
    std::lock_guard lock(mutex_);
    connectRequest_ = false;
}

void FtpWorker::RunJob()
{
    std::string localPath;
    std::string remotePath;
    const void* buffer;
    std::uint32_t size;
    {
        std::lock_guard lock(mutex_);
        completion_ = false;
        localPath = localPath_;
        remotePath = remotePath_;
        buffer = buffer_;
        size = size_;
    }
    const bool started = buffer ? client_.UploadBuffer(buffer, size, remotePath)
                                : client_.UploadFile(localPath, remotePath);
    if (!started) {
        // Nothing was sent, so no report will end it.
        EndJob({JobOutcome::Failed, client_.LoggedIn() ? "The upload could not be started"
                                                       : "Not connected to the server"});
        return;
    }
    WaitFor({false, false, true}, kForever);
}

void FtpWorker::EndJob(JobResult result)
{
    {
        std::lock_guard lock(mutex_);
        lastResult_ = std::move(result);
        job_ = false;
        completion_ = true;
    }
    changed_.notify_all();
}

FtpWorker::Wake FtpWorker::WaitFor(WaitSet set, std::uint32_t timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = timeoutMs == kForever
                              ? Clock::time_point::max()
                              : Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(mutex_);
    for (;;) {
        if (StopEvent().IsSet())
            return Wake::Stop;
        if (set.connectRequest && connectRequest_)
            return Wake::ConnectRequest;
        if (set.job && job_)
            return Wake::Job;
        if (set.completion && completion_)
            return Wake::Completion;
        const auto now = Clock::now();
        if (now >= deadline)
            return Wake::Timeout;
        const auto slice = std::chrono::milliseconds(kStopPollMs);
        changed_.wait_for(lock, deadline - now < slice ? deadline - now : Clock::duration(slice));
    }
}

void FtpWorker::PostCode(std::int32_t code)
{
    if (log_)
        log_->Post(kLogTitle, ErrorCodeMessage(code), std::string_view(), kSeverityError);
}

// The client's last call on a job is its UploadEnded report, so the job may be let go here.
void FtpWorker::OnProgress(FtpClient* client, void* user, std::uint32_t kind,
                           std::uint32_t detail)
{
    auto* self = static_cast<FtpWorker*>(user);
    JobResult result = kind == ftp_progress::UploadEnded ? client->Result() : JobResult();
    {
        std::lock_guard lock(self->mutex_);
        if (self->connecting_) {
            if (kind == ftp_progress::LoggedIn && detail == 3)
                self->completion_ = true;
        } else if (self->jobType_ == 2 && kind == ftp_progress::UploadEnded) {
            if (self->job_)
                self->lastResult_ = std::move(result);
            self->job_ = false;
            self->completion_ = true;
        }
    }
    self->changed_.notify_all();
}

int FtpWorker::OnSocketEvents(AsyncSocket*, void* user, std::uint32_t events,
                              const std::int32_t* errors)
{
    auto* self = static_cast<FtpWorker*>(user);
    using socket_event::SlotOf;
    const std::int32_t connectError = errors ? errors[SlotOf(socket_event::Connect)] : 0;
    const std::int32_t closeError = errors ? errors[SlotOf(socket_event::Close)] : 0;
    if ((events & socket_event::Connect) && connectError != 0) {
        if (self->connecting_)
            self->NoteConnectFailure(connectError, ErrorCodeMessage(connectError));
        self->PostCode(connectError);
    } else if (events & socket_event::Close) {
        // A refused login closes the connection too; the refusal is why the connect failed.
        std::string refusal = self->client_.TakeLoginRefusal();
        if (self->connecting_) {
            if (!refusal.empty())
                self->NoteConnectFailure(closeError, std::move(refusal));
            else
                self->NoteConnectFailure(closeError, closeError != 0
                                                         ? ErrorCodeMessage(closeError)
                                                         : std::string("The server closed the connection"));
        }
        if (closeError != 0)
            self->PostCode(closeError);
        self->client_.Reset();
        self->connected_ = false;
        if (self->connecting_.exchange(false)) {
            // Nothing more can come of this attempt: the wait for the login ends here.
            {
                std::lock_guard lock(self->mutex_);
                self->completion_ = true;
            }
            self->changed_.notify_all();
        }
    }
    return 0;
}

}  // namespace stillwave
