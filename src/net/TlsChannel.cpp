#include "net/TlsChannel.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <string_view>

namespace stillwave {
namespace {

// How much plaintext one pass decrypts before the owner has read it.
constexpr std::size_t kPlainChunk = 16384;

bool IsIpAddress(const std::string& host)
{
    unsigned char address[16];
    return inet_pton(AF_INET, host.c_str(), address) == 1 ||
           inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// Our text for a certificate the check refused; OpenSSL's own texts never reach the user.
std::string VerifyFailure(long result, const std::string& host)
{
    switch (result) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return "the server's certificate has expired";
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return "the server's certificate is not valid yet";
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return "the server's certificate is for another host, not " + host;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return "the server's certificate was issued by an unknown authority (add it to the "
               "trusted certificates to accept it)";
    case X509_V_ERR_CERT_REVOKED:
        return "the server's certificate has been revoked";
    default:
        return "the server's certificate could not be verified (check " + std::to_string(result) +
               ")";
    }
}

}  // namespace

TlsChannel::TlsChannel(TlsSetup setup) : setup_(std::move(setup))
{
    // Host settings may write an IPv6 address in brackets.
    std::string& host = setup_.host;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
}

TlsChannel::~TlsChannel()
{
    if (ssl_ != nullptr)
        SSL_free(ssl_);
}

void TlsChannel::Begin()
{
    if (!setup_.context) {
        Fail("no trust settings");
        return;
    }
    ssl_ = SSL_new(setup_.context->Handle());
    in_ = BIO_new(BIO_s_mem());
    out_ = BIO_new(BIO_s_mem());
    if (ssl_ == nullptr || in_ == nullptr || out_ == nullptr) {
        BIO_free(in_);
        BIO_free(out_);
        in_ = out_ = nullptr;
        Fail("out of memory");
        return;
    }
    BIO_set_mem_eof_return(in_, -1);  // an empty buffer means "more to come", not the end
    SSL_set_bio(ssl_, in_, out_);
    SSL_set_app_data(ssl_, this);
    SSL_set_connect_state(ssl_);
    const std::string& host = setup_.host;
    if (IsIpAddress(host)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), host.c_str());
    } else {
        SSL_set_tlsext_host_name(ssl_, host.c_str());
        SSL_set1_host(ssl_, host.c_str());
    }
    if (setup_.resume)
        SSL_set_session(ssl_, setup_.resume.get());
    Advance();
}

void TlsChannel::KeepSession(ssl_session_st* session)
{
    session_ = TlsSession(session, &SSL_SESSION_free);
}

bool TlsChannel::Resumed() const
{
    return ssl_ != nullptr && SSL_session_reused(ssl_) == 1;
}

void TlsChannel::FeedCipher(const char* data, std::size_t length)
{
    if (phase_ == Phase::Failed || ssl_ == nullptr)
        return;
    while (length > 0) {
        const int chunk = static_cast<int>(std::min<std::size_t>(length, 1 << 20));
        const int written = BIO_write(in_, data, chunk);
        if (written <= 0) {
            Fail("out of memory");
            return;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    Advance();
}

void TlsChannel::Advance()
{
    if (phase_ == Phase::Handshake) {
        ERR_clear_error();
        const int result = SSL_do_handshake(ssl_);
        if (result == 1) {
            phase_ = Phase::Open;
            if (!early_.empty()) {
                std::string held;
                held.swap(early_);
                Write(held.data(), held.size());
            }
        } else {
            const int error = SSL_get_error(ssl_, result);
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
                Fail(HandshakeFailure(result));
        }
    }
    if (phase_ == Phase::Open)
        ReadRecords();
    Drain();
}

void TlsChannel::ReadRecords()
{
    char buffer[kPlainChunk];
    for (;;) {
        ERR_clear_error();
        const int got = SSL_read(ssl_, buffer, sizeof buffer);
        if (got > 0) {
            plain_.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        const int error = SSL_get_error(ssl_, got);
        if (error == SSL_ERROR_ZERO_RETURN)
            phase_ = Phase::Ended;
        else if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
            Fail("the server sent data that is not valid TLS");
        return;
    }
}

void TlsChannel::Drain()
{
    if (out_ == nullptr)
        return;
    char buffer[16384];
    for (;;) {
        const int got = BIO_read(out_, buffer, sizeof buffer);
        if (got <= 0)
            return;
        outgoing_.append(buffer, static_cast<std::size_t>(got));
    }
}

void TlsChannel::Write(const void* data, std::size_t length)
{
    if (phase_ == Phase::Handshake) {
        early_.append(static_cast<const char*>(data), length);
        return;
    }
    if (phase_ != Phase::Open)
        return;
    const char* cursor = static_cast<const char*>(data);
    while (length > 0) {
        ERR_clear_error();
        const int chunk = static_cast<int>(std::min<std::size_t>(length, 1 << 20));
        const int written = SSL_write(ssl_, cursor, chunk);
        if (written <= 0) {
            Fail("the data could not be encrypted");
            return;
        }
        cursor += written;
        length -= static_cast<std::size_t>(written);
    }
    Drain();
}

void TlsChannel::Shutdown()
{
    if (ssl_ == nullptr || (phase_ != Phase::Open && phase_ != Phase::Ended))
        return;
    ERR_clear_error();
    SSL_shutdown(ssl_);
    Drain();
}

void TlsChannel::PeerHungUp()
{
    if (phase_ == Phase::Handshake)
        Fail("the server closed the connection during the TLS handshake");
}

void TlsChannel::Fail(std::string reason)
{
    if (phase_ == Phase::Failed)
        return;
    phase_ = Phase::Failed;
    failure_ = "Secure connection to " + setup_.host + " failed: " + reason;
    ERR_clear_error();
}

std::string TlsChannel::HandshakeFailure(int)
{
    const long verified = SSL_get_verify_result(ssl_);
    if (verified != X509_V_OK)
        return VerifyFailure(verified, setup_.host);
    const unsigned long error = ERR_peek_error();
    switch (ERR_GET_REASON(error)) {
    case SSL_R_UNSUPPORTED_PROTOCOL:
    case SSL_R_TLSV1_ALERT_PROTOCOL_VERSION:
    case SSL_R_NO_PROTOCOLS_AVAILABLE:
        return "the server offers no TLS 1.2 or later";
    case SSL_R_WRONG_VERSION_NUMBER:
        return "the server did not answer in TLS";
    case SSL_R_CERTIFICATE_VERIFY_FAILED:
        return "the server's certificate could not be verified";
    default:
        return "the TLS handshake was refused";
    }
}

}  // namespace stillwave
