#include "net/FtpClient.h"

#include <fcntl.h>

#include <chrono>
#include <thread>
#include <utility>

#include "log/EventLog.h"
#include "log/LogRecord.h"

namespace stillwave {
namespace {

constexpr const char* kLogTitle = "FTP";
constexpr int kSendAttempts = 100;  // a command line that meets a full buffer is retried briefly
constexpr std::uint32_t kResetCloseMs = 3000;

}  // namespace

FtpClient::FtpClient(EventLog* log) : log_(log) {}

FtpClient::~FtpClient()
{
    SetUploadState(0);  // releases a data path waiting for the transfer to start
    Shutdown();         // the control thread first: it drives the data path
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
    loginState_ = 0;
    SetWindow(window, message);
    SetEventMask(socket_event::ClientMask);
    return AsyncSocket::Connect(host, port);
}

bool FtpClient::Reset()
{
    int previous;
    {
        std::lock_guard lock(mutex_);
        ++resets_;
        loginState_ = 0;
        directoryPending_ = true;
        reader_.Clear();
        previous = uploadState_.exchange(0);
        {
            std::lock_guard state(stateMutex_);
            source_ = Source{};
        }
        stateChanged_.notify_all();
        std::lock_guard sending(sendMutex_);  // a chunk being sent from the source is done
    }
    CloseDataPath();
    const bool closed = Close(false, kResetCloseMs);
    if (previous != 0)
        Report(ftp_progress::UploadEnded, 0);
    return closed;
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
    if (!LoggedIn() || uploadState_ != 0 || fileName.empty() ||
        remotePath.size() > kMaxTextBytes || HasLineBreak(remotePath))
        return false;
    fileName_ = fileName;
    tempName_ = "tmp_" + fileName;
    directory_ = DirectoryPart(remotePath);
    if (directory_.empty())
        directoryPending_ = false;
    {
        std::lock_guard state(stateMutex_);
        source_ = std::move(source);
    }
    transferError_ = 0;
    // The state is set before the command goes out: its reply may come at once.
    bool sent;
    if (directoryPending_) {
        directoryPending_ = false;
        const bool shortName = directory_.size() < 2;
        SetUploadState(shortName ? 2 : 1);
        sent = SendCommand(shortName ? "CWD" : "MKD", directory_);
    } else {
        SetUploadState(5);
        sent = SendCommand("DELE", tempName_);
    }
    if (!sent)
        SetUploadState(0);
    return sent;
}

int FtpClient::OnRead(std::int32_t)
{
    std::lock_guard lock(mutex_);
    std::uint32_t available = 0;
    BytesAvailable(&available);
    // Only what is there now is read; more data brings another Read event.
    std::size_t budget = available > 0 ? available : 1;
    std::vector<FtpReply> replies;
    char buffer[4096];
    while (budget > 0) {
        std::size_t received = 0;
        if (!Receive(buffer, std::min(sizeof buffer, budget), &received) || received == 0)
            break;
        budget -= std::min(budget, received);
        for (auto& reply : reader_.Feed(std::string_view(buffer, received)))
            replies.push_back(std::move(reply));
    }
    const std::uint64_t resets = resets_;
    for (const auto& reply : replies) {
        HandleReply(reply);
        if (resets_ != resets)
            break;  // the connection is being closed: later replies belong to nothing
    }
    return 0;
}

void FtpClient::HandleReply(const FtpReply& reply)
{
    const int state = uploadState_;
    // MKD (1) and the DELEs (5, 8) may fail without harm: the directory may exist, the file not.
    if (reply.code >= 400 && state != 1 && state != 5 && state != 8) {
        // A refused transfer (7) must not go on to rename an incomplete file over a good one.
        if (state == 2 || state == 4 || state == 6 || state == 7 || state == 9 || state == 10) {
            AbandonUpload(reply.text);
            return;
        }
        Post(reply.text, kSeverityWarning);
    }
    if (loginState_ != 3)
        RunLogin(reply.code);
    else if (state != 0)
        RunUpload(reply);
}

void FtpClient::RunLogin(unsigned code)
{
    switch (loginState_) {
    case 0:  // greeting
        if (code >= 300)
            return FailLogin(socket_error::ConnectionRefused);
        loginState_ = 1;
        if (!SendCommand("USER", userName_))
            FailLogin(87);
        return;
    case 1:  // USER answered
        if (code >= 400)
            return FailLogin(87);
        loginState_ = 2;
        if (!SendCommand("PASS", password_))
            FailLogin(86);
        return;
    case 2:  // PASS answered
        if (code >= 300)
            return FailLogin(86);
        loginState_ = 3;
        Report(ftp_progress::LoggedIn, 3);
        return;
    default:
        return;
    }
}

void FtpClient::RunUpload(const FtpReply& reply)
{
    switch (uploadState_) {
    case 1:  // MKD answered, whatever it said
        SetUploadState(2);
        SendCommand("CWD", directory_.empty() ? std::string("/") : directory_);
        break;
    case 2:  // CWD
        SetUploadState(5);
        SendCommand("DELE", tempName_);
        break;
    case 5:  // DELE of the temporary name
        SetUploadState(3);
        SendLine("TYPE I\r\n");
        break;
    case 3:  // TYPE
        if (passive_) {
            SetUploadState(4);
            SendLine("PASV\r\n");
            break;
        }
        // Listening starts before PORT goes out: a server may connect as soon as it reads PORT.
        std::uint32_t local;
        if (!LocalAddress(&local) || !OpenListener()) {
            AbandonUpload(ErrorCodeMessage(LastError()));
            break;
        }
        SetUploadState(4);
        SendLine(PortCommand(local, activePort_));
        break;
    case 4:  // PASV or PORT
        if (passive_ && !OpenPassiveDataPath(reply.text)) {
            AbandonUpload(reply.text);
            break;
        }
        SetUploadState(6);
        SendCommand("STOR", tempName_);
        break;
    case 6:  // STOR accepted, transfer starting
        SetUploadState(7);
        break;
    case 7:  // transfer complete
        CloseDataPath();
        if (const std::int32_t error = transferError_; error != 0) {
            AbandonUpload(ErrorCodeMessage(error));
            break;
        }
        SetUploadState(8);
        SendCommand("DELE", fileName_);
        break;
    case 8:  // DELE of the final name
        SetUploadState(9);
        SendCommand("RNFR", tempName_);
        break;
    case 9:  // RNFR
        SetUploadState(10);
        SendCommand("RNTO", fileName_);
        break;
    case 10:  // RNTO: done
        SetUploadState(0);
        {
            std::lock_guard state(stateMutex_);
            source_ = Source{};
        }
        Report(ftp_progress::UploadEnded, 0);
        break;
    default:
        break;
    }
}

// Login failed: the owner hears of it as a Close event carrying the code, then the connection
// closes.
void FtpClient::FailLogin(std::int32_t code)
{
    errors_.fill(0);
    errors_[5] = code;
    Notify(socket_event::Close, errors_.data());
    Reset();
}

// The upload cannot go on: the reason goes to the event log, the upload ends and the connection
// closes. The owner hears of the close as a Close event with code 0, as the reason is logged.
void FtpClient::AbandonUpload(std::string_view message)
{
    Post(message, kSeverityError);
    Reset();
    errors_.fill(0);
    Notify(socket_event::Close, errors_.data());
}

bool FtpClient::SendCommand(const char* verb, std::string_view argument)
{
    const std::string_view name(verb);
    if (name != "USER" && name != "PASS" && !LoggedIn())
        return false;
    if (HasLineBreak(argument) || argument.size() > kMaxTextBytes)
        return false;
    std::string line(name);
    line += ' ';
    line += argument;
    line += "\r\n";
    return SendLine(line);
}

bool FtpClient::SendLine(const std::string& line)
{
    std::size_t done = 0;
    for (int attempt = 0; attempt < kSendAttempts && done < line.size(); ++attempt) {
        std::size_t sent = 0;
        if (Send(line.data() + done, line.size() - done, &sent)) {
            done += sent;
            continue;
        }
        if (LastError() != socket_error::WouldBlock)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done == line.size();
}

void FtpClient::SetUploadState(int state)
{
    {
        std::lock_guard lock(stateMutex_);
        uploadState_ = state;
    }
    stateChanged_.notify_all();
}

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
    if (callback)
        callback(this, user, kind, detail);
    if (window)
        window->SendProgressMessage(message, kind, detail);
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
