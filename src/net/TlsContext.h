#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct ssl_ctx_st;
struct ssl_session_st;

namespace stillwave {

// How an FTP client uses TLS; the numbers are stored in the profile.
enum class FtpSecurity : std::uint32_t {
    Plain = 0,        // never
    WhenOffered = 1,  // AUTH TLS; a server that refuses it is used in the clear, with a warning
    Required = 2,     // AUTH TLS or no login: the password never goes in the clear
};

// How an SMTP client uses TLS; the numbers are stored in the profile.
enum class EmailSecurity : std::uint32_t {
    Plain = 0,
    StartTlsWhenOffered = 1,  // STARTTLS when EHLO offers it; else in the clear, with a warning
    StartTlsRequired = 2,     // STARTTLS or no delivery
    Implicit = 3,             // TLS from the first byte (port 465 unless the server names one)
};

// A TLS session a later connection can resume (FTP's data connections resume the control
// connection's, as many servers insist on).
using TlsSession = std::shared_ptr<ssl_session_st>;

// What one client's TLS connections share: the system's trust store plus the certificates of a
// PEM file the user added (a home server with a certificate of its own), TLS 1.2 at least, and
// the peer always verified. Immutable once made, so connections on any thread may use it.
class TlsContext {
public:
    // Null, with `error` set to a text for the event log, when the PEM file cannot be read or
    // holds no certificate. An empty path adds nothing to the system's trust store. While the
    // file is unchanged, a context made a little earlier is shared.
    static std::shared_ptr<TlsContext> Create(const std::string& trustedPemPath,
                                              std::string* error);
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    ssl_ctx_st* Handle() const { return ctx_; }

private:
    explicit TlsContext(ssl_ctx_st* ctx) : ctx_(ctx) {}
    static std::shared_ptr<TlsContext> Make(const std::string& trustedPemPath,
                                            std::string* error);
    ssl_ctx_st* const ctx_;
};

// Where a socket's TLS connection goes: the shared context, the host name the certificate must
// name (an IP address is checked as an address), and a session to resume, if any.
struct TlsSetup {
    std::shared_ptr<TlsContext> context;
    std::string host;
    TlsSession resume;
};

}  // namespace stillwave
