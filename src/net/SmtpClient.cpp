#include "net/SmtpClient.h"

#include <algorithm>
#include <utility>

#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "net/MimeAddress.h"
#include "net/MimeMessage.h"
#include "net/SmtpAuth.h"
#include "net/SmtpData.h"

namespace stillwave {

namespace {

constexpr std::string_view kLogTitle = "SMTP (E-mail)";
constexpr std::uint32_t kCloseWaitMs = 3000;

// A greeting domain from the caller goes into a command line: it ends at the first blank or
// control character.
std::string CommandWord(std::string_view text, std::size_t limit)
{
    std::size_t end = 0;
    while (end < text.size() && end < limit && static_cast<unsigned char>(text[end]) > ' ' &&
           static_cast<unsigned char>(text[end]) < 0x7F)
        ++end;
    return std::string(text.substr(0, end));
}

}  // namespace

SmtpClient::SmtpClient(EventLog* log) : log_(log) {}

SmtpClient::~SmtpClient()
{
    Shutdown(kCloseWaitMs);
    std::lock_guard lock(mutex_);
    WipeSecret(password_);
}

void SmtpClient::SetCredentials(std::string_view user, std::string_view password)
{
    std::lock_guard lock(mutex_);
    user_.assign(user.substr(0, kMaxCredentialLength));
    WipeSecret(password_);
    password_.assign(password.substr(0, kMaxCredentialLength));
}

void SmtpClient::SetAuthentication(bool autoDetect, SmtpAuthMethod method)
{
    std::lock_guard lock(mutex_);
    autoDetect_ = autoDetect;
    chosenMethod_ = method;
}

void SmtpClient::SetProgressWindow(SmtpProgressWindow* window, std::uint32_t message)
{
    std::lock_guard lock(mutex_);
    progress_ = window;
    progressMessage_ = message;
}

void SmtpClient::SetServerPort(std::uint16_t port)
{
    std::lock_guard lock(mutex_);
    port_ = port;
}

void SmtpClient::SetSecurity(EmailSecurity security, std::string trustedPemPath)
{
    std::lock_guard lock(mutex_);
    security_ = security;
    trustedPemPath_ = std::move(trustedPemPath);
}

std::string SmtpClient::LastError() const
{
    std::lock_guard lock(errorMutex_);
    return lastError_;
}

void SmtpClient::SetLastError(std::string text)
{
    if (text.size() > kMaxErrorLength)
        text.resize(kMaxErrorLength);
    std::lock_guard lock(errorMutex_);
    lastError_ = std::move(text);
}

bool SmtpClient::Send(const MimeMessage& message, std::string_view greetingDomain,
                      std::string_view host, SocketWindow* window, std::uint32_t windowMessage)
{
    if (Busy())
        return false;
    // Ends what is left of an earlier connection, waiting for its notification thread; that
    // thread may need the dialogue lock to finish, so it is not held here.
    AsyncSocket::Close(true, kCloseWaitMs);

    std::lock_guard lock(mutex_);
    Enter(Step::Idle);
    ResetDelivery();
    SetLastError(std::string());
    SetResult(JobResult());
    // The envelope is read from the headers as address lists: only their addresses, never a
    // display name or comment, go into MAIL FROM and RCPT TO.
    const std::string* to = message.TopHeader("To");
    const std::string* from = message.TopHeader("From");
    std::vector<MailAddress> senders;
    std::vector<MailAddress> recipients;
    if (to == nullptr || from == nullptr || !ParseAddressList(*from, &senders) ||
        !ParseAddressList(*to, &recipients) || senders.empty() || recipients.empty())
        return false;
    for (const MailAddress& recipient : recipients)
        recipients_.push_back("<" + recipient.Text() + ">");
    sender_ = "<" + senders.front().Text() + ">";
    data_ = DotStuffMessage(message.Write());
    dataLength_ = data_.size();
    domain_ = greetingDomain.empty() ? senders.front().domain
                                     : CommandWord(greetingDomain, kMaxDomainLength);
    host_.assign(host);

    HostEntry resolved;
    std::uint16_t portInText = 0;  // the configured port is the one used
    if (!Resolve(host, &portInText, &resolved) || resolved.addresses.empty()) {
        ResetDelivery();
        return false;
    }
    tls_ = TlsSetup{};
    ClearTls();
    if (security_ != EmailSecurity::Plain) {
        std::string error;
        tls_.context = TlsContext::Create(trustedPemPath_, &error);
        if (!tls_.context) {
            Fail(error);
            return false;
        }
        tls_.host = host_;
        if (security_ == EmailSecurity::Implicit)
            SetTlsOnConnect(tls_);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = resolved.addresses.front();

    useAuthentication_ = !user_.empty();
    method_ = autoDetect_ || chosenMethod_ == SmtpAuthMethod::DigestMd5 ? SmtpAuthMethod::CramMd5
                                                                      : chosenMethod_;
    Report(SmtpProgress::Connecting);
    SetEventMask(socket_event::ClientMask);
    SetWindow(window, windowMessage);
    Enter(Step::Greeting);
    AwaitReply();  // the connection and the greeting
    if (!Connect(&address, sizeof address)) {
        Fail("Unable to connect to the e-mail server: " + ErrorText(AsyncSocket::LastError()));
        return false;
    }
    return true;
}

void SmtpClient::Close()
{
    {
        std::lock_guard lock(mutex_);
        if (step_ != Step::Idle)
            SetResult({JobOutcome::Abandoned, std::string()});
        Enter(Step::Idle);
        ResetDelivery();
    }
    AsyncSocket::Close(false, kCloseWaitMs);
}

void SmtpClient::ResetDelivery()
{
    std::vector<std::string>().swap(recipients_);
    std::string().swap(sender_);
    std::string().swap(data_);
    nextRecipient_ = 0;
    dataPosition_ = 0;
    dataLength_ = 0;
    capabilities_ = SmtpCapabilities();
    pipelining_ = false;
    ForgetPartialReply();
}

void SmtpClient::Enter(Step step)
{
    step_ = step;
    if (step == Step::Idle)
        StopWaiting();
}

void SmtpClient::GoOnInTheClear()
{
    if (log_ != nullptr)
        log_->Post(kLogTitle, "The e-mail server does not offer STARTTLS: sending without encryption",
                   host_, kSeverityWarning);
    tls_ = TlsSetup{};
}

void SmtpClient::Report(SmtpProgress code)
{
    if (progress_ != nullptr)
        progress_->SmtpProgressMessage(progressMessage_, code, *this);
}

// Ends the delivery. The connection, the log entry and the result come first, so that whoever
// sees the report finds the client idle (and may start the next delivery) and the failure
// recorded.
void SmtpClient::Fail(std::string text)
{
    SetLastError(std::move(text));
    Enter(Step::Idle);
    AsyncSocket::Close(true, 0);
    const std::string reason = LastError();
    if (log_ != nullptr)
        log_->Post(kLogTitle, reason, host_, kSeverityError);
    SetResult({JobOutcome::Failed, reason});
    Report(SmtpProgress::Failed);
}

// The message was accepted: the delivery is done, whatever the server says to QUIT.
void SmtpClient::Finish()
{
    Enter(Step::Idle);
    AsyncSocket::Close(true, 0);
    SetResult({JobOutcome::Done, std::string()});
    Report(SmtpProgress::Done);
}

void SmtpClient::OnReply(const ServerReply& reply)
{
    std::lock_guard lock(mutex_);
    if (step_ == Step::Idle)
        return;  // the delivery ended: the reply belongs to nothing
    if (reply.truncated)
        return Fail("The e-mail server sent an overlong reply");
    HandleReply(reply);
}

// "The e-mail server did not answer within 60 seconds".
void SmtpClient::OnNoReply()
{
    std::lock_guard lock(mutex_);
    if (step_ == Step::Idle)
        return;  // nothing was due any more
    if (step_ == Step::Quit)
        return Finish();
    Fail(NoAnswerText("e-mail server", ReplyTimeoutMs()));
}

int SmtpClient::OnWrite(std::int32_t)
{
    std::lock_guard lock(mutex_);
    if (step_ == Step::Message && dataPosition_ < data_.size())
        SendData();
    return 0;
}

int SmtpClient::OnConnect(std::int32_t error)
{
    std::lock_guard lock(mutex_);
    if (error != 0 && step_ != Step::Idle)
        Fail("Unable to connect to the e-mail server: " + ErrorText(error));
    return 0;
}

int SmtpClient::OnClose(std::int32_t error)
{
    std::lock_guard lock(mutex_);
    if (step_ == Step::Idle)
        return 0;
    if (error == socket_error::TlsFailed) {
        Fail(TlsFailure());  // the certificate check or the handshake: never a retry in the clear
        return 0;
    }
    if (step_ == Step::Quit) {
        Finish();  // a server that hangs up instead of answering QUIT is done
        return 0;
    }
    Fail("The e-mail server closed the connection");
    return 0;
}

}  // namespace stillwave
