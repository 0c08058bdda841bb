#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/AsyncSocket.h"
#include "net/Dialogue.h"
#include "net/FtpProtocol.h"
#include "platform/FileDescriptor.h"

namespace stillwave {

class EventLog;
class FtpClient;

// Progress reports of the client (kind, detail).
namespace ftp_progress {
inline constexpr std::uint32_t LoggedIn = 1;     // detail 3
inline constexpr std::uint32_t UploadEnded = 2;  // detail 0: how, says Result()
}  // namespace ftp_progress

using FtpProgressCallback = void (*)(FtpClient* client, void* user, std::uint32_t kind,
                                     std::uint32_t detail);

// Receives the client's progress reports, synchronously on the control connection's thread. It
// must not wait for a thread that may itself be calling into the client.
class FtpProgressWindow {
public:
    virtual ~FtpProgressWindow() = default;
    virtual void SendProgressMessage(std::uint32_t message, std::uint32_t kind,
                                     std::uint32_t detail) = 0;
};

// An FTP client driven by the replies on its control connection (the object itself). It logs in
// and uploads one file at a time, from memory or from a local file, under "tmp_<name>" which it
// then renames over the final name, so nobody ever sees a half-written file nor a missing one:
//
//   [PWD,] MKD dir, CWD dir (when the folder differs from the last upload's), [DELE tmp_name,]
//   [TYPE I,] PASV or PORT, STOR tmp_name, RNFR tmp_name, RNTO name
//
// TYPE I goes out with the first upload of a connection only. DELE tmp_name goes out only when
// an earlier upload of that name failed after its STOR, so that the server may still hold its
// temporary; the client remembers such names across its connections.
//
// A folder of several levels ("webcam/2027/01") that CWD cannot enter for good is made level by
// level, top down (MKD webcam, MKD webcam/2027, MKD webcam/2027/01, each of which may exist
// already), then entered again; an existing folder costs no more than MKD and CWD.
//
// A server that will not rename onto an existing file refuses that RNTO for good (5xx); the
// client then sends DELE name, RNFR tmp_name, RNTO name. A refusal for now (4xx) fails the upload
// and leaves the published file alone. The remote folder of an upload is taken from the login
// folder, as FTP paths are: before it first leaves that folder the connection asks where it is
// (PWD), so that a later upload can name any folder from wherever the connection is.
//
// Each reply is handled in the FtpStep that waited for it; Enter is the only place the step
// changes. A refused login ends the connection with the server's reply in the event log. A
// refused command (other than PWD, the MKDs and the DELEs, which may fail harmlessly, and a
// permanent refusal of the first RNTO or of the first CWD of a deep folder), a reply that does
// not come within the reply time-out and a connection the server closes end the upload as
// failed: the reason goes to the event log, the connection closes and the owner hears of the
// close through the socket callback (Close event). The client never sends QUIT: closing ends a
// session.
//
// An upload is done only when every byte went out over a data connection that the server ended
// cleanly after our end of data (FinishConnection), the server confirmed the transfer and the
// rename went through. A data connection that failed or never opened fails the upload, whatever
// the server replies.
//
// Every upload ends with one UploadEnded report, sent to the progress window and then to the
// progress callback, and only once the client is through with the upload: the connection is
// settled, the buffer is no longer read, and Result tells how it ended. Nothing of the job
// is called after it.
//
// In active mode the client listens on a port the system picks, on the address its control
// connection uses, and takes the data connection only from the server.
//
// Threads: replies are handled on the control connection's notification thread, the data is
// sent on the data connection's thread (passive) or the listening socket's (active). The owner
// calls Connect, Reset and the uploads from its own thread.
class FtpClient : public Dialogue {
public:
    // Data goes out in pieces of this size: one full TLS record each, and few system calls.
    static constexpr std::size_t kChunkBytes = 16384;
    static constexpr std::uint32_t kPartialSendPauseMs = 50;
    static constexpr std::size_t kMaxTextBytes = 1023;  // user name, password, paths
    // The longest remote path of an upload: its temporary name, "tmp_" and the file name, must
    // fit a command too.
    static constexpr std::size_t kMaxRemotePathBytes = kMaxTextBytes - 4;
    // How long an open data connection waits for the server to accept the transfer.
    static constexpr std::uint32_t kTransferStartTimeoutMs = 30000;
    // How long the data connection waits, once all is sent, for the server to end it too.
    static constexpr std::uint32_t kDataEndTimeoutMs = 30000;

    explicit FtpClient(EventLog* log);
    ~FtpClient() override;

    // Resets the client, then connects the control connection; login follows the greeting.
    // `window` (may be null) receives the socket notifications.
    bool Connect(std::string_view host, std::uint16_t port, SocketWindow* window,
                 std::uint32_t message);
    // Closes the control and data connections (without waiting) and forgets the login. An
    // upload in progress ends as abandoned, with the UploadEnded report.
    bool Reset();
    // Refused (false, nothing sent) unless logged in and idle, the remote path names a file
    // (at most kMaxRemotePathBytes, no line breaks) and, for a file, the file opens. A buffer is not
    // copied: it must stay valid until the UploadEnded report.
    bool UploadFile(const std::string& localPath, const std::string& remotePath);
    bool UploadBuffer(const void* buffer, std::uint32_t size, const std::string& remotePath);

    // Set by the owner before Connect. The password is kept in memory only and never logged.
    void SetUserName(std::string name);
    void SetPassword(std::string password);
    void SetPassive(bool passive) { passive_ = passive; }
    // TLS for the connection and its data connections, checked against the system's trust
    // store and the certificates of `trustedPemPath` (may be empty).
    void SetSecurity(FtpSecurity security, std::string trustedPemPath);
    bool Passive() const { return passive_; }
    void SetProgressCallback(FtpProgressCallback callback, void* user);
    void SetProgressWindow(FtpProgressWindow* window, std::uint32_t message);

    bool LoggedIn() const { return step_ >= FtpStep::Ready; }
    // The server's reply that refused the last login (its greeting, the user name or the
    // password), once: reading it clears it. Empty when no login was refused since.
    std::string TakeLoginRefusal();

protected:
    void OnReply(const ServerReply& reply) override;
    void OnNoReply() override;
    int OnWrite(std::int32_t) override { return 1; }
    int OnConnect(std::int32_t error) override;
    int OnClose(std::int32_t error) override;

private:
    // How the data connection of the current upload stands.
    enum class DataPath {
        Waiting,  // being opened or open, nothing sent yet
        Sending,  // the source is going out
        Ended,    // every byte went out and the server ended the connection after ours
        Failed,   // dataFailure_ says why
    };

    // Where the bytes of the current upload come from.
    struct Source {
        const std::uint8_t* buffer = nullptr;  // null: the file
        std::uint32_t size = 0;
        std::shared_ptr<FileDescriptor> file;
        bool taken = false;  // the transfer has started sending it
    };

    void Enter(FtpStep step);
    // The handlers of the steps that do more than send the next command.
    void OnGreeting(const ServerReply& reply);
    void OnAuthTlsAnswered(const ServerReply& reply);
    void SendUser();
    void SendCredential(std::string_view verb, const std::string& value, std::string_view what);
    void OnUserAnswered(const ServerReply& reply);
    void OnPasswordAnswered(const ServerReply& reply);
    void OnLoginFolderAnswered(const ServerReply& reply);
    void OnTryDirectoryAnswered(const ServerReply& reply);
    // MKD of the next level of the upload's folder, or CWD once every level was asked for.
    void MakeNextLevel();
    void OnFolderEntered();
    // The commands between the folder and STOR, each entering its step and sending its line;
    // empty when it went out, else why it could not.
    std::string SendBeforeStore();
    std::string SendTypeOrDataPort();
    std::string SendDataPort();
    // The temporary of the current upload as the client remembers it: folder and name.
    std::string TemporaryPath() const;
    bool MayHaveLeftTemporary() const;
    void RememberTemporary();
    void ForgetTemporary();
    void OnDataPortAnswered(const ServerReply& reply);
    void OnStoreAnswered(const ServerReply& reply);
    void OnTransferComplete(const ServerReply& reply);
    // The data connection's end, waited for once the server said the transfer is complete;
    // empty when it ended as it should, else why not.
    std::string AwaitDataPathEnd();
    void OnRenamed(const ServerReply& reply);
    // Enters `next` and sends its command; a command that cannot go out fails the upload.
    void Next(FtpStep next, const std::string& line);
    // The same without failing: empty when the command went out, else why not.
    std::string SendCommand(FtpStep next, const std::string& line);
    // Fails the upload for a non-empty `failure`.
    void Continue(const std::string& failure);
    bool StartUpload(Source source, const std::string& remotePath);
    // The first command of an upload to another folder than the last one's: its step and line.
    std::pair<FtpStep, std::string> FolderStart();
    // MKD (or, for the login folder, CWD) towards the upload's folder; empty when the folder
    // cannot be named from where the connection is.
    std::pair<FtpStep, std::string> FolderCommand();
    // A folder of the caller's (the upload's, or a level of it) as the server is to be told it,
    // from the folder the connection is in.
    std::optional<std::string> FolderName(const std::string& directory) const;
    void FinishUpload();
    void FailLogin(std::string_view reply);
    void FailUpload(std::string_view logged);
    void HangUp(std::int32_t code);
    void ReportUploadEnded(JobResult result);
    FtpStep CloseSession();
    void ReleaseSource();
    void Report(std::uint32_t kind, std::uint32_t detail);
    void Post(std::string_view message, std::uint32_t severity);

    // The data connection (FtpDataPath.cpp).
    // Empty once the connection is under way, else why it cannot be.
    std::string OpenPassiveDataPath(std::string_view reply);
    bool OpenListener(std::uint32_t localAddress, std::uint16_t* port);
    void CloseDataPath();
    static int DataCallback(AsyncSocket* socket, void* user, std::uint32_t events,
                            const std::int32_t* errors);
    static int AcceptCallback(AsyncSocket* socket, void* user, std::uint32_t events,
                              const std::int32_t* errors);
    void OnAcceptEvent();
    void OnDataEvents(std::uint32_t events, const std::int32_t* errors);
    // The data connection runs TLS when the control connection does.
    void PlanDataTls();
    bool WaitForTransferStart();
    // Takes the source for sending; false when it went out already (a second notification).
    bool TakeSource(Source* source);
    // Sends the whole source; empty when every byte was handed over, else why not.
    std::string SendSource(const Source& source);
    void SendAndFinish();
    void StartDataPath();
    // Records how the data connection ended: empty `failure` for a clean end. A failure wakes
    // the control connection (OnNoReply), so the upload ends without waiting for the server.
    void EndDataPath(std::string failure);
    std::optional<std::string> DataPathFailure();

    EventLog* const log_;

    mutable std::recursive_mutex mutex_;  // the dialogue, names and settings below
    std::atomic<FtpStep> step_{FtpStep::Idle};
    // Where the connection is: the folder part of the last upload that entered one, as the
    // caller wrote it; empty for the login folder.
    std::string folder_;
    // The login folder as PWD named it, asked once per connection before it first leaves it;
    // empty when the server named none.
    std::optional<std::string> loginFolder_;
    bool binaryType_ = false;  // TYPE I was accepted on this connection
    // Temporaries (TemporaryPath) whose upload failed after its STOR went out, oldest first;
    // kept across connections, as the server keeps the files.
    std::deque<std::string> leftTemporaries_;
    std::string userName_;
    std::string password_;
    std::string fileName_;
    std::string tempName_;
    std::string directory_;   // folder part of the current upload's remote path
    std::string folderName_;  // that folder as MKD and CWD name it
    std::vector<std::string> levelNames_;  // each level of it, top down, named the same way
    std::size_t nextLevel_ = 0;            // the level MKD is to make next
    FtpProgressCallback progress_ = nullptr;
    void* progressUser_ = nullptr;
    FtpProgressWindow* progressWindow_ = nullptr;
    std::uint32_t progressMessage_ = 0;
    std::atomic<bool> passive_{true};
    FtpSecurity security_ = FtpSecurity::Plain;  // the profile says otherwise
    std::string trustedPemPath_;
    TlsSetup tls_;  // the context and host of this connection, once it asked for TLS

    // The data path: it waits for step changes and reads the source under stateMutex_, and
    // holds sendMutex_ while it sends from the source, so that the client can be sure the
    // caller's buffer is no longer read once it reports the upload ended.
    std::mutex stateMutex_;
    std::condition_variable stateChanged_;
    Source source_;
    DataPath dataPath_ = DataPath::Waiting;
    std::string dataFailure_;
    std::mutex sendMutex_;
    std::atomic<std::uint32_t> controlPeer_{0};
    std::mutex refusalMutex_;
    std::string loginRefusal_;
    // An accepted data connection (active mode) is sent on and closed on the listening socket's
    // thread; the control connection's thread closes it only once that is over, never while the
    // other is still finishing its TLS close on the same handle.
    std::mutex acceptMutex_;

    AsyncSocket dataSocket_;
    AsyncSocket listenSocket_;
};

}  // namespace stillwave
