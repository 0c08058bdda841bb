#include "net/FtpClient.h"

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "net/RemotePath.h"
#include "net/SocketErrors.h"

namespace stillwave {
namespace {

constexpr const char* kLogTitle = "FTP";
constexpr std::uint32_t kResetCloseMs = 3000;
constexpr const char* kClosedByServer = "The server closed the connection";
constexpr const char* kNoLoginFolder = "The server did not name its login folder";
constexpr const char* kNameTooLong = "A remote name is too long to be sent to the server";
// Temporaries that unfinished uploads may have left; beyond this many the oldest is forgotten,
// which costs at most one more failed upload of that name.
constexpr std::size_t kMaxLeftTemporaries = 64;

}  // namespace

FtpClient::FtpClient(EventLog* log) : log_(log) {}

FtpClient::~FtpClient()
{
    Enter(FtpStep::Idle);  // releases a data path waiting for the transfer to start
    Shutdown();            // the control thread first: it drives the data path
    dataSocket_.Shutdown();
    listenSocket_.Shutdown();
}

bool FtpClient::Connect(std::string_view host, std::uint16_t port, SocketWindow* window,
                        std::uint32_t message)
{
    Reset();
    // The old control thread must be gone before a new connection starts, or it could still act
    // on a late reply of the old one.
    Shutdown();
    SetWindow(window, message);
    SetEventMask(socket_event::ClientMask);
    {
        std::lock_guard lock(mutex_);
        tls_ = TlsSetup{};
        if (security_ != FtpSecurity::Plain) {
            std::string error;
            tls_.context = TlsContext::Create(trustedPemPath_, &error);
            if (!tls_.context) {
                Post(error, kSeverityError);
                SetLastSocketError(socket_error::TlsFailed);
                return false;
            }
            tls_.host = std::string(host);
        }
        Enter(FtpStep::Greeting);
        AwaitReply();  // the connection and the greeting
    }
    if (AsyncSocket::Connect(host, port))
        return true;
    std::lock_guard lock(mutex_);
    Enter(FtpStep::Idle);
    return false;
}

bool FtpClient::Reset()
{
    const bool uploading = IsUploadStep(CloseSession());
    const bool closed = Close(false, kResetCloseMs);
    if (uploading)
        ReportUploadEnded({JobOutcome::Abandoned, std::string()});
    return closed;
}

// Forgets the login and any upload and closes the data path; the control connection is closed
// by the caller. Returns the step the client was in.
FtpStep FtpClient::CloseSession()
{
    FtpStep previous;
    {
        std::lock_guard lock(mutex_);
        previous = step_;
        Enter(FtpStep::Idle);
        folder_.clear();
        loginFolder_.reset();
        binaryType_ = false;
        ForgetPartialReply();
        ReleaseSource();
    }
    CloseDataPath();
    return previous;
}

bool FtpClient::UploadFile(const std::string& localPath, const std::string& remotePath)
{
    if (!LoggedIn())
        return false;
    const int fd = OpenRetrying(localPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (log_)
            log_->Post(kLogTitle, "Unable to open local file", localPath, kSeverityError);
        return false;
    }
    Source source;
    source.file = std::make_shared<FileDescriptor>(fd);
    return StartUpload(std::move(source), remotePath);
}

bool FtpClient::UploadBuffer(const void* buffer, std::uint32_t size, const std::string& remotePath)
{
    if (!buffer)
        return false;
    Source source;
    source.buffer = static_cast<const std::uint8_t*>(buffer);
    source.size = size;
    return StartUpload(std::move(source), remotePath);
}

bool FtpClient::StartUpload(Source source, const std::string& remotePath)
{
    std::lock_guard lock(mutex_);
    const std::string fileName = FileNamePart(remotePath);
    if (step_ != FtpStep::Ready || fileName.empty() ||
        !FtpArgumentProblem(remotePath, kMaxRemotePathBytes).empty())
        return false;
    fileName_ = fileName;
    tempName_ = "tmp_" + fileName;
    directory_ = DirectoryPart(remotePath);
    // In the upload's folder already, the upload goes straight on towards STOR.
    const bool inFolder = directory_ == folder_;
    const auto [step, line] = inFolder ? std::pair{FtpStep::Ready, std::string()} : FolderStart();
    if (step == FtpStep::Idle) {
        // Only a new connection starts from a folder it can name again.
        Post(kNoLoginFolder, kSeverityError);
        HangUp(0);
        return false;
    }
    if (!inFolder && line.empty())
        return false;
    {
        std::lock_guard state(stateMutex_);
        source_ = std::move(source);
    }
    SetResult(JobResult());
    // The step is entered before the command goes out: its reply may come at once.
    const std::string failure = inFolder ? SendBeforeStore() : SendCommand(step, line);
    if (failure.empty())
        return true;
    Post(failure, kSeverityError);
    Enter(FtpStep::Ready);
    CloseDataPath();
    ReleaseSource();
    return false;
}

std::pair<FtpStep, std::string> FtpClient::FolderStart()
{
    if (!loginFolder_)
        return {FtpStep::PrintDirectory, "PWD\r\n"};
    return FolderCommand();
}

std::pair<FtpStep, std::string> FtpClient::FolderCommand()
{
    const std::optional<std::string> name = FolderName(directory_);
    if (!name)
        return {FtpStep::Idle, std::string()};
    folderName_ = *name;
    levelNames_.clear();
    nextLevel_ = 0;
    for (const std::string& level : RemoteFolderLevels(directory_))
        levelNames_.push_back(FolderName(level).value_or(level));
    if (directory_.empty())  // the login folder is there already
        return {FtpStep::ChangeDirectory, FtpCommandLine("CWD", folderName_, kMaxTextBytes)};
    return {FtpStep::MakeDirectory, FtpCommandLine("MKD", folderName_, kMaxTextBytes)};
}

// From the login folder a folder is named as the caller wrote it. Elsewhere a relative folder
// (and the login folder itself) is named from the login folder, which PWD told.
std::optional<std::string> FtpClient::FolderName(const std::string& directory) const
{
    if (folder_.empty() || (!directory.empty() && directory.front() == '/'))
        return directory;
    if (!loginFolder_ || loginFolder_->empty())
        return std::nullopt;
    if (directory.empty())
        return *loginFolder_;
    return JoinRemotePath(*loginFolder_, directory);
}

void FtpClient::Enter(FtpStep step)
{
    {
        std::lock_guard lock(stateMutex_);
        step_ = step;
    }
    stateChanged_.notify_all();
    if (step == FtpStep::Idle || step == FtpStep::Ready)
        StopWaiting();
}

void FtpClient::OnReply(const ServerReply& reply)
{
    std::lock_guard lock(mutex_);
    const FtpStep step = step_;
    if (step == FtpStep::Idle)
        return;  // the session was reset: the reply belongs to nothing
    if (reply.code >= 400) {
        switch (RefusalMeaning(step)) {
        case FtpRefusal::EndsLogin:
            return FailLogin(reply.text);
        case FtpRefusal::EndsUpload:
            return FailUpload(reply.text);
        case FtpRefusal::Warning:
            Post(reply.text, kSeverityWarning);
            break;
        case FtpRefusal::Harmless:
        case FtpRefusal::Fallback:
            break;
        }
    }
    switch (step) {
    case FtpStep::Idle:
    case FtpStep::Ready:  // nothing asked: "421 Control connection timed out."
        break;
    case FtpStep::Greeting:  // "220 Test server ready."
        OnGreeting(reply);
        break;
    case FtpStep::AuthTls:
        OnAuthTlsAnswered(reply);
        break;
    case FtpStep::ProtectionBuffer:  // "200 PBSZ=0 successful."
        Next(FtpStep::Protection, "PROT P\r\n");
        break;
    case FtpStep::Protection:  // "200 Protection set to Private"
        SendUser();
        break;
    case FtpStep::User:  // "331 Username ok, send password."
        OnUserAnswered(reply);
        break;
    case FtpStep::Password:  // "230 Login successful."
        OnPasswordAnswered(reply);
        break;
    case FtpStep::PrintDirectory:  // "257 "/" is the current directory."
        OnLoginFolderAnswered(reply);
        break;
    case FtpStep::MakeDirectory:  // "257 "/cam" directory created." or "550 File exists."
        // A folder of one level was made (or found) by this MKD already.
        Next(levelNames_.size() > 1 ? FtpStep::TryDirectory : FtpStep::ChangeDirectory,
             FtpCommandLine("CWD", folderName_, kMaxTextBytes));
        break;
    case FtpStep::TryDirectory:  // "250 ..." or "550 No such file or directory."
        OnTryDirectoryAnswered(reply);
        break;
    case FtpStep::MakeLevel:  // "257 "/cam/2027" directory created." or "550 File exists."
        MakeNextLevel();
        break;
    case FtpStep::ChangeDirectory:  // "250 "/cam" is the current directory."
        OnFolderEntered();
        break;
    case FtpStep::DeleteTemporary:  // "250 File removed." or "550 No such file or directory."
        Continue(SendTypeOrDataPort());
        break;
    case FtpStep::Type:  // "200 Type set to: Binary."
        // Refused, it is asked for again with the next upload.
        binaryType_ = reply.code < 300;
        Continue(SendDataPort());
        break;
    case FtpStep::DataPort:  // "227 Entering passive mode (127,0,0,1,181,93)."
        OnDataPortAnswered(reply);
        break;
    case FtpStep::Store:  // "150 File status okay. About to open data connection."
        OnStoreAnswered(reply);
        break;
    case FtpStep::Transfer:  // "226 Transfer complete."
        if (reply.code < 200)
            AwaitReply();  // another preliminary reply: the final one is still due
        else
            OnTransferComplete(reply);
        break;
    case FtpStep::RenameFrom:       // "350 Ready for destination name."
    case FtpStep::RenameFromAgain:  // (the same)
        Next(step == FtpStep::RenameFrom ? FtpStep::RenameTo : FtpStep::RenameToAgain,
             FtpCommandLine("RNTO", fileName_, kMaxTextBytes));
        break;
    case FtpStep::RenameTo:  // "250 Renaming ok." or "550 File exists."
        OnRenamed(reply);
        break;
    case FtpStep::DeleteFinal:  // "250 File removed." or "550 No such file or directory."
        Next(FtpStep::RenameFromAgain, FtpCommandLine("RNFR", tempName_, kMaxTextBytes));
        break;
    case FtpStep::RenameToAgain:  // "250 Renaming ok."
        FinishUpload();
        break;
    }
}

// A failed login closes the connection at once; the reason is the server's reply, not a code of
// ours, so that a wrong password reads as the server put it.
void FtpClient::OnGreeting(const ServerReply& reply)
{
    if (reply.code >= 300)  // "421 Too many connections."
        return FailLogin(reply.text);
    if (!tls_.context)
        return SendUser();
    Enter(FtpStep::AuthTls);
    if (!SendLine("AUTH TLS\r\n"))
        FailLogin(ErrorCodeMessage(LastError()));
}

// "234 AUTH TLS successful": the handshake starts at once and the commands after it wait in
// the channel until it is through. "500 Command not understood.": no TLS on this server.
void FtpClient::OnAuthTlsAnswered(const ServerReply& reply)
{
    if (reply.code != 234) {
        if (security_ == FtpSecurity::Required)
            return FailLogin("The server does not offer TLS, which the settings require: " +
                             std::string(WithoutLineEnd(reply.text)));
        Post("The server does not offer TLS: logging in without encryption", kSeverityWarning);
        tls_ = TlsSetup{};
        return SendUser();
    }
    ForgetPartialReply();  // nothing sent in the clear may pass for a reply under TLS
    if (!StartTls(tls_))
        return FailLogin(ErrorCodeMessage(LastError()));
    Next(FtpStep::ProtectionBuffer, "PBSZ 0\r\n");
}

void FtpClient::SendUser()
{
    Enter(FtpStep::User);
    SendCredential("USER", userName_, "user name");
}

void FtpClient::OnUserAnswered(const ServerReply& reply)
{
    if (reply.code >= 400)  // "530 Not allowed."
        return FailLogin(reply.text);
    Enter(FtpStep::Password);
    SendCredential("PASS", password_, "password");
}

// A user name or password that cannot be sent as it is ends the login with the reason; its
// value is never logged.
void FtpClient::SendCredential(std::string_view verb, const std::string& value,
                               std::string_view what)
{
    const std::string line = FtpCommandLine(verb, value, kMaxTextBytes);
    if (line.empty()) {
        return FailLogin("The " + std::string(what) + " cannot be sent to the server: " +
                         FtpArgumentProblem(value, kMaxTextBytes));
    }
    if (!SendLine(line))
        FailLogin(ErrorCodeMessage(LastError()));
}

void FtpClient::OnPasswordAnswered(const ServerReply& reply)
{
    if (reply.code >= 300)  // "530 Authentication failed." or "332 Need account for login."
        return FailLogin(reply.text);
    Enter(FtpStep::Ready);
    Report(ftp_progress::LoggedIn, 3);
}

// The login folder is where the connection still is; a server that names none leaves the
// connection unable to come back once it has left, which the next folder change finds out.
void FtpClient::OnLoginFolderAnswered(const ServerReply& reply)
{
    loginFolder_ = ParseFolderReply(reply.text, kMaxTextBytes);
    const auto [step, line] = FolderCommand();
    Next(step, line);
}

// An existing folder is entered at once, for no more commands than a folder of one level. One
// that is not there for good may lack a level above it: the levels are made top down, then the
// folder is entered again, and a refusal of that ends the upload with the server's reply.
void FtpClient::OnTryDirectoryAnswered(const ServerReply& reply)
{
    if (reply.code >= 500)
        return MakeNextLevel();
    if (reply.code >= 400)  // "421 Too busy.": the folder may well be there
        return FailUpload(reply.text);
    OnFolderEntered();
}

void FtpClient::MakeNextLevel()
{
    if (nextLevel_ < levelNames_.size())
        return Next(FtpStep::MakeLevel,
                    FtpCommandLine("MKD", levelNames_[nextLevel_++], kMaxTextBytes));
    Next(FtpStep::ChangeDirectory, FtpCommandLine("CWD", folderName_, kMaxTextBytes));
}

void FtpClient::OnFolderEntered()
{
    folder_ = directory_;
    Continue(SendBeforeStore());
}

// STOR replaces a file on nearly every server, so the temporary is deleted first only where an
// upload that failed after its STOR may have left one behind (a server may refuse to store over
// it, or hold it with other permissions).
std::string FtpClient::SendBeforeStore()
{
    if (MayHaveLeftTemporary())
        return SendCommand(FtpStep::DeleteTemporary,
                           FtpCommandLine("DELE", tempName_, kMaxTextBytes));
    return SendTypeOrDataPort();
}

// The transfer type holds for the whole connection, so it is set with the first upload only.
std::string FtpClient::SendTypeOrDataPort()
{
    if (!binaryType_)
        return SendCommand(FtpStep::Type, "TYPE I\r\n");
    return SendDataPort();
}

std::string FtpClient::SendDataPort()
{
    if (passive_)
        return SendCommand(FtpStep::DataPort, "PASV\r\n");
    // Listening starts before PORT goes out: a server may connect as soon as it reads PORT.
    std::uint32_t local;
    std::uint16_t port;
    if (!LocalAddress(&local) || !OpenListener(local, &port))
        return ErrorCodeMessage(LastError());
    return SendCommand(FtpStep::DataPort, PortCommand(local, port));
}

std::string FtpClient::TemporaryPath() const
{
    return directory_ + '/' + tempName_;
}

bool FtpClient::MayHaveLeftTemporary() const
{
    return std::find(leftTemporaries_.begin(), leftTemporaries_.end(), TemporaryPath()) !=
           leftTemporaries_.end();
}

void FtpClient::RememberTemporary()
{
    if (MayHaveLeftTemporary())
        return;
    if (leftTemporaries_.size() >= kMaxLeftTemporaries)
        leftTemporaries_.pop_front();
    leftTemporaries_.push_back(TemporaryPath());
}

void FtpClient::ForgetTemporary()
{
    const auto it = std::find(leftTemporaries_.begin(), leftTemporaries_.end(), TemporaryPath());
    if (it != leftTemporaries_.end())
        leftTemporaries_.erase(it);
}

void FtpClient::OnDataPortAnswered(const ServerReply& reply)
{
    if (passive_) {
        if (const std::string failure = OpenPassiveDataPath(reply.text); !failure.empty())
            return FailUpload(failure);
    }
    // From here until the rename the server may hold a temporary of ours.
    RememberTemporary();
    Next(FtpStep::Store, FtpCommandLine("STOR", tempName_, kMaxTextBytes));
}

// A data connection that failed already ends the upload here, before the server has the
// temporary; the data path restarts the reply wait as the bytes go out.
void FtpClient::OnStoreAnswered(const ServerReply& reply)
{
    if (reply.code >= 200)  // "226 Transfer complete." with no transfer started
        return OnTransferComplete(reply);
    if (const std::optional<std::string> failure = DataPathFailure())
        return FailUpload(*failure);
    Enter(FtpStep::Transfer);
    AwaitReply();
}

// The server's word alone does not make the file whole: a server may take a reset data
// connection for the end of the file. Only a data connection that carried every byte and ended
// cleanly lets the temporary be renamed.
void FtpClient::OnTransferComplete(const ServerReply& reply)
{
    const std::string failure = AwaitDataPathEnd();
    CloseDataPath();
    if (!failure.empty())
        return FailUpload(failure);
    if (reply.code >= 300)  // no final reply of ours to a transfer
        return FailUpload(reply.text);
    Next(FtpStep::RenameFrom, FtpCommandLine("RNFR", tempName_, kMaxTextBytes));
}

// The server answers the transfer once it has our end of data, so the data connection is about
// to see the server's end too: it is given its time-out to get there.
std::string FtpClient::AwaitDataPathEnd()
{
    std::unique_lock lock(stateMutex_);
    stateChanged_.wait_for(lock, std::chrono::milliseconds(kDataEndTimeoutMs),
                           [this] { return dataPath_ != DataPath::Sending; });
    switch (dataPath_) {
    case DataPath::Ended:
        return std::string();
    case DataPath::Failed:
        return dataFailure_;
    case DataPath::Waiting:
        return "The server reported the transfer complete before the data connection carried "
               "anything";
    case DataPath::Sending:
        break;
    }
    return "The server did not end the data connection in time";
}

// Renaming over the final name replaces it in one step. A server that cannot replace a file
// refuses for good (5xx); the old file is then deleted and the rename tried again. A refusal for
// now (4xx) ends the upload and leaves the published file as it was: deleting it then could
// leave the site without one.
void FtpClient::OnRenamed(const ServerReply& reply)
{
    if (reply.code >= 500)  // "550 File exists."
        return Next(FtpStep::DeleteFinal, FtpCommandLine("DELE", fileName_, kMaxTextBytes));
    if (reply.code >= 300)  // "450 File busy.", or no final reply at all
        return FailUpload(reply.text);
    FinishUpload();
}

void FtpClient::FinishUpload()
{
    ForgetTemporary();      // renamed: no temporary is left
    Enter(FtpStep::Ready);  // the data path closed with the end of the transfer
    ReleaseSource();
    ReportUploadEnded({JobOutcome::Done, std::string()});
}

void FtpClient::Next(FtpStep next, const std::string& line)
{
    Continue(SendCommand(next, line));
}

std::string FtpClient::SendCommand(FtpStep next, const std::string& line)
{
    if (line.empty())  // a name too long for a command line
        return kNameTooLong;
    Enter(next);
    if (!SendLine(line))
        return ErrorCodeMessage(LastError());
    return std::string();
}

void FtpClient::Continue(const std::string& failure)
{
    if (!failure.empty())
        FailUpload(failure);
}

// "The server did not answer within 60 seconds". During the login the owner hears of it as a
// Close event without a code, as the reason is logged.
void FtpClient::OnNoReply()
{
    std::lock_guard lock(mutex_);
    const FtpStep step = step_;
    if (step == FtpStep::Idle || step == FtpStep::Ready)
        return;  // nothing was due any more
    // The data connection failed (it woke us): the upload ends now, for that reason.
    if (step == FtpStep::DataPort || step == FtpStep::Store || step == FtpStep::Transfer) {
        if (const std::optional<std::string> failure = DataPathFailure())
            return FailUpload(*failure);
    }
    const std::string text = NoAnswerText("server", ReplyTimeoutMs());
    if (IsUploadStep(step))
        return FailUpload(text);
    Post(text, kSeverityError);
    HangUp(0);
}

// No connection: nothing is due any more. The owner learns of it from the notification that
// follows this handler.
int FtpClient::OnConnect(std::int32_t error)
{
    if (error != 0) {
        std::lock_guard lock(mutex_);
        Enter(FtpStep::Idle);
    }
    return 1;
}

// The server hung up. During an upload that ends it, logged with the socket's code when the
// connection was cut rather than closed; otherwise the owner learns of the close from the
// notification that follows this handler.
int FtpClient::OnClose(std::int32_t error)
{
    std::lock_guard lock(mutex_);
    if (error == socket_error::TlsFailed) {
        // The certificate check or the handshake failed: its reason, never a retry in the clear.
        const std::string reason = TlsFailure();
        if (!IsUploadStep(step_)) {
            FailLogin(reason);
            return 1;
        }
        Post(reason, kSeverityError);
        HangUp(0);
        ReportUploadEnded({JobOutcome::Failed, reason});
        return 1;
    }
    if (IsUploadStep(step_)) {
        std::string reason = kClosedByServer;
        if (error != 0)
            reason += "\r\n" + ErrorCodeMessage(error);
        Post(reason, kSeverityError);
        HangUp(0);
        ReportUploadEnded({JobOutcome::Failed, kClosedByServer});
    }
    return 1;
}

// Login failed: the server's reply goes to the event log, the connection closes, then the owner
// hears of it as a Close event with code 0, as the reason is logged.
std::string FtpClient::TakeLoginRefusal()
{
    std::lock_guard lock(refusalMutex_);
    return std::exchange(loginRefusal_, std::string());
}

void FtpClient::FailLogin(std::string_view reply)
{
    {
        std::lock_guard lock(refusalMutex_);
        loginRefusal_ = std::string(WithoutLineEnd(reply));
    }
    Post(WithoutLineEnd(reply), kSeverityError);
    HangUp(0);
}

// The upload cannot go on: the reason goes to the event log and the upload ends. The owner hears
// of the close as a Close event with code 0, as the reason is logged.
void FtpClient::FailUpload(std::string_view logged)
{
    Post(logged, kSeverityError);
    HangUp(0);
    ReportUploadEnded({JobOutcome::Failed, std::string(WithoutLineEnd(logged))});
}

// Closes the session and only then tells the owner, as a Close notification carrying `code`, so
// that what the owner does about it (a reset, its flags) finds the connection settled.
void FtpClient::HangUp(std::int32_t code)
{
    CloseSession();
    Close(false, kResetCloseMs);
    NetworkEvents closed;
    closed.errors[socket_event::SlotOf(socket_event::Close)] = code;
    Notify(socket_event::Close, closed.errors.data());
}

// The client's last call on an upload: the connection is settled and the source let go before,
// so that whoever sees the report may at once let go of what it lent the upload (the buffer, the
// progress window).
void FtpClient::ReportUploadEnded(JobResult result)
{
    SetResult(std::move(result));
    Report(ftp_progress::UploadEnded, 0);
}

// Called with the step already out of the transfer: a chunk being sent from the source is
// waited for, later ones see the step and stop.
void FtpClient::ReleaseSource()
{
    {
        std::lock_guard state(stateMutex_);
        source_ = Source{};
    }
    std::lock_guard sending(sendMutex_);
}

// The window first, then the callback: an owner that polls what its callback records then knows
// that its window has been told too.
void FtpClient::Report(std::uint32_t kind, std::uint32_t detail)
{
    FtpProgressCallback callback;
    void* user;
    FtpProgressWindow* window;
    std::uint32_t message;
    {
        std::lock_guard lock(mutex_);
        callback = progress_;
        user = progressUser_;
        window = progressWindow_;
        message = progressMessage_;
    }
    if (window)
        window->SendProgressMessage(message, kind, detail);
    if (callback)
        callback(this, user, kind, detail);
}

void FtpClient::Post(std::string_view message, std::uint32_t severity)
{
    if (log_)
        log_->Post(kLogTitle, message, std::string_view(), severity);
}

void FtpClient::SetUserName(std::string name)
{
    std::lock_guard lock(mutex_);
    userName_ = std::move(name);
}

void FtpClient::SetSecurity(FtpSecurity security, std::string trustedPemPath)
{
    std::lock_guard lock(mutex_);
    security_ = security;
    trustedPemPath_ = std::move(trustedPemPath);
}

void FtpClient::SetPassword(std::string password)
{
    std::lock_guard lock(mutex_);
    password_ = std::move(password);
}

void FtpClient::SetProgressCallback(FtpProgressCallback callback, void* user)
{
    std::lock_guard lock(mutex_);
    progress_ = callback;
    progressUser_ = user;
}

void FtpClient::SetProgressWindow(FtpProgressWindow* window, std::uint32_t message)
{
    std::lock_guard lock(mutex_);
    progressWindow_ = window;
    progressMessage_ = message;
}

}  // namespace stillwave
