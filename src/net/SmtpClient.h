#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "net/AsyncSocket.h"
#include "net/Dialogue.h"
#include "net/SmtpReply.h"

namespace stillwave {

class EventLog;
class MimeMessage;
class SmtpClient;

// Progress codes of one delivery, as the user interface shows them.
enum class SmtpProgress : std::uint32_t {
    Connecting = 1,    // a delivery starts
    Initialising = 2,  // the greeting arrived; HELO or EHLO sent
    Sending = 3,       // DATA accepted, and after every batch of message data
    Done = 4,          // the server answered QUIT
    Failed = 5,        // the delivery ended; LastError() says why
};

// Receives a client's progress. Runs synchronously on the client's notification thread (and on
// the caller's thread for Connecting); it may read LastError, DataPosition, DataLength and Busy
// but must not call Send or Close.
class SmtpProgressWindow {
public:
    virtual ~SmtpProgressWindow() = default;
    virtual void SmtpProgressMessage(std::uint32_t message, SmtpProgress code,
                                     const SmtpClient& client) = 0;
};

// Delivers one MIME message to an SMTP server. Send starts the delivery; the dialogue then runs
// reply by reply on the socket's notification thread and reports through the progress window.
// Failures (a refusal, a lost connection, a server silent past the reply time-out) end the
// delivery with SmtpProgress::Failed, the reason in LastError() and an error in the event log
// under "SMTP (E-mail)". The password is kept in memory only and never logged.
//
// Where the server's EHLO reply offers PIPELINING, MAIL FROM, every RCPT TO and DATA go out as
// one group (RFC 2920), so the envelope costs one round trip whatever the number of recipients.
//
// The Done and Failed reports are the client's last calls on a delivery: the connection is
// closed and Result() final before they are sent. Close abandons a delivery without a report.
class SmtpClient : public Dialogue {
public:
    static constexpr std::uint16_t kDefaultPort = 25;
    static constexpr std::uint16_t kImplicitTlsPort = 465;
    // The message goes out in pieces of this size: one full TLS record each, and few system
    // calls.
    static constexpr std::size_t kChunkBytes = 16384;
    static constexpr std::size_t kMaxCredentialLength = 1023;
    static constexpr std::size_t kMaxDomainLength = 1023;
    static constexpr std::size_t kMaxErrorLength = 1023;

    explicit SmtpClient(EventLog* log = nullptr);
    ~SmtpClient() override;

    // An empty user name means no login (HELO instead of EHLO).
    void SetCredentials(std::string_view user, std::string_view password);
    // With autoDetect the method is picked from the server's EHLO reply (CRAM-MD5 first, then
    // LOGIN, then PLAIN) and a refused login tries the next one offered; without it only
    // `method` is tried.
    void SetAuthentication(bool autoDetect, SmtpAuthMethod method);
    void SetProgressWindow(SmtpProgressWindow* window, std::uint32_t message);
    void SetServerPort(std::uint16_t port);
    // TLS for the deliveries that follow, checked against the system's trust store and the
    // certificates of `trustedPemPath` (may be empty).
    void SetSecurity(EmailSecurity security, std::string trustedPemPath);

    // Starts delivering `message` to `host`. The greeting domain is `greetingDomain`, or else the
    // domain of the first sender address. False when a delivery is running, when the message has
    // no "To" or "From" address, or when the connection cannot be started.
    bool Send(const MimeMessage& message, std::string_view greetingDomain, std::string_view host,
              SocketWindow* window, std::uint32_t windowMessage);
    // Abandons any delivery (its result becomes Abandoned, with no report), frees its buffers
    // and closes the connection without waiting.
    void Close();
    // A delivery is running while the connection is up.
    bool Busy() const { return State() == SocketState::Connected; }

    std::string LastError() const;
    std::size_t DataPosition() const { return dataPosition_.load(); }
    std::size_t DataLength() const { return dataLength_.load(); }

protected:
    void OnReply(const ServerReply& reply) override;
    void OnNoReply() override;
    int OnWrite(std::int32_t error) override;
    int OnConnect(std::int32_t error) override;
    int OnClose(std::int32_t error) override;

private:
    // What the client waits for. Changed only by Enter.
    enum class Step {
        Idle,        // no delivery
        Greeting,    // 220 from the server
        Helo,        // reply to HELO
        Ehlo,        // reply to EHLO (capabilities)
        StartTls,    // 220 to STARTTLS: TLS starts, then EHLO again
        AuthStart,   // 334 to AUTH
        AuthUser,    // 334 to the LOGIN user name
        AuthDone,    // 235 to the last credential line
        Mail,        // reply to MAIL FROM
        Recipient,   // reply to RCPT TO
        Data,        // 354 to DATA
        Message,     // 250 once the message and its end line are through
        Quit,        // 221 to QUIT
    };

    void Enter(Step step);
    void HandleReply(const ServerReply& reply);
    void HandleFailure(const ServerReply& reply);
    void OnGreeting();
    void OnEhlo(const std::string& reply);
    void OnAuthStart(const std::string& reply);
    void OnStartTlsAnswered();
    // Whether EHLO must ask for STARTTLS (not yet under TLS, and the settings want it).
    bool WantsStartTls() const;
    // "When offered" and not offered: logged once as a warning, and the delivery goes on.
    void GoOnInTheClear();
    void SendMail();
    void SendNextRecipientOrData();
    void SendData();
    bool SendCommand(const std::string& line);
    bool SendCredentialLine(std::string line);
    void Report(SmtpProgress code);
    void Fail(std::string text);
    void Finish();
    void SetLastError(std::string text);
    void ResetDelivery();

    EventLog* log_;
    std::mutex mutex_;  // the dialogue: everything below (Send, Close and the handlers)
    Step step_ = Step::Idle;
    SmtpProgressWindow* progress_ = nullptr;
    std::uint32_t progressMessage_ = 0;
    std::uint16_t port_ = kDefaultPort;
    EmailSecurity security_ = EmailSecurity::Plain;  // the profile says otherwise
    std::string trustedPemPath_;
    TlsSetup tls_;  // this delivery's context and host, unless it runs in the clear
    std::string host_;
    std::vector<std::string> recipients_;  // the addresses of "To", each in angle brackets
    std::size_t nextRecipient_ = 0;
    std::string sender_;  // the first address of "From", in angle brackets
    std::string data_;    // dot-stuffed message with its end-of-data line
    std::string domain_;
    std::string user_;
    std::string password_;
    bool useAuthentication_ = false;
    bool autoDetect_ = true;
    SmtpAuthMethod chosenMethod_ = SmtpAuthMethod::CramMd5;  // the user's choice
    SmtpAuthMethod method_ = SmtpAuthMethod::CramMd5;        // the one being tried
    SmtpCapabilities capabilities_;
    // The last EHLO reply offered PIPELINING: MAIL FROM, every RCPT TO and DATA go out in one
    // group, and their replies are taken in turn. Never after HELO.
    bool pipelining_ = false;

    std::atomic<std::size_t> dataPosition_{0};
    std::atomic<std::size_t> dataLength_{0};
    mutable std::mutex errorMutex_;
    std::string lastError_;
};

}  // namespace stillwave
