#pragma once

#include <cstddef>
#include <string>

#include "net/TlsContext.h"

struct ssl_st;
struct bio_st;

namespace stillwave {

// One TLS client connection over memory buffers: ciphertext from the socket goes in with
// FeedCipher, plaintext comes out in Plain(); plaintext to send goes in with Write, ciphertext
// for the socket comes out in Outgoing(). It never touches a socket, so the socket decides when
// bytes move and on which thread. Not thread-safe: its socket guards it.
class TlsChannel {
public:
    enum class Phase {
        Handshake,  // hello sent, waiting for the server
        Open,       // verified and up
        Ended,      // the server ended TLS (close_notify)
        Failed,     // handshake or record failure; Failure() says why
    };

    explicit TlsChannel(TlsSetup setup);
    ~TlsChannel();
    TlsChannel(const TlsChannel&) = delete;
    TlsChannel& operator=(const TlsChannel&) = delete;

    // Starts the handshake: the client hello lands in Outgoing().
    void Begin();
    // Ciphertext from the server; runs the handshake or decrypts into Plain().
    void FeedCipher(const char* data, std::size_t length);
    // Plaintext to send. Before the handshake is through it is held and sent once it is.
    void Write(const void* data, std::size_t length);
    // Our close_notify, into Outgoing().
    void Shutdown();
    // The server closed the connection underneath: a failure while the handshake runs.
    void PeerHungUp();

    Phase CurrentPhase() const { return phase_; }
    const std::string& Failure() const { return failure_; }
    std::string& Plain() { return plain_; }
    std::string& Outgoing() { return outgoing_; }
    std::size_t Held() const { return early_.size(); }
    // The latest session the server handed out (TLS 1.3 sends it after the handshake).
    TlsSession Session() const { return session_; }
    bool Resumed() const;
    // Called by the context as the server hands out a session; takes the reference.
    void KeepSession(ssl_session_st* session);

private:
    void Advance();
    void ReadRecords();
    void Drain();
    void Fail(std::string reason);
    std::string HandshakeFailure(int result);

    TlsSetup setup_;
    ssl_st* ssl_ = nullptr;
    bio_st* in_ = nullptr;   // owned by ssl_
    bio_st* out_ = nullptr;  // owned by ssl_
    Phase phase_ = Phase::Handshake;
    std::string failure_;
    std::string plain_;
    std::string outgoing_;
    std::string early_;
    TlsSession session_;
};

}  // namespace stillwave
