#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/WorkerThread.h"
#include "net/FtpClient.h"

namespace stillwave {

class EventLog;

// One FtpClient behind a worker thread, for callers that poll: Connect, then upload jobs one at a
// time, then Disconnect. The caller sets the client's user name, password and passive flag (and
// may set its progress window) before Connect, and watches IsConnecting, IsConnected and
// JobPending. Failures go to the event log under "FTP".
//
// A connect waits up to the connect time-out (30 s) for the login, and no longer once the server
// refused the login or closed the connection. A job stays pending until its
// upload ends (completed, refused, cut off or timed out: the client's reply time-out bounds
// every wait on the server) or the worker disconnects. A job stops being pending only once the
// client is through with it: the connection state is settled (a failed upload has already
// cleared IsConnected), the progress window has had its last report of the job, and
// LastJobResult tells how it ended.
class FtpWorker : public WorkerThread {
public:
    static constexpr std::uint32_t kConnectTimeoutMs = 30000;
    static constexpr std::uint16_t kDefaultPort = 21;
    static constexpr std::size_t kMaxTextBytes = 1023;  // host and paths

    explicit FtpWorker(EventLog* log);
    ~FtpWorker() override;

    // Restarts the worker and connects to the server as the user wrote it: "host", "host:port",
    // "[address]" or "[address]:port"; `defaultPort` when it names no port. A text that is no
    // server address (a port that is not a number from 1 to 65535) is logged and refused, the
    // worker left as it was.
    bool Connect(std::string_view server, std::uint16_t defaultPort = kDefaultPort);
    bool Disconnect();
    // Queue one upload; refused while a job is pending or for an empty or too long argument.
    // The buffer must stay valid while the job is pending.
    bool UploadFile(const std::string& localPath, const std::string& remotePath);
    bool UploadBuffer(const void* buffer, std::uint32_t size, const std::string& remotePath);

    bool IsConnecting() const { return connecting_; }
    bool IsConnected() const { return connected_; }
    bool JobPending() const;
    // How the last job ended: Done, Failed with the reason, or Abandoned by Disconnect; None
    // while one is pending.
    JobResult LastJobResult() const;

    // Why the last connect ended without a login, for a window to show: the code (a socket
    // error, an FtpLoginFailure, or 0 for the time-out or a close without a code) and the text
    // it gave the event log. Empty text while connecting, once logged in, and before any
    // connect.
    struct ConnectFailure {
        std::int32_t code = 0;
        std::string text;
    };
    ConnectFailure LastConnectFailure() const;

    FtpClient& Client() { return client_; }
    const FtpClient& Client() const { return client_; }
    // For tests: how long a connect may take before it is given up.
    void SetConnectTimeoutMs(std::uint32_t timeoutMs) { connectTimeoutMs_ = timeoutMs; }

protected:
    bool DoWork(std::uint32_t parameter) override;
    void End(std::uint32_t parameter) override;

private:
    enum class Wake { Stop, ConnectRequest, Job, Completion, Timeout };
    struct WaitSet {
        bool connectRequest = false;
        bool job = false;
        bool completion = false;
    };

    Wake WaitFor(WaitSet set, std::uint32_t timeoutMs);
    void RunConnect();
    void RunJob();
    void EndJob(JobResult result);
    bool QueueJob(const std::string& localPath, const void* buffer, std::uint32_t size,
                  const std::string& remotePath);
    void PostCode(std::int32_t code);
    void NoteConnectFailure(std::int32_t code, std::string text);
    static void OnProgress(FtpClient* client, void* user, std::uint32_t kind, std::uint32_t detail);
    static int OnSocketEvents(AsyncSocket* socket, void* user, std::uint32_t events,
                              const std::int32_t* errors);

    EventLog* const log_;
    std::atomic<bool> connecting_{false};
    std::atomic<bool> connected_{false};
    std::atomic<std::uint32_t> connectTimeoutMs_{kConnectTimeoutMs};

    mutable std::mutex mutex_;  // the three signals and the request data below
    std::condition_variable changed_;
    bool connectRequest_ = false;
    bool job_ = false;
    bool completion_ = false;
    int jobType_ = 0;  // 2: upload
    std::uint16_t port_ = kDefaultPort;
    std::string host_;
    std::string localPath_;
    std::string remotePath_;
    const void* buffer_ = nullptr;
    std::uint32_t size_ = 0;
    JobResult lastResult_;
    ConnectFailure connectFailure_;

    FtpClient client_;  // declared last: destroyed first, while its callbacks' targets still exist
};

}  // namespace stillwave
