#include "net/SmtpClient.h"

#include <algorithm>

#include "net/Base64.h"
#include "net/SmtpAuth.h"

// The reply-driven half of SmtpClient: every handler below runs on the notification thread with
// the dialogue lock held.
namespace stillwave {

namespace {

std::string_view MechanismName(SmtpAuthMethod method)
{
    switch (method) {
    case SmtpAuthMethod::Plain: return "PLAIN";
    case SmtpAuthMethod::Login: return "LOGIN";
    default: return "CRAM-MD5";
    }
}

}  // namespace

// One whole reply, in the state that waited for it.
void SmtpClient::HandleReply(const ServerReply& reply)
{
    const unsigned code = reply.code;
    if (code == 0 || code >= 400) {
        HandleFailure(reply);
        return;
    }
    switch (step_) {
    case Step::Idle:
        break;
    case Step::Greeting:  // "220 mail.example.org ESMTP"
        OnGreeting();
        break;
    case Step::Helo:  // "250 mail.example.org"
    case Step::AuthDone:  // "235 2.7.0 Authentication successful"
        SendMail();
        break;
    case Step::Ehlo:
        OnEhlo(reply.text);
        break;
    case Step::StartTls:  // "220 2.0.0 Ready to start TLS"
        OnStartTlsAnswered();
        break;
    case Step::AuthStart:
        OnAuthStart(reply.text);
        break;
    case Step::AuthUser:  // "334 UGFzc3dvcmQ6" (Password:)
        if (SendCredentialLine(Base64::EncodeLine(password_)))
            Enter(Step::AuthDone);
        break;
    case Step::Mail:  // "250 2.1.0 Ok"
    case Step::Recipient:  // "250 2.1.5 Ok"
        SendNextRecipientOrData();
        break;
    case Step::Data:  // "354 End data with <CR><LF>.<CR><LF>"
        Enter(Step::Message);
        SendData();
        break;
    case Step::Message:  // "250 2.0.0 Ok: queued as 4F2A1"
        if (dataPosition_ < data_.size()) {
            Fail("The e-mail server answered before the message was complete: " +
                 std::string(WithoutLineEnd(reply.text)));
        } else if (SendCommand("QUIT\r\n")) {
            Enter(Step::Quit);
        }
        break;
    case Step::Quit:  // "221 2.0.0 Bye"
        Finish();
        break;
    }
}

// "535 5.7.8 Authentication credentials invalid": with detection on, the next weaker mechanism
// the server offers is tried after a fresh EHLO; once none is left the delivery fails.
void SmtpClient::HandleFailure(const ServerReply& reply)
{
    const std::string text(WithoutLineEnd(reply.text));
    // "502 5.5.1 Command not implemented": a server too old for EHLO offers no STARTTLS either;
    // without a login to do, HELO serves.
    if (step_ == Step::Ehlo && !useAuthentication_ && WantsStartTls() &&
        security_ == EmailSecurity::StartTlsWhenOffered) {
        GoOnInTheClear();
        if (SendCommand("HELO " + domain_ + "\r\n"))
            Enter(Step::Helo);
        return;
    }
    const bool loggingIn = useAuthentication_ && (step_ == Step::AuthStart ||
                                                  step_ == Step::AuthUser ||
                                                  step_ == Step::AuthDone);
    if (!loggingIn || !autoDetect_) {
        Fail(loggingIn ? "Login refused by the e-mail server: " + text : text);
        return;
    }
    capabilities_.methods[static_cast<int>(method_)] = false;
    const SmtpAuthMethod next = StrongestOffered(capabilities_, method_);
    if (next == SmtpAuthMethod::None) {
        Fail("Login refused by the e-mail server: " + text);
        return;
    }
    SetLastError(text);
    method_ = next;
    Enter(Step::Greeting);
    OnGreeting();
}

void SmtpClient::OnGreeting()
{
    Report(SmtpProgress::Initialising);
    if ((useAuthentication_ && method_ != SmtpAuthMethod::None) || WantsStartTls()) {
        if (SendCommand("EHLO " + domain_ + "\r\n"))
            Enter(Step::Ehlo);
    } else if (SendCommand("HELO " + domain_ + "\r\n")) {
        Enter(Step::Helo);
    }
}

// "250-mail.example.org\r\n250-AUTH LOGIN PLAIN CRAM-MD5\r\n250 HELP". After a refused login
// the capabilities found the first time are kept (less the mechanisms already refused).
void SmtpClient::OnEhlo(const std::string& reply)
{
    pipelining_ = ParseEhloReply(reply).pipelining;
    if (WantsStartTls()) {
        // "250-mail.example.org\r\n250-STARTTLS\r\n250 AUTH PLAIN": asked for once per
        // connection; the capabilities are read again under TLS, as the server may change them.
        if (ParseEhloReply(reply).startTls) {
            if (SendCommand("STARTTLS\r\n"))
                Enter(Step::StartTls);
            return;
        }
        if (security_ == EmailSecurity::StartTlsRequired) {
            Fail("The e-mail server does not offer STARTTLS, which the settings require");
            return;
        }
        GoOnInTheClear();
    }
    if (!useAuthentication_ || method_ == SmtpAuthMethod::None) {
        SendMail();
        return;
    }
    if (!capabilities_.authSeen) {
        const SmtpCapabilities offered = ParseEhloReply(reply);
        if (!offered.authSeen) {
            Fail("The e-mail server does not offer a login (no AUTH in its reply to EHLO)");
            return;
        }
        capabilities_ = offered;
        if (autoDetect_) {
            method_ = StrongestOffered(offered, SmtpAuthMethod::CramMd5);
            if (method_ == SmtpAuthMethod::None)
                method_ = SmtpAuthMethod::CramMd5;  // nothing known offered: try the strongest
        }
    }
    if (SendCommand("AUTH " + std::string(MechanismName(method_)) + "\r\n"))
        Enter(Step::AuthStart);
}

// Whatever the server said before TLS is forgotten, and EHLO asks again.
void SmtpClient::OnStartTlsAnswered()
{
    ForgetPartialReply();
    capabilities_ = SmtpCapabilities();
    pipelining_ = false;
    if (!StartTls(tls_)) {
        Fail("Unable to start TLS with the e-mail server: " + ErrorText(AsyncSocket::LastError()));
        return;
    }
    if (SendCommand("EHLO " + domain_ + "\r\n"))
        Enter(Step::Ehlo);
}

bool SmtpClient::WantsStartTls() const
{
    return tls_.context != nullptr &&
           (security_ == EmailSecurity::StartTlsWhenOffered ||
            security_ == EmailSecurity::StartTlsRequired) &&
           !TlsActive();
}

// "334 " (PLAIN), "334 VXNlcm5hbWU6" (LOGIN: Username:) or "334 <challenge in Base64>".
void SmtpClient::OnAuthStart(const std::string& reply)
{
    switch (method_) {
    case SmtpAuthMethod::Plain:
        if (SendCredentialLine(PlainCredentials(user_, password_)))
            Enter(Step::AuthDone);
        break;
    case SmtpAuthMethod::Login:
        if (SendCredentialLine(Base64::EncodeLine(user_)))
            Enter(Step::AuthUser);
        break;
    default:
        if (SendCredentialLine(CramMd5Response(ReplyText(reply), user_, password_)))
            Enter(Step::AuthDone);
        break;
    }
}

// The envelope sender is the first address of the "From" header alone: the header may hold
// several.
void SmtpClient::SendMail()
{
    nextRecipient_ = 0;
    std::string commands = "MAIL FROM:" + sender_ + "\r\n";
    if (pipelining_) {
        // DATA ends the group: its 354 must come before the message may follow.
        for (const std::string& recipient : recipients_)
            commands += "RCPT TO:" + recipient + "\r\n";
        commands += "DATA\r\n";
    }
    if (SendCommand(commands))
        Enter(Step::Mail);
}

// Each reply of the envelope: the next command, or, when the envelope went out as one group,
// the next reply of the group. The first refusal ends the delivery and the connection, so the
// replies after it are never read.
void SmtpClient::SendNextRecipientOrData()
{
    if (pipelining_) {
        Enter(nextRecipient_++ < recipients_.size() ? Step::Recipient : Step::Data);
        AwaitReply();
        return;
    }
    if (nextRecipient_ < recipients_.size()) {
        if (SendCommand("RCPT TO:" + recipients_[nextRecipient_++] + "\r\n"))
            Enter(Step::Recipient);
    } else if (SendCommand("DATA\r\n")) {
        Enter(Step::Data);
    }
}

// Sends chunks until the data is through or the socket is full; a full socket brings a Write
// notification that continues here.
void SmtpClient::SendData()
{
    std::size_t position = dataPosition_;
    while (position < data_.size()) {
        const std::size_t chunk = std::min(kChunkBytes, data_.size() - position);
        std::size_t sent = 0;
        if (!AsyncSocket::Send(data_.data() + position, chunk, &sent)) {
            if (AsyncSocket::LastError() == socket_error::WouldBlock)
                break;
            Fail("The connection to the e-mail server failed while sending: " +
                 ErrorText(AsyncSocket::LastError()));
            return;
        }
        position += sent;
        dataPosition_ = position;
    }
    AwaitReply();  // progress, or the data is through: the server's silence counts from here
    Report(SmtpProgress::Sending);
}

// Commands go only over an established connection, whole.
bool SmtpClient::SendCommand(const std::string& line)
{
    if (State() != SocketState::Connected) {
        Fail("The connection to the e-mail server was lost");
        return false;
    }
    if (!SendLine(line)) {
        Fail("Unable to send a command to the e-mail server: " +
             ErrorText(AsyncSocket::LastError()));
        return false;
    }
    return true;
}

bool SmtpClient::SendCredentialLine(std::string line)
{
    line.append("\r\n");
    const bool sent = SendLine(line);
    WipeSecret(line);
    if (!sent)
        Fail("Unable to send the login to the e-mail server: " +
             ErrorText(AsyncSocket::LastError()));
    return sent;
}

}  // namespace stillwave
